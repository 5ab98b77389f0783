/*
 * Builds small node trees and checks lookup, ordering, destruction, cloning and the hooks their
 * components receive. Nodes under the engine's screen are live while they and their ancestors are
 * active, and each Engine::Step runs one frame over them. Recorder components append entries such
 * as "a:Update" to the shared journal, so the order of entries shows the order of calls. What a
 * journal check expects depends on when it was last cleared, because adding a component to a live
 * node already writes an OnEnable.
 */
#include "services/engine/node.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/engine/cloneable_component.h"
#include "services/engine/engine.h"
#include "services/engine/node_template.h"
#include "services/engine/recorder.h"
#include "services/engine/weak_handle.h"
#include "services/log/log.h"

namespace dp {
namespace {

using testing::Recorder;

class NodeTest : public ::testing::Test {
 protected:
  // The journal outlives the engine: components write to it while they go.
  std::vector<std::string> journal;
  Engine engine{EngineOptions{.isHeadless = true}};
};

TEST_F(NodeTest, ChildrenAreFoundByNameByPathAndAnywhereBelow) {
  Node root("root");
  Node& a = root.AddChild("a");
  Node& b = a.AddChild("b");
  Node& c = b.AddChild("c");
  // A second "c", higher in the tree but added later, so that a path lookup and a search of the
  // whole subtree give different answers.
  Node& laterC = root.AddChild("c");
  struct Case {
    const char* path;
    const Node* expected;
  };
  // A path starts at the direct children, so "b" alone finds nothing. An empty path is the node
  // itself, but an empty step inside a path, as in "a//b", "/a" or "a/", matches nothing.
  const Case cases[] = {
      {"a", &a},      {"a/b", &b},       {"a/b/c", &c},   {"", &root},     {"c", &laterC},
      {"b", nullptr}, {"a//b", nullptr}, {"/a", nullptr}, {"a/", nullptr}, {"a/x", nullptr},
  };
  for (const Case& item : cases) EXPECT_EQ(root.Find(item.path), item.expected) << '"' << item.path << '"';
  // Depth first in tree order: the c under a/b comes before the later sibling.
  EXPECT_EQ(root.FindDescendant("c"), &c);
  // PathFrom leaves out the node it starts from, which is why its result can be handed back to
  // Find on that node; FullPath includes the root's name.
  EXPECT_EQ(c.PathFrom(root), "a/b/c");
  EXPECT_EQ(root.Find(c.PathFrom(root)), &c);
  EXPECT_EQ(c.FullPath(), "root/a/b/c");
}

// Get finds a component by its type or a base of it, the first one added,
// and sees one added after it was asked and found nothing.
TEST_F(NodeTest, GetFindsTheFirstComponentOfATypeAndSeesOnesAddedLater) {
  struct Base : Component {};
  struct Derived : Base {};
  struct Other : Component {};
  Node node("node");
  EXPECT_EQ(node.Get<Base>(), nullptr);
  // Asking for Other before it exists matters: a remembered miss would make the same question fail
  // after Other is added below.
  EXPECT_EQ(node.Get<Other>(), nullptr);
  Derived& derived = node.Add<Derived>();
  EXPECT_EQ(node.Get<Base>(), &derived) << "found through its base";
  EXPECT_EQ(node.Get<Derived>(), &derived);
  EXPECT_EQ(node.Get<Other>(), nullptr);
  Other& other = node.Add<Other>();
  node.Add<Base>();
  EXPECT_EQ(node.Get<Other>(), &other) << "added after it was asked for";
  EXPECT_EQ(node.Get<Base>(), &derived) << "the first added";
  EXPECT_EQ(node.Get<Component>(), &derived);
}

// Frame after frame the updates follow the tree as it is now: a component
// added, a pad moved before its sibling, one switched off, one destroyed.
TEST_F(NodeTest, UpdatesFollowEveryChangeOfTheTree) {
  Node& a = engine.Screen().AddChild("a");
  Node& b = engine.Screen().AddChild("b");
  a.Add<Recorder>(journal, "a");
  b.Add<Recorder>(journal, "b");
  // Runs one frame and returns who was updated, in order. Clearing first drops entries from
  // building the tree, and the filter drops Start, so "a:Start", "a:Update" becomes just "a".
  const auto frame = [&] {
    journal.clear();
    engine.Step(0.02);
    std::vector<std::string> updates;
    for (const std::string& entry : journal) {
      if (entry.ends_with(":Update")) updates.push_back(entry.substr(0, entry.find(':')));
    }
    return updates;
  };
  using Names = std::vector<std::string>;
  EXPECT_EQ(frame(), (Names{"a", "b"}));
  EXPECT_EQ(frame(), (Names{"a", "b"})) << "the same tree, the same updates";
  Node& c = b.AddChild("c");
  c.Add<Recorder>(journal, "c");
  EXPECT_EQ(frame(), (Names{"a", "b", "c"}));
  // Moving b to the front takes its child c along, and a parent updates before its children: a, b,
  // c becomes b, c, a.
  b.SetSiblingIndex(0);
  EXPECT_EQ(frame(), (Names{"b", "c", "a"}));
  a.Get<Recorder>()->SetEnabled(false);
  EXPECT_EQ(frame(), (Names{"b", "c"}));
  // Only a's Recorder is disabled, not the node a, so c keeps updating under its new parent.
  c.SetParent(a);
  EXPECT_EQ(frame(), (Names{"b", "c"}));
  // c outlives b because it was moved under a just before.
  b.DestroyImmediate();
  EXPECT_EQ(frame(), (Names{"c"}));
  a.Get<Recorder>()->SetEnabled(true);
  EXPECT_EQ(frame(), (Names{"a", "c"}));
}

TEST_F(NodeTest, ComponentsGetTheirHooksOnlyWhileLive) {
  Node& parent = engine.Screen().AddChild("parent");
  parent.SetActive(false);
  auto built = std::make_unique<Node>("built");
  built->Add<Recorder>(journal, "r");
  EXPECT_TRUE(journal.empty()) << "a detached node is not live";
  Node& child = parent.AddChild(std::move(built));
  engine.Step(0.02);
  EXPECT_TRUE(journal.empty()) << "an inactive parent keeps it from being live";
  EXPECT_TRUE(child.IsActiveSelf());
  EXPECT_FALSE(child.IsActiveInHierarchy());

  parent.SetActive(true);
  // Two frames give one Start but two Updates; the frame after the node is switched off adds
  // nothing.
  engine.Step(0.02);
  engine.Step(0.02);
  child.SetActive(false);
  engine.Step(0.02);
  // The component was already disabled with its node, so destroying it writes OnDestroy without a
  // second OnDisable.
  child.DestroyImmediate();
  const std::vector<std::string> expected = {"r:OnEnable", "r:Start",     "r:Update",
                                             "r:Update",   "r:OnDisable", "r:OnDestroy"};
  EXPECT_EQ(journal, expected);
}

TEST_F(NodeTest, DestroyWaitsForTheEndOfTheFrameAndImmediateDoesNot) {
  Node& screen = engine.Screen();
  Node& later = screen.AddChild("later");
  later.Add<Recorder>(journal, "later");
  later.AddChild("inner").Add<Recorder>(journal, "inner");
  // The references dangle once the nodes are destroyed, so the handles are what can still be asked
  // afterwards.
  WeakHandle<Node> laterHandle(later);
  WeakHandle<Node> innerHandle(*later.FindChild("inner"));

  later.Destroy();
  EXPECT_EQ(screen.FindChild("later"), &later);
  // Drops the OnEnable entries, so the expected list begins with Start.
  journal.clear();
  engine.Step(0.02);
  EXPECT_EQ(screen.FindChild("later"), nullptr);
  EXPECT_TRUE(laterHandle.IsGone());
  EXPECT_TRUE(innerHandle.IsGone());
  // It still took part in the frame, and the whole subtree heard of its end.
  const std::vector<std::string> expected = {"later:Start",     "later:Update",    "inner:Start",
                                             "inner:Update",    "later:OnDisable", "inner:OnDisable",
                                             "later:OnDestroy", "inner:OnDestroy"};
  // Start and Update come in pairs, component by component, while the whole subtree is disabled
  // before the first OnDestroy.
  EXPECT_EQ(journal, expected);

  Node& now = screen.AddChild("now");
  WeakHandle<Node> nowHandle(now);
  now.DestroyImmediate();
  EXPECT_TRUE(nowHandle.IsGone());
  EXPECT_EQ(screen.FindChild("now"), nullptr);
}

// A peer reached only through what it offers, as the board reaches the
// controllers above it.
class Greeter {
 public:
  virtual std::string Greet() const = 0;

