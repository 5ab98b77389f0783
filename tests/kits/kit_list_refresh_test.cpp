/*
 * Tests how the list of downloadable kits is fetched from mirrors, checked, stored and turned into
 * rows. A real HTTP server on loopback plays the mirrors and records each request, so a test can
 * tell whether, how often and from which root the list was asked for. The usual course is to set
 * the served or stored list, restart the catalogue and run frames until the refresh has ended,
 * then compare rows, store and log. Where the state before the refresh matters, the restart and
 * the frames are run separately.
 */
#include <gtest/gtest.h>

#include <httplib.h>

#include <mutex>
#include <set>
#include <thread>

#include "catalogue_fixture.h"
#include "kits/list_kit_default.h"
#include "services/json/json.h"
#include "services/log/log.h"
#include "services/ui/rect_transform.h"

namespace dp {
namespace {

// A content server on loopback with two mirror roots, /a/ and /b/; a root in
// `failing` answers 500.
class LoopbackMirrors {
 public:
  // Sets up the route, binds the port and only then starts the listening thread, so the port is
  // known before Roots() can be called.
  LoopbackMirrors() {
    // The first capture group of the pattern is the root's letter, which tells the handler which
    // mirror was asked.
    server_.Get(R"(/(a|b)/midis/kits/pads/Data_Kits_Tovrin2.txt)",
                [this](const httplib::Request& request, httplib::Response& response) {
                  // The handler runs on the server's threads while the test calls Serve, Fail and
                  // Hits, so the shared state is touched under the lock only.
                  std::lock_guard lock(mutex_);
                  std::string root = request.matches[1];
                  // Recorded before the failure check, so requests answered with 500 count as hits
                  // too.
                  hits_.push_back(root);
                  if (failing_.contains(root)) {
                    response.status = 500;
                    return;
                  }
                  response.set_content(list_, "text/plain");
                });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // A stop() before the loop runs is lost and the join would wait forever.
    while (!server_.is_running()) std::this_thread::yield();
  }
  // The loop has to be stopped before the join, which would otherwise not return. The join itself
  // must come before the members go, as destroying a joinable std::thread ends the program.
  ~LoopbackMirrors() {
    server_.stop();
    thread_.join();
  }

  std::vector<std::string> Roots() const {
    std::string base = "http://127.0.0.1:" + std::to_string(port_) + "/";
    return {base + "a/", base + "b/"};
  }
  void Serve(std::string list) {
    std::lock_guard lock(mutex_);
    list_ = std::move(list);
  }
  void Fail(std::set<std::string> roots) {
    std::lock_guard lock(mutex_);
    failing_ = std::move(roots);
  }
  // Returns a copy made under the lock, which later requests do not change. Tests take its size
  // before and after a step and compare.
  std::vector<std::string> Hits() {
    std::lock_guard lock(mutex_);
    return hits_;
  }

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  // Guards the list, the failing roots and the hits. The port needs no lock: it is written in the
  // constructor, before the thread starts.
  std::mutex mutex_;
  std::string list_;
  std::set<std::string> failing_;
  std::vector<std::string> hits_;
};

// Builds the served text with the same type that the tests use to parse the stored list.
std::string List(const std::vector<KitDef>& kits) { return ListKitDefault{kits}.ToJson(); }

class KitListRefreshTest : public CatalogueTest {
 protected:
  // Marks the network as reachable, without which no fetch is made, and serves two kits of
  // different kinds: k1 with addresses relative to the mirror, k2 with a full address and no icon.
  KitListRefreshTest() {
    DeviceFacts facts = Device::Instance().Facts();
    facts.networkReachable = true;
    Device::Instance().SetFacts(facts);
    mirrors.Serve(List({{"k1", "One", "Ann", "One", "one.zip", "one.png", "", ""},
                        {"k2", "Two", "Bob", "Two", "https://cdn.example/two.zip", "", "https://v.example/2", ""}}));
    // Roots set this way override the defaults and lift the once-a-day limit, so in the tests that
    // keep them each restart fetches.
    ContentMirrors::SetRoots(mirrors.Roots());
  }

