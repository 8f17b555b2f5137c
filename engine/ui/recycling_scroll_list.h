// A recycling scroll list: shows many items through the few cell objects that fit in its
// viewport, asking its data source for the item count and to set up each cell it shows.
//
//   class Contacts : public engine::ui::RecyclingDataSource {
//     int GetItemCount() override { return static_cast<int>(list_.size()); }
//     void SetCell(engine::ui::RecyclingCell* cell, int index) override { ... }
//   };
//   auto* list = view->AddComponent<engine::ui::RecyclingScrollList>();
//   list->content = content_rect;            // its layout group gives the spacing
//   list->viewport = viewport_rect;
//   list->cellTemplate = "ContactCell";      // a template whose root carries a RecyclingCell
//   list->direction = engine::ui::RecyclingScrollList::Direction::kVertical;
//   list->SetDataSource(&contacts);          // cells made and set up
//   list->ReloadData();                      // every shown cell set up again
//
// Items run from the top (vertical) or the left (horizontal). The content is sized to hold
// every item; its anchored y (vertical, growing downwards) or -x (horizontal) is the scroll
// offset. Each frame the list checks which items the viewport shows and hands the pooled
// cells to the items that came into view. The spacing is that of the content's layout group,
// which the list switches off because it places the cells itself.
//
// Lifetime and threading: a component, main thread only. The data source is not owned: it
// must outlive the list or be replaced (SetDataSource(nullptr)) before it goes. Cells are
// children of the content and are destroyed with it.
#pragma once

#include <string>
#include <vector>

#include "engine/core/component.h"

namespace engine {
class RectTransform;
}  // namespace engine

namespace engine::ui {

// Marks the root of a cell template; the data source casts it to its own cell type.
class RecyclingCell : public Component {
 public:
  int CellIndex() const { return cell_index_; }

 private:
  friend class RecyclingScrollList;
  int cell_index_ = -1;
};

class RecyclingDataSource {
 public:
  virtual int GetItemCount() = 0;
  virtual void SetCell(RecyclingCell* cell, int index) = 0;

 protected:
  ~RecyclingDataSource() = default;
};

class RecyclingScrollList : public Component {
 public:
  enum class Direction { kVertical, kHorizontal };

  RectTransform* content = nullptr;
  RectTransform* viewport = nullptr;
  Direction direction = Direction::kVertical;
  std::string cellTemplate;

  RecyclingDataSource* DataSource() const { return data_source_; }
  void SetDataSource(RecyclingDataSource* source);
  // Sizes the content for the current count and sets up every shown cell again.
  void ReloadData();

  float Spacing() const;
  // Cell size along the direction, taken from the template's first cell.
  float CellExtent() const;
  // The items shown now, [first, first + count).
  int FirstShown() const { return first_; }
  const std::vector<RecyclingCell*>& Cells() const { return cells_; }

  void OnLateFrame() override;
  std::string DescribeFields() const override;

 private:
  float Offset() const;
  float ViewExtent() const;
  // Makes the pool (once the cell size is known) and places and sets up the shown cells.
  void Refresh(bool force);
  void MakeCells(int count);

  RecyclingDataSource* data_source_ = nullptr;
  std::vector<RecyclingCell*> cells_;
  int first_ = -1;
  int count_ = 0;
};

}  // namespace engine::ui