 protected:
  // Protected and not virtual: nobody can delete a component through a Greeter pointer, so its
  // lifetime stays with its node.
  ~Greeter() = default;
};

class GreetingComponent : public Component, public Greeter {
 public:
  std::string Greet() const override { return "hello"; }
};

TEST_F(NodeTest, AHandleThroughAnInterfaceTellsWhenItsComponentIsGone) {
  Node& node = engine.Screen().AddChild("peer");
  auto& peer = node.Add<GreetingComponent>();
  WeakHandle<Greeter> byPointer = &peer;
  WeakHandle<Greeter> byReference(peer);
  ASSERT_NE(byPointer.Get(), nullptr);
  EXPECT_EQ(byPointer->Greet(), "hello");
  // Greeter is a second base beside Component, so its address may differ from the component's; the
  // handle must hold the converted pointer.
  EXPECT_EQ(byReference.Get(), static_cast<Greeter*>(&peer));

  node.DestroyImmediate();
  EXPECT_TRUE(byPointer.IsGone());
  EXPECT_EQ(byPointer.Get(), nullptr);
  EXPECT_EQ(byReference.Get(), nullptr);
}

class Counter : public CloneableComponent<Counter> {
 public:
  int value = 0;
};

TEST_F(NodeTest, ATemplateBuildsIndependentInstancesUnderItsParent) {
  // Each instance logs its own OnEnable below, so each has a Recorder, which Clone would have left
  // out.
  NodeTemplate pad([this] {
    auto node = std::make_unique<Node>("pad");
    node->Add<Recorder>(journal, "pad");
    node->AddChild("label").Add<Counter>();
    return node;
  });
  Node& container = engine.Screen().AddChild("container");
  Node& first = pad.Instantiate(container);
  Node& second = pad.Instantiate(container);
  first.Find("label")->Get<Counter>()->value = 5;

  ASSERT_EQ(container.ChildCount(), 2u);
  EXPECT_EQ(&container.Child(0), &first);
  EXPECT_EQ(second.Find("label")->Get<Counter>()->value, 0);
  // The container is live, so OnEnable comes during Instantiate; no frame has run, so there is no
  // Start.
  EXPECT_EQ(journal, (std::vector<std::string>{"pad:OnEnable", "pad:OnEnable"}));
}

TEST_F(NodeTest, ACloneCopiesTheSubtreeAndLeavesOutWhatCannotBeCopied) {
  // Quiet still lets LogCapture see the expected error. The setting is static, so it is switched
  // back right after the clone.
  Log::SetQuiet(true);
  LogCapture log;
  Node prototype("row");
  prototype.Add<Counter>().value = 3;
  prototype.Add<Recorder>(journal, "row");
  Node& hidden = prototype.AddChild("hidden");
  hidden.SetActive(false);
  hidden.Add<Counter>().value = 4;

  auto copy = prototype.Clone();
  Log::SetQuiet(false);
  EXPECT_EQ(copy->Name(), "row");
  EXPECT_EQ(copy->Get<Counter>()->value, 3);
  EXPECT_EQ(copy->Get<Recorder>(), nullptr);
  EXPECT_TRUE(log.Has(LogLevel::Error, "testing::Recorder"));
  ASSERT_NE(copy->FindChild("hidden"), nullptr);
  // The inactive state is copied with the node, and its component is copied although the node is
  // inactive.
  EXPECT_FALSE(copy->FindChild("hidden")->IsActiveSelf());
  EXPECT_EQ(copy->FindChild("hidden")->Get<Counter>()->value, 4);
  copy->Get<Counter>()->value = 9;
  EXPECT_EQ(prototype.Get<Counter>()->value, 3);
}

TEST_F(NodeTest, SiblingOrderAndReparentingKeepTheTreeWhole) {
  Node& screen = engine.Screen();
  Node& a = screen.AddChild("a");
  Node& b = screen.AddChild("b");
  Node& c = screen.AddChild("c");
  // The index counts positions after the move: a, b, c with a at 2 becomes b, c, a.
  a.SetSiblingIndex(2);
  EXPECT_EQ(screen.Children(), (std::vector<Node*>{&b, &c, &a}));

  b.Add<Recorder>(journal, "b");
  b.SetParent(c);
  EXPECT_EQ(b.Parent(), &c);
  EXPECT_EQ(screen.Children(), (std::vector<Node*>{&c, &a}));
  EXPECT_EQ(journal, std::vector<std::string>{"b:OnEnable"}) << "moving between live parents is no re-enable";

  Log::SetQuiet(true);
  c.SetParent(b);  // under its own child: refused
  Log::SetQuiet(false);
  // Had the move gone through, b and c would be each other's parent, cut off from the screen.
  EXPECT_EQ(c.Parent(), &screen);

  auto detached = b.Detach();
  // Leaving the live tree disables the component but does not destroy it, so OnDisable is the last
  // entry.
  EXPECT_EQ(journal.back(), "b:OnDisable");
  EXPECT_EQ(c.ChildCount(), 0u);
}

}  // namespace
}  // namespace dp