  // Starts the board screen again and lets the refresh finish.
  void Reopen() {
    Restart();
    Step(20);
  }

  LoopbackMirrors mirrors;
};

TEST_F(KitListRefreshTest, FetchedListIsShownStoredAndPrefixedWithAMirror) {
  Reopen();
  ASSERT_EQ(mirrors.Hits().size(), 1u);
  ASSERT_EQ(kits->listKitURL.Ids(), (std::vector<std::string>{"k1", "k2"}));
  ItemKitURL& one = **kits->listKitURL.Find("k1");
  ItemKitURL& two = **kits->listKitURL.Find("k2");
  auto bases = ContentMirrors::KitBases();
  // Which mirror is asked first is not fixed, so either base is accepted in front of the relative
  // address.
  EXPECT_TRUE(one.url == bases[0] + "one.zip" || one.url == bases[1] + "one.zip") << one.url;
  EXPECT_TRUE(one.urlImage == bases[0] + "one.png" || one.urlImage == bases[1] + "one.png") << one.urlImage;
  // A full address is taken as it is, with no mirror put in front.
  EXPECT_EQ(two.url, "https://cdn.example/two.zip");
  EXPECT_EQ(two.urlImage, "") << "no icon address: the default icon, never a fetch";
  EXPECT_EQ(two.urlYoutube, "https://v.example/2");
  EXPECT_EQ(RectTransform::Of(*info).localPosition.y, -584);

  OpenStore();
  auto stored = ListKitDefault::Parse(store->GetText("ListKitURLContent"));
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->kits.size(), 2u);
  // The date of the fetch is stored with the list; the daily limit is judged by it.
  EXPECT_EQ(store->GetText("DateUpdate"), today);
}

TEST_F(KitListRefreshTest, AFailedFetchTriesTheOtherMirrorAndADeadServerIsNotAskedForEver) {
  // The first mirror varies from run to run, so the start is repeated to give both a chance to
  // come first. Each run accepts either course: "a" fails and "b" follows, or "b" answers at once.
  for (int run = 0; run < 6; ++run) {
    SCOPED_TRACE(run);
    mirrors.Fail({"a"});
    std::size_t before = mirrors.Hits().size();
    LogCapture log;
    Reopen();
    auto all = mirrors.Hits();
    // Keeps only the requests of this run, as the server's record grows through the whole test.
    auto hits = std::vector<std::string>(all.begin() + static_cast<long>(before), all.end());
    ASSERT_FALSE(hits.empty());
    EXPECT_EQ(hits.back(), "b");
    EXPECT_EQ(hits.size(), hits.front() == "a" ? 2u : 1u) << "the second try goes to the other mirror";
    // The warning belongs to a failed try, so it is expected just when the failing root was asked
    // first.
    EXPECT_EQ(log.Has(LogLevel::Warning, "Cannot load data kits!"), hits.front() == "a");
    EXPECT_EQ(kits->listKitURL.Count(), 2u);
  }
  mirrors.Fail({"a", "b"});
  std::size_t before = mirrors.Hits().size();
  Reopen();
  // Extra frames after the refresh had its time, so that a try beyond the maximum would still be
  // counted.
  Step(20);
  EXPECT_EQ(mirrors.Hits().size() - before, static_cast<std::size_t>(KitController::kMaxUpdateTries));
  EXPECT_TRUE(kits->isInit);
  EXPECT_EQ(kits->listKitURL.Count(), 2u) << "the stored list stays shown";
}

TEST_F(KitListRefreshTest, DailyLimitFetchesOnceADayUnlessTheListIsMissingOrMirrorsAreOverridden) {
  // Removes the override and offers the same server as the default roots, since the daily limit
  // holds for those only.
  ContentMirrors::SetRoots({});
  ContentMirrors::SetDefaultRoots(mirrors.Roots());
  struct Step {
    const char* what;
    std::function<void()> before;
    bool fetches;
  };
  // The steps build on each other and must stay in this order: each starts from the store, date,
  // roots and limit the one before it left.
  const std::vector<Step> steps = {
      {"first start: nothing stored", [] {}, true},
      {"same day", [] {}, false},
      {"same day, stored list unreadable",
       [this] {
         store->SetText("ListKitURLContent", "{broken");
         ASSERT_TRUE(store->Flush());
       },
       true},
      {"next day", [this] { today = "2024-05-02"; }, true},
      {"same day, mirrors overridden", [this] { ContentMirrors::SetRoots(mirrors.Roots()); }, true},
      {"same day, limit off",
       [] {
         // The override from the step before is taken away again, so the fetch can only come from
         // the limit being off.
         ContentMirrors::SetRoots({});
         KitController::SetDailyLimit(KitController::DailyLimit::EveryStart);
       },
       true},
      {"no network",
       [] {
         // The limit is still off here, so the missing network alone holds the fetch back.
         DeviceFacts facts = Device::Instance().Facts();
         facts.networkReachable = false;
         Device::Instance().SetFacts(facts);
       },
       false},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    step.before();
    std::size_t before = mirrors.Hits().size();
    Reopen();
    EXPECT_EQ(mirrors.Hits().size() - before, step.fetches ? 1u : 0u);
    // Holds for the steps without a fetch as well: the stored list fills the rows.
    EXPECT_EQ(kits->listKitURL.Count(), 2u);
  }
}

TEST_F(KitListRefreshTest, HostileEntriesAreSkippedWithAWarning) {
  // Makes UserKit_3 an existing user kit folder, which the "userkit" entry below then tries to
  // claim.
  WriteData("UserKit_3/kit.txt", MakeKit("UserKit_3").ToJson());
  // The program's log: a download into a folder of that name would replace it.
  WriteData("drumpads.log", "[info] started\n");
  struct Hostile {
    std::string id;
    std::string path;
  };
  // In most rows the path is the fault, as it would become a folder in the data folder: it is
  // empty, climbs, has separators or a drive, or is already taken. Near the end the id is at fault
  // instead, with a harmless path beside it. "twin" is well formed but repeats the path of k1,
  // listed before it.
  const std::vector<Hostile> hostile = {
      {"empty-path", ""},
      {"absolute", "/tmp/elsewhere"},
      {"slash", "a/b"},
      {"backslash", "a\\b"},
      {"dots", ".."},
      {"dots-inside", "x..y"},
      {"dot", "."},
      {"drive", "C:"},
      {"default", "KitDefault"},
      {"sounds", "sounds"},
      {"midis", "Midis"},
      {"songs", "songs"},
      {"songuser", "SongUser"},
      {"records", "UserRecord"},
      {"share", "ShareKit"},
      {"import", "KitFromDevice"},
      {"data", "data"},
      {"log", "drumpads.log"},
      {"drumpads.log", "LogId"},
      {"userkit", "UserKit_3"},
      {"", "NoId"},
      {"../up", "Up"},
      {"id/slash", "IdSlash"},
      {"twin", "One"},
  };
  // Good entries stand first and last, so k3 shows that a skipped entry does not end the reading
  // of the list.
  std::vector<KitDef> served = {{"k1", "One", "Ann", "One", "one.zip", "", "", ""}};
  for (const auto& entry : hostile) served.push_back({entry.id, "Bad", "Eve", entry.path, "x.zip", "", "", ""});
  served.push_back({"k3", "Three", "Ann", "Three", "three.zip", "", "", ""});
  mirrors.Serve(List(served));

  LogCapture log;
  Reopen();
  EXPECT_EQ(kits->listKitURL.Ids(), (std::vector<std::string>{"k1", "k3"}));
  for (const auto& entry : hostile) {
    EXPECT_TRUE(log.Has(LogLevel::Warning, "Server kit \"" + entry.id + "\" skipped")) << entry.id;
  }
  auto stored = ListKitDefault::Parse(store->GetText("ListKitURLContent"));
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->kits.size(), 2u) << "only the usable entries are kept";
  EXPECT_FALSE(std::filesystem::exists("/tmp/elsewhere"));
  std::set<std::string> top;
  for (const auto& entry : std::filesystem::directory_iterator(dataDir)) top.insert(entry.path().filename());
  EXPECT_EQ(top, (std::set<std::string>{"KitDefault", "UserKit_3", "drumpads.log"}))
      << "a listed kit has no folder before its download";
  EXPECT_EQ(Files::ReadText(dataDir + "/drumpads.log").value_or(""), "[info] started\n");
}

