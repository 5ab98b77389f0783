/*
 * Checks the song tab: the built-in songs, the import of a user's own song through the file
 * picker, playing, deleting, and reading the stored list back. The list is built once, on the
 * first showing, so files and stored values must be in place before Show. An import copies the
 * picked file into the user's song folder, raises a counter that gives the song its id, adds a row
 * and rewrites the stored list. A scripted picker gives the answers, and the tests compare rows,
 * files and stored text.
 */
#include "music/tab_songs_controller.h"

#include <gtest/gtest.h>

#include "music_fixture.h"
#include "services/device/scripted_file_picker.h"
#include "services/log/log.h"

namespace dp {
namespace {

class SongsTab : public MusicTest {
 protected:
  // The current picker is global, so it is set here and taken back in the destructor. The member
  // initialisers have run before this body, so picker already exists.
  SongsTab() { FilePicker::SetCurrent(picker); }
  ~SongsTab() override { FilePicker::SetCurrent(nullptr); }

  // The tab hidden until Show, as the play dialog keeps it.
  void Build() {
    StartBoard();
    content = &AddList("SongList");
    tabNode = &engine->Screen().AddChild("TabSongs");
    tabNode->SetActive(false);
    tab = &tabNode->Add<TabSongsController>();
    tab->content = content;
    tab->objItem = NodeTemplate([] { return MakeRow({"Delete"}); });
    tab->boardPlayback = &board->playback;
  }
  void Show() {
    tabNode->SetActive(true);
    Step();
  }
  // Takes the names from the tab itself, so Build must have run first.
  void WriteBuiltIn() {
    for (const auto& name : tab->songResource) WriteFile("songs/" + name + ".ogg", "OggS");
  }
  std::string Import(const std::string& name) {
    const std::string picked = (root / name).string();
    EXPECT_TRUE(Files::WriteText(picked, "ID3 a song"));
    // The answer is queued before the import asks for it, and the Step after the request lets the
    // result be handled.
    picker->Answer(picked);
    tab->LoadLocalSong();
    Step();
    return picked;
  }

  std::shared_ptr<ScriptedFilePicker> picker = std::make_shared<ScriptedFilePicker>();
  Node* content = nullptr;
  Node* tabNode = nullptr;
  TabSongsController* tab = nullptr;
};

TEST_F(SongsTab, BuiltInSongsAreListedInOrderOnFirstShowing) {
  Build();
  WriteBuiltIn();
  // One of the five built-in songs has no file, so four rows are expected and the rest close up
  // without a gap.
  std::filesystem::remove(std::filesystem::path(dataDir) / "songs/Kandas.ogg");
  // Adding the component to a hidden node must not start it; the first showing does.
  EXPECT_FALSE(tab->IsStarted());
  Show();
  ASSERT_EQ(content->ChildCount(), 4u);
  // Row i lies at -85 - 155 * i, so the fourth is at -85 - 465 = -550. The content height grows by
  // 160 a row instead: 105 + 160 * 4 = 745.
  const std::vector<float> heights = {-85, -240, -395, -550};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(Y(content->Child(i)), heights[i]);
    EXPECT_FALSE(content->Child(i).FindChild("Delete")->IsActiveSelf());
  }
  EXPECT_EQ(content->Child(1).Name(), "Sebujur Bangkai");
  EXPECT_EQ(Title(content->Child(1)), "Sebujur Bangkai");
  EXPECT_EQ(Height(*content), 105 + 160 * 4);

