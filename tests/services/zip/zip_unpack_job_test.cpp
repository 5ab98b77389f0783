/*
 * Starts unpack jobs and waits on the main thread queue, to check that each callback runs on the
 * waiting thread with the result of its own unpack. The callbacks write into locals by reference,
 * so the queue must be drained before the test returns.
 */
#include "services/zip/zip_unpack_job.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <thread>

#include "services/engine/main_thread_queue.h"
#include "services/files/files.h"
#include "support/temp_folder.h"

namespace dp {
namespace {

using test::TempFolder;

TEST(ZipUnpackJobTest, AnswersOnTheMainThreadAtTheNextDrainWithTheUnpacksResult) {
  TempFolder root{"zip_job_test"};
  ASSERT_TRUE(Files::CreateFolders(root.At("kit")));
  ASSERT_TRUE(Files::WriteText(root.At("kit/kit.txt"), "document"));
  ASSERT_TRUE(ZipArchive::PackFolder(root.At("kit"), root.At("kit.zip")));
  ASSERT_TRUE(Files::WriteText(root.At("broken.zip"), "not an archive"));

  struct Answer {
    Status status;
    std::thread::id thread;
  };
  std::optional<Answer> good, broken;
  ZipUnpackJob::Start(root.At("kit.zip"), root.At("out"), {}, [&](Status status) {
    good = Answer{std::move(status), std::this_thread::get_id()};
  });
  ZipUnpackJob::Start(root.At("broken.zip"), root.At("out2"), {}, [&](Status status) {
    broken = Answer{std::move(status), std::this_thread::get_id()};
  });
  // Even a worker that has finished by now cannot have answered, as nothing has drained the queue
  // yet.
  EXPECT_FALSE(good || broken) << "never inside the call";

  MainThreadQueue::Instance().WaitForOpenWork();
  ASSERT_TRUE(good && broken);
  EXPECT_TRUE(good->status);
  EXPECT_EQ(good->thread, std::this_thread::get_id());
  EXPECT_EQ(Files::ReadText(root.At("out/kit.txt")).value_or(""), "document");
  // A failed unpack arrives through the same callback as a good one, as a status with a message.
  ASSERT_FALSE(broken->status);
  EXPECT_NE(broken->status.error().message.find("broken.zip"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(root.At("out2")));

  // An archive still in memory is written out on the worker first.
  auto bytes = Files::ReadBytes(root.At("kit.zip")).value();
  std::optional<Status> fromBytes;
  ZipUnpackJob::StartFromBytes(bytes, root.At("copy.zip"), root.At("out3"), {},
                               [&](Status status) { fromBytes = std::move(status); });
  // The archive file has to be complete before the unpack starts, so both steps belong to one job
  // with one answer.
  MainThreadQueue::Instance().WaitForOpenWork();
  ASSERT_TRUE(fromBytes && *fromBytes);
  EXPECT_EQ(Files::ReadBytes(root.At("copy.zip")).value(), bytes);
  EXPECT_EQ(Files::ReadText(root.At("out3/kit.txt")).value_or(""), "document");
}

}  // namespace
}  // namespace dp