TEST_F(KitListRefreshTest, KnownIdsKeepTheirRowAndBadAnswersChangeNothing) {
  // The stored list already knows k1 under another name. The row is made from it before the answer
  // comes, and the refresh then adds k2 without renaming the row.
  store->SetText("ListKitURLContent", List({{"k1", "Old name", "Ann", "One", "one.zip", "", "", ""}}));
  ASSERT_TRUE(store->Flush());
  Reopen();
  EXPECT_EQ(kits->listKitURL.Ids(), (std::vector<std::string>{"k1", "k2"}));
  EXPECT_EQ((*kits->listKitURL.Find("k1"))->nameKit, "Old name");
  std::string stored = store->GetText("ListKitURLContent");
  EXPECT_NE(stored.find("\"One\""), std::string::npos) << "the fetched list is what is stored";

  // Three ways to be unusable: broken syntax, an array where an object is needed, and an object
  // where the array of kits is needed.
  for (const char* answer : {"{broken", "[]", "{\"kits\":{}}"}) {
    SCOPED_TRACE(answer);
    mirrors.Serve(answer);
    LogCapture log;
    KitController::SetDailyLimit(KitController::DailyLimit::EveryStart);
    Reopen();
    EXPECT_EQ(store->GetText("ListKitURLContent"), stored);
    EXPECT_EQ(kits->listKitURL.Count(), 2u);
    EXPECT_TRUE(log.Has(LogLevel::Warning, "Data kits not read"));
  }
}

