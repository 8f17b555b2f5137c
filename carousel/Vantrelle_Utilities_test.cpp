/*
 * Checks the child helpers on a small tree in a test engine, and the bounds of element lookup and
 * the alphabet on plain values.
 */
#include "carousel/Vantrelle_Utilities.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/testing/test_engine.h"
#include "engine/ui/transform.h"

namespace kiosk {
namespace {

TEST(VantrelleUtilitiesTest, ChildrenInSiblingOrderDepthFirstAndActiveCounts) {
  engine::testing::TestEngine test_engine;
  engine::Engine& engine = *test_engine;
  engine::GameObject* root = engine.CreateObject("root");
  engine::GameObject* a = engine.CreateObject("a", root);
  // This grandchild tells the two modes apart: it may show up in the recursive list only, between
  // its parent and b.
  engine.CreateObject("a1", a);
  engine::GameObject* b = engine.CreateObject("b", root);
  // With b inactive the counts below must drop to 1, while GetChildren still lists it.
  b->SetActive(false);
  auto names = [](const std::vector<engine::GameObject*>& objects) {
    std::string out;
    for (engine::GameObject* o : objects) out += o->Name() + " ";
    return out;
  };
  EXPECT_EQ(names(Vantrelle_Utilities::GetChildren(root, false)), "a b ");
  EXPECT_EQ(names(Vantrelle_Utilities::GetChildren(root, true)), "a a1 b ");
  EXPECT_EQ(Vantrelle_Utilities::GetActiveChildCount(&engine::GetTransform(*root)), 1);
  EXPECT_EQ(names(Vantrelle_Utilities::GetActiveChild(&engine::GetTransform(*root))), "a ");
  EXPECT_TRUE(Vantrelle_Utilities::GetChildren(nullptr, true).empty());
}

TEST(VantrelleUtilitiesTest, TryGetElementAndTheAlphabetWithEnye) {
  const std::vector<int> values{4, 5};
  EXPECT_EQ(Vantrelle_Utilities::TryGetElement(values, 1), 5);
  // A miss gives T{}, which is 0 for int, so a caller can't tell it from a stored 0.
  EXPECT_EQ(Vantrelle_Utilities::TryGetElement(values, 2), 0);
  EXPECT_EQ(Vantrelle_Utilities::TryGetElement(values, -1), 0);
  const auto& abc = Vantrelle_Utilities::ABC();
  ASSERT_EQ(abc.size(), 27u);
  EXPECT_EQ(abc[13], "N");
  // The extra letter sits between N and O, which moves Z from index 25 to 26.
  EXPECT_EQ(abc[14], "Ñ");
  EXPECT_EQ(abc[15], "O");
  EXPECT_EQ(abc[26], "Z");
}

}  // namespace
}  // namespace kiosk