  Click(content->Child(0));
  EXPECT_EQ(Plays(),
            (std::vector<std::pair<std::string, std::string>>{{dataDir + "/songs/Hadirmu Bagai Mimpi.ogg", "100"}}));
  EXPECT_EQ(Toasts().back(), "Playing song Hadirmu Bagai Mimpi");
  // A second showing builds nothing more.
  tabNode->SetActive(false);
  Show();
  EXPECT_EQ(content->ChildCount(), 4u);
}

TEST_F(SongsTab, AnImportedSongIsListedPlayedAndDeleted) {
  Build();
  WriteBuiltIn();
  // A counter that is already in use: the import raises it from 3 to 4 and the song becomes
  // UserSong_4.
  store->SetInt("CounterOpenSong", 3);
  Show();
  // The doubled ending must go completely from the title, which becomes "My Song".
  Import("My Song.mp3.mp3");
  ASSERT_EQ(content->ChildCount(), 6u);
  Node& row = content->Child(5);
  EXPECT_EQ(row.Name(), "UserSong_4");
  EXPECT_EQ(Title(row), "My Song");
  EXPECT_TRUE(row.FindChild("Delete")->IsActiveSelf());
  EXPECT_EQ(Y(row), -85 - 155 * 5);
  EXPECT_EQ(Height(*content), 105 + 160 * 6);
  EXPECT_EQ(*Files::ReadText(dataDir + "/SongUser/UserSong_4.mp3"), "ID3 a song");
  EXPECT_EQ(store->GetInt("CounterOpenSong"), 4);
  // Compared as a whole text, so the order of the fields and the obj entry belong to the expected
  // format.
  EXPECT_EQ(store->GetText("SaveItemUser"),
            R"({"songItems":[{"id":"UserSong_4","obj":{"instanceID":0},"isResource":false,"name":"My Song"}]})");
  EXPECT_EQ(picker->Requests(), std::vector<std::string>{"mp3"});

  // An ending other than mp3 stays in the title.
  Import("other.wav");
  EXPECT_EQ(Title(content->Child(6)), "other.wav");
  EXPECT_EQ(store->GetInt("CounterOpenSong"), 5);

  Click(row);
  EXPECT_EQ(Plays().back().first, dataDir + "/SongUser/UserSong_4.mp3");
  EXPECT_EQ(Toasts().back(), "Playing song My Song");

  // From here on rows are looked up by index, because row refers to the node that is being
  // removed.
  Click(*row.FindChild("Delete"));
  Step();
  EXPECT_FALSE(Exists("SongUser/UserSong_4.mp3"));
  EXPECT_EQ(content->ChildCount(), 6u);
  // The remaining user song moves up one place, from -85 - 155 * 6 to -85 - 155 * 5.
  EXPECT_EQ(Y(content->Child(5)), -85 - 155 * 5);
  EXPECT_EQ(store->GetText("SaveItemUser"),
            R"({"songItems":[{"id":"UserSong_5","obj":{"instanceID":0},"isResource":false,"name":"other.wav"}]})");
  tab->DeleteSongUser("UserSong_5");
  // The last one gone, the list key goes; the counter stays.
  EXPECT_FALSE(store->Has("SaveItemUser"));
  EXPECT_EQ(store->GetInt("CounterOpenSong"), 5);
  // Built-in songs are never deleted.
  tab->DeleteSongUser("Kandas");
  EXPECT_TRUE(Exists("songs/Kandas.ogg"));
}

TEST_F(SongsTab, ASongWhoseFileIsGoneIsToldAndNotPlayed) {
  Build();
  WriteBuiltIn();
  Show();
  Import("My Song.mp3");
  Node& row = content->Child(content->ChildCount() - 1);
  // Removes the file behind a listed row, so that the check has to happen at the tap and not when
  // the list is built.
  ASSERT_TRUE(Files::Delete(dataDir + "/SongUser/" + row.Name() + ".mp3"));
  const std::size_t played = Plays().size();
  Click(row);
  EXPECT_EQ(Plays().size(), played);
  EXPECT_EQ(Toasts().back(), "The song cannot be played: My Song");
}

TEST_F(SongsTab, TheStoredListIsReadSafely) {
  Build();
  WriteBuiltIn();
  WriteFile("SongUser/UserSong_1.mp3", "ID3");
  // This file and outside.mp3 really exist, so their entries cannot be dropped merely for lack of
  // a file.
  WriteFile("SongUser/Kandas.mp3", "ID3");
  WriteFile("outside.mp3", "ID3");
  // Four entries, of which one may be shown. UserSong_1 has its file; Kandas repeats a built-in
  // id; "../outside" points out of the song folder; UserSong_2 has no file. Five built-in rows and
  // one user row make six.
  store->SetText("SaveItemUser", R"({"songItems":[{"id":"UserSong_1","obj":{},"isResource":false,"name":"One"},)"
                                 R"({"id":"Kandas","isResource":false,"name":"Same name"},)"
                                 R"({"id":"../outside","isResource":true,"name":"Out"},)"
                                 R"({"id":"UserSong_2","name":"Gone"}]})");
  LogCapture log;
  Show();
  ASSERT_EQ(content->ChildCount(), 6u);
  EXPECT_EQ(content->Child(5).Name(), "UserSong_1");
  EXPECT_TRUE(log.Has(LogLevel::Warning, "Stored song \"../outside\" skipped"));
  // The same id must be refused for deleting as well, where it would otherwise reach a file
  // outside the song folder.
  tab->DeleteSongUser("../outside");
  EXPECT_TRUE(Exists("outside.mp3"));
}

TEST_F(SongsTab, AStoredListThatDoesNotParseShowsNoUserSongs) {
  Build();
  WriteBuiltIn();
  // Broken text must cost only the user's songs: the five built-in rows are still made and the
  // error is logged.
  store->SetText("SaveItemUser", "{not json");
  LogCapture log;
  Show();
  EXPECT_EQ(content->ChildCount(), 5u);
  EXPECT_TRUE(log.Has(LogLevel::Error, "SaveItemUser cannot be read"));
  // The rows keep the template's place.
  EXPECT_EQ(Y(content->Child(4)), 0);
}

TEST_F(SongsTab, ImportAsksForPermissionAndCancelsQuietly) {
  Build();
  Show();
  // ShouldAsk leads to the settings and Denied to a permission request; in neither case may the
  // picker be opened, as the empty request list shows.
  picker->SetPermission(PickerPermission::ShouldAsk);
  tab->LoadLocalSong();
  EXPECT_EQ(picker->SettingsOpened(), 1);
  picker->SetPermission(PickerPermission::Denied);
  tab->LoadLocalSong();
  EXPECT_EQ(picker->PermissionRequests(), 1);
  EXPECT_TRUE(picker->Requests().empty());

  picker->SetPermission(PickerPermission::Granted);
  LogCapture log;
  // An empty answer means that the user closed the picker without a choice. The counter must then
  // stay unset, so that no id is used up.
  picker->Answer(std::nullopt);
  tab->LoadLocalSong();
  Step();
  EXPECT_TRUE(log.Has("Operation cancelled"));
  EXPECT_FALSE(store->Has("CounterOpenSong"));
  EXPECT_EQ(content->ChildCount(), 0u);
}

}  // namespace
}  // namespace dp