// The server moved a kit's archive and icon: the rows made from the stored
// list take the new addresses, and a kit the server dropped leaves the list.
TEST_F(KitListRefreshTest, ARefreshedListMovesTheAddressesOfKnownRowsAndDropsGoneOnes) {
  store->SetText("ListKitURLContent", List({{"k1", "One", "Ann", "One", "old/one.zip", "old/one.png", "", ""},
                                            {"k2", "Two", "Bob", "Two", "https://cdn.example/two.zip", "", "", ""},
                                            {"k3", "Three", "Cy", "Three", "three.zip", "", "", ""}}));
  ASSERT_TRUE(store->Flush());
  // Restarted without the frames that let the refresh finish, so the rows seen next are those of
  // the stored list.
  Restart();
  ASSERT_EQ(kits->listKitURL.Ids(), (std::vector<std::string>{"k1", "k2", "k3"}));
  // The pointers are kept to compare identity later. Both kits are in the served list too, so
  // their rows outlive the refresh.
  ItemKitURL* one = *kits->listKitURL.Find("k1");
  ItemKitURL* two = *kits->listKitURL.Find("k2");
  const std::string twoUrl = two->url;
  Step(20);
  ASSERT_EQ(mirrors.Hits().size(), 1u);
  EXPECT_EQ(kits->listKitURL.Ids(), (std::vector<std::string>{"k1", "k2"}));
  ASSERT_EQ(*kits->listKitURL.Find("k1"), one) << "a known row is kept, not made again";
  EXPECT_EQ(*kits->listKitURL.Find("k2"), two);
  auto bases = ContentMirrors::KitBases();
  // The stored "old/one.zip" has given way to the served "one.zip", changed on the row that
  // already existed.
  EXPECT_TRUE(one->url == bases[0] + "one.zip" || one->url == bases[1] + "one.zip") << one->url;
  EXPECT_TRUE(one->urlImage == bases[0] + "one.png" || one->urlImage == bases[1] + "one.png") << one->urlImage;
  EXPECT_EQ(two->url, twoUrl);
  EXPECT_EQ(RectTransform::Of(*info).localPosition.y, -584) << "laid out for the two rows left";
}

