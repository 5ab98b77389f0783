#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "board/board_fixture.h"
#include "platform/list_row.h"
#include "services/bridge/bridge_value.h"
#include "services/ui/button.h"
#include "services/ui/image_view.h"
#include "services/ui/scroll_list.h"
#include "services/ui/text_label.h"

namespace dp {

// A list row or pack button as the layouts make them: a clickable image with
// a title and the named extra children.
inline std::unique_ptr<Node> MakeRow(std::vector<std::string> buttons, std::vector<std::string> marks = {}) {
  auto row = std::make_unique<Node>("Row");
  row->Add<RectTransform>();
  row->Add<ImageView>();
  row->Add<Button>();
  auto& parts = row->Add<ListRow>();
  parts.title = &row->AddChild("Title").Add<TextLabel>();
  for (const std::string& name : buttons) {
    Button& button = row->AddChild(name).Add<Button>();
    if (name == "Delete") parts.btnDelete = &button;
    if (name == "Share") parts.btnShare = &button;
  }
  for (const std::string& name : marks) {
    Node& mark = row->AddChild(name);
    mark.Add<ImageView>();
    if (name == "Lock") parts.lock = &mark;
    if (name == "Loading") parts.loading = &mark;
  }
  return row;
}

// The board screen of BoardTest, with a scrolling list under its screen and
// helpers to see what the media player was asked.
class MusicTest : public BoardTest {
 protected:
  // A scroll view on the screen with its content node.
  Node& AddList(const std::string& name) {
    Node& view = engine->Screen().AddChild(name);
    view.Add<RectTransform>().size = {800, 600};
    auto& list = view.Add<ScrollList>();
    Node& content = view.AddChild("Content");
    content.Add<RectTransform>();
    list.SetContent(content);
    return content;
  }

  void WriteFile(const std::string& relative, const std::string& text) {
    const auto path = std::filesystem::path(dataDir) / relative;
    std::filesystem::create_directories(path.parent_path());
    ASSERT_TRUE(Files::WriteText(path.string(), text));
  }
  bool Exists(const std::string& relative) const {
    return std::filesystem::exists(std::filesystem::path(dataDir) / relative);
  }

  // The "Play" calls of the media player: their "Path" and "Vol".
  std::vector<std::pair<std::string, std::string>> Plays() const {
    std::vector<std::pair<std::string, std::string>> plays;
    for (const auto& call : bridge->CallsOf("Play")) {
      if (call.args.empty()) continue;
      if (const auto* map = std::get_if<JavaMap>(&call.args[0]))
        plays.emplace_back(map->entries.at("Path"), map->entries.at("Vol"));
    }
    return plays;
  }

  static float Y(const Node& node) { return RectTransform::Of(const_cast<Node&>(node)).localPosition.y; }
  static float Height(const Node& content) { return RectTransform::Of(const_cast<Node&>(content)).size.y; }
  static std::string Title(const Node& row) { return row.FindChild("Title")->Get<TextLabel>()->text; }
  static void Click(Node& node) { node.Get<Button>()->Click(); }
};

}  // namespace dp
