/*
 * Checks a share sheet whose user is played by a script: Answer gives the path to save to, or
 * nullopt for a cancel. Answers and requests may come in either order and are matched one to one,
 * and the callback runs only in a later Drain. Each request works on real files in a temporary
 * folder, so a success can be proved by reading the copy.
 */
#include "services/device/scripted_share_sheet.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "services/engine/main_thread_queue.h"
#include "services/files/files.h"
#include "services/log/log.h"
#include "support/temp_folder.h"

namespace dp {
namespace {

TEST(ScriptedShareSheet, SavesACopyWhereTheScriptSaysOrReportsNotShared) {
  test::TempFolder root{"scripted_share"};
  ASSERT_TRUE(Files::WriteText(root.At("kit.zip"), "archive"));
  ScriptedShareSheet sheet;
  std::vector<ShareResult> results;
  auto record = [&](ShareResult result) { results.push_back(result); };

  // Answer first, request later.
  sheet.Answer(root.At("saved.zip"));
  sheet.Share({root.At("kit.zip"), "Share Kit", "text", "link"}, record);
  EXPECT_TRUE(results.empty()) << "never inside the call that asked";
  MainThreadQueue::Instance().Drain();
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].outcome, ShareOutcome::Shared);
  EXPECT_EQ(results[0].targetApp, "file");
  EXPECT_EQ(Files::ReadText(root.At("saved.zip")).value_or(""), "archive");

  // Request first: it waits for the script; a cancel and a failed copy are not shared.
  sheet.Share({root.At("kit.zip"), "Share Kit", "text", "link"}, record);
  MainThreadQueue::Instance().Drain();
  // The drain had nothing to deliver, since no answer was left over from the first request.
  EXPECT_TRUE(sheet.HasPendingRequest());
  sheet.Answer(std::nullopt);
  Log::SetQuiet(true);
  // The folder does not exist, so the copy must fail. This answer is queued for the next request,
  // as the cancel above already used up the waiting one.
  sheet.Answer(root.At("no/such/folder/x.zip"));
  sheet.Share({root.At("kit.zip"), "", "", ""}, record);
  Log::SetQuiet(false);
  MainThreadQueue::Instance().Drain();
  // One result per request, in request order: shared, cancelled, failed copy.
  ASSERT_EQ(results.size(), 3u);
  EXPECT_EQ(results[1].outcome, ShareOutcome::NotShared);
  EXPECT_EQ(results[2].outcome, ShareOutcome::NotShared);
  EXPECT_EQ(sheet.Requests().size(), 3u);
}

}  // namespace
}  // namespace dp