// A list is a few kilobytes: a valid one padded past the cap is cut off while
// it downloads and changes nothing.
TEST_F(KitListRefreshTest, AListPastTheCapIsCutOffWhileItDownloads) {
  Reopen();
  const std::string stored = store->GetText("ListKitURLContent");
  std::string padded = List({{"k9", "Nine", "Ann", "Nine", "nine.zip", "", "", ""}});
  // The blanks go in right after the opening brace, where JSON allows them. The list stays valid
  // and only its size, more than 1,048,576 bytes, can be the reason to refuse it.
  padded.insert(1, std::size_t{1} << 20, ' ');  // a mebibyte of blanks
  mirrors.Serve(padded);
  LogCapture log;
  KitController::SetDailyLimit(KitController::DailyLimit::EveryStart);
  Reopen();
  EXPECT_FALSE(kits->listKitURL.Contains("k9"));
  EXPECT_EQ(store->GetText("ListKitURLContent"), stored);
  // The wording tells the two refusals apart: a list that arrives but cannot be read logs "Data
  // kits not read" instead.
  EXPECT_TRUE(log.Has(LogLevel::Warning, "Cannot load data kits")) << "refused by the download, not the reader";
}

// The mirror moved (another host, or the shipped tree installed elsewhere):
// the stored list names addresses of the old one, so none of its kits is
// offered until the new mirror's list arrives, even on a day already fetched.
TEST_F(KitListRefreshTest, AfterTheMirrorMovesTheStoredListIsFetchedAgainBeforeItsKitsAreListed) {
  // Default roots again, since overridden ones would be fetched at each start and hide what the
  // move of the mirror causes.
  ContentMirrors::SetRoots({});
  ContentMirrors::SetDefaultRoots(mirrors.Roots());
  Reopen();
  ASSERT_EQ(kits->listKitURL.Ids(), (std::vector<std::string>{"k1", "k2"}));
  const std::string oldList = store->GetText("ListKitURLContent");

  // A second server has a port of its own, so its addresses differ from those the stored list was
  // fetched from.
  LoopbackMirrors moved;
  moved.Serve(List({{"k3", "Three", "Cy", "Three", "three.zip", "", "", ""}}));
  ContentMirrors::SetDefaultRoots(moved.Roots());
  struct Case {
    const char* what;
    bool newMirrorAnswers;
    std::vector<std::string> listedAfter;
  };
  // The failing case comes first: the old list stays stored through it, and the second case then
  // has to replace it.
  for (const Case& step : {Case{"the new mirror is down", false, {}}, Case{"the new mirror answers", true, {"k3"}}}) {
    SCOPED_TRACE(step.what);
    moved.Fail(step.newMirrorAnswers ? std::set<std::string>{} : std::set<std::string>{"a", "b"});
    const std::size_t oldHits = mirrors.Hits().size();
    // Restart alone, not Reopen, so that the rows can be looked at before the refresh has its
    // frames.
    Restart();
    EXPECT_EQ(kits->listKitURL.Count(), 0u) << "nothing of the old mirror's list before the refresh";
    Step(20);
    EXPECT_EQ(mirrors.Hits().size(), oldHits) << "the old mirror is not asked";
    EXPECT_FALSE(moved.Hits().empty()) << "the same day, yet fetched";
    EXPECT_EQ(kits->listKitURL.Ids(), step.listedAfter);
    // The rows are checked against the new roots, so an address left over from the old mirror
    // would show.
    for (const auto& [id, kit] : kits->listKitURL.Entries()) {
      EXPECT_TRUE(kit->url.starts_with(moved.Roots()[0]) || kit->url.starts_with(moved.Roots()[1])) << kit->url;
    }
    if (!step.newMirrorAnswers) EXPECT_EQ(store->GetText("ListKitURLContent"), oldList) << "kept until replaced";
  }
  // Fetched from the new mirror, the list is used again as stored.
  const std::size_t hits = moved.Hits().size();
  Reopen();
  EXPECT_EQ(moved.Hits().size(), hits) << "once a day";
  EXPECT_EQ(kits->listKitURL.Ids(), (std::vector<std::string>{"k3"}));
}

}  // namespace
}  // namespace dp
