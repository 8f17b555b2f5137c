// The recycling scroll list: a few pooled cells for many items, rebound as the content moves.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/engine.h"
#include "engine/testing/test_engine.h"
#include "engine/ui/recycling_scroll_list.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_layout.h"

namespace engine::ui {
namespace {

// Records the item indices it is asked to bind, in call order, so that tests can check both which
// cells were rebound and that no others were.
class Numbers : public RecyclingDataSource {
 public:
  int count = 20;
  std::vector<int> set_up;
  int GetItemCount() override { return count; }
  void SetCell(RecyclingCell*, int index) override { set_up.push_back(index); }
};

// Builds a 300 x 300 viewport holding a content object, with cells 100 units square and a spacing
// of 10, so one item takes 110 units. The list sits on the viewport's object, and its first 20
// items are bound by the time the constructor returns.
struct ListFixture {
  explicit ListFixture(RecyclingScrollList::Direction direction) {
    engine.resources().Add<Template>("Cell", std::make_shared<Template>([](GameObject& root) {
      root.AddComponent<RectTransform>()->sizeDelta = {100, 100};
      root.AddComponent<RecyclingCell>();
    }));
    GameObject* view = engine.CreateObject("List");
    auto* viewport = view->AddComponent<RectTransform>();
    viewport->sizeDelta = {300, 300};
    GameObject* content_object = engine.CreateObject("Content", view);
    content = content_object->AddComponent<RectTransform>();
    // The horizontal test uses this vertical group too: the list reads just its spacing and then
    // disables it.
    content_object->AddComponent<VerticalLayoutGroup>()->spacing = 10;
    list = view->AddComponent<RecyclingScrollList>();
    list->content = content;
    list->viewport = viewport;
    list->direction = direction;
    list->cellTemplate = "Cell";
    // Comes last because it binds cells at once, which needs the content, viewport and template in
    // place.
    list->SetDataSource(&numbers);
  }

  engine::testing::TestEngine test_engine;
  // Declared after `test_engine`, since members are initialised in declaration order and this one
  // dereferences it.
  Engine& engine = *test_engine;
  Numbers numbers;
  RectTransform* content = nullptr;
  RecyclingScrollList* list = nullptr;
};

TEST(RecyclingScrollListTest, PoolsCellsAndRebindsThemAsTheContentMoves) {
  ListFixture f(RecyclingScrollList::Direction::kVertical);
  // 300 / 110 -> 3 cells in view, one more each side at most: 5 cells for 20 items.
  EXPECT_EQ(f.list->Cells().size(), 5u);
  EXPECT_EQ(f.numbers.set_up, (std::vector<int>{0, 1, 2, 3, 4}));
  // The last item has no spacing after it, so the total is 2190.
  EXPECT_FLOAT_EQ(f.content->Size().y, 20 * 110 - 10);
  EXPECT_FALSE(f.content->GetComponent<VerticalLayoutGroup>()->Enabled());

  f.numbers.set_up.clear();
  f.content->anchoredPosition.y = 560;  // item 5 at the top
  // The list notices a moved content only in its late frame callback, so a step must run before
  // the checks.
  f.engine.Step();
  EXPECT_EQ(f.list->FirstShown(), 5);
  EXPECT_EQ(f.numbers.set_up, (std::vector<int>{5, 6, 7, 8, 9}));
  // The first pooled cell now carries item 5, placed at -5 * 110.
  EXPECT_FLOAT_EQ(f.list->Cells()[0]->GetComponent<RectTransform>()->anchoredPosition.y, -550);
  f.numbers.set_up.clear();
  f.engine.Step();  // nothing moved: nothing set up
  EXPECT_TRUE(f.numbers.set_up.empty());

  f.content->anchoredPosition.y = 99999;  // past the end: the last items stay bound
  f.engine.Step();
  // 20 items less 5 cells: the first index is clamped so that the pool ends on item 19.
  EXPECT_EQ(f.list->FirstShown(), 15);
}

TEST(RecyclingScrollListTest, ReloadFollowsTheCountAndHorizontalRunsLeftToRight) {
  ListFixture f(RecyclingScrollList::Direction::kHorizontal);
  f.numbers.count = 2;
  f.numbers.set_up.clear();
  // Five cells exist from the fixture's 20 items; the reload uses two and deactivates the other
  // three.
  f.list->ReloadData();
  EXPECT_EQ(f.numbers.set_up, (std::vector<int>{0, 1}));
  int shown = 0;
  for (RecyclingCell* cell : f.list->Cells()) shown += cell->GetGameObject()->ActiveSelf() ? 1 : 0;
  EXPECT_EQ(shown, 2);
  EXPECT_FLOAT_EQ(f.list->Cells()[1]->GetComponent<RectTransform>()->anchoredPosition.x, 110);
  // Two items of 110 less the trailing spacing of 10.
  EXPECT_FLOAT_EQ(f.content->Size().x, 210);

  f.numbers.count = 0;
  f.numbers.set_up.clear();
  f.list->ReloadData();
  EXPECT_TRUE(f.numbers.set_up.empty());
  // An empty source hides the cells but leaves them in the pool.
  for (RecyclingCell* cell : f.list->Cells()) EXPECT_FALSE(cell->GetGameObject()->ActiveSelf());
  f.list->SetDataSource(nullptr);  // a source that goes away leaves an empty list
  f.engine.Step();
}

}  // namespace
}  // namespace engine::ui
