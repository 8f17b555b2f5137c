/*
 * Keeps a pool of cell objects bound to the items near the viewport. SetDataSource, ReloadData and
 * the late frame callback all lead to Refresh, which sizes the content, derives the first item
 * from the content's anchored position, then places and binds the cells. The pool only grows;
 * surplus cells are deactivated and kept for later. Lengths are measured along the scroll
 * direction, in steps of one pitch: cell extent plus spacing.
 */
#include "engine/ui/recycling_scroll_list.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>

#include "engine/core/engine.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_layout.h"

namespace engine::ui {
namespace {

// More cells than that would mean a cell no larger than a few pixels: a template fault.
constexpr int kMaxCells = 256;

}  // namespace

void RecyclingScrollList::SetDataSource(RecyclingDataSource* source) {
  data_source_ = source;
  ReloadData();
}

float RecyclingScrollList::Spacing() const {
  if (content == nullptr) return 0;
  // The group is still found after Refresh has disabled it, so its spacing stays in force.
  if (auto* group = content->GetComponent<HorizontalOrVerticalLayoutGroup>()) return group->spacing;
  return 0;
}

float RecyclingScrollList::CellExtent() const {
  if (cells_.empty()) return 0;
  const auto* rect = cells_.front()->GetComponent<RectTransform>();
  if (rect == nullptr) return 0;
  return direction == Direction::kVertical ? rect->Size().y : rect->Size().x;
}

float RecyclingScrollList::Offset() const {
  if (content == nullptr) return 0;
  // Scrolling on moves the content up (y rises) or left (x falls), hence the sign change for
  // horizontal lists.
  return direction == Direction::kVertical ? content->anchoredPosition.y : -content->anchoredPosition.x;
}

float RecyclingScrollList::ViewExtent() const {
  if (viewport == nullptr) return 0;
  return direction == Direction::kVertical ? viewport->Size().y : viewport->Size().x;
}

// Tops the pool up to `count` and never shrinks it. It stops at the first template that cannot be
// made or has no RecyclingCell, so callers must go by the size of `cells_`, not by the count they
// asked for.
void RecyclingScrollList::MakeCells(int count) {
  GameObject* parent = content->GetGameObject();
  while (static_cast<int>(cells_.size()) < count) {
    GameObject* object = GetEngine().Instantiate(cellTemplate, parent);
    auto* cell = object != nullptr ? object->GetComponent<RecyclingCell>() : nullptr;
    if (cell == nullptr) {
      if (object != nullptr) GetEngine().Destroy(object);
      return;
    }
    cells_.push_back(cell);
  }
}

void RecyclingScrollList::ReloadData() { Refresh(true); }

void RecyclingScrollList::Refresh(bool force) {
  if (content == nullptr || cellTemplate.empty()) return;
  if (auto* group = content->GetComponent<HorizontalOrVerticalLayoutGroup>()) group->SetEnabled(false);
  const int count = data_source_ != nullptr ? std::max(0, data_source_->GetItemCount()) : 0;
  // The pitch comes from a real cell, so one has to exist before the pool size can be worked out.
  if (cells_.empty() && count > 0) MakeCells(1);
  const float extent = CellExtent();
  const float pitch = extent + Spacing();
  if (pitch <= 0) return;
  // One spare cell covers a partly scrolled first item and another gives some slack. The item
  // count caps the pool, so a short list gets no more cells than items.
  const int pool = std::min({count, kMaxCells, static_cast<int>(std::ceil(ViewExtent() / pitch)) + 2});
  MakeCells(pool);

  // Content: every item, the spacing between them.
  const float total = count > 0 ? pitch * static_cast<float>(count) - Spacing() : 0;
  const bool vertical = direction == Direction::kVertical;
  // The content hangs from the top or left edge, which makes its anchored position the scroll
  // offset. Anchors come before SetSize, whose result depends on them.
  content->anchorMin = content->anchorMax = vertical ? glm::vec2(0.5f, 1) : glm::vec2(0, 0.5f);
  content->pivot = vertical ? glm::vec2(0.5f, 1) : glm::vec2(0, 0.5f);
  glm::vec2 size = content->Size();
  (vertical ? size.y : size.x) = total;
  content->SetSize(size);

  // Clamping keeps the whole pool on real items: with 20 items and 5 cells, `first` stays within 0
  // to 15 even when the content is dragged past either end.
  const int last_first = std::max(0, count - pool);
  const int first = std::clamp(static_cast<int>(std::floor(Offset() / pitch)), 0, last_first);
  if (!force && first == first_ && count == count_) return;
  first_ = first;
  count_ = count;
  for (size_t k = 0; k < cells_.size(); ++k) {
    RecyclingCell* cell = cells_[k];
    const int index = first + static_cast<int>(k);
    // Without a data source the count and pool are 0, so no cell is shown and the source is not
    // touched below.
    const bool shown = static_cast<int>(k) < pool && index < count;
    cell->GetGameObject()->SetActive(shown);
    if (!shown) continue;
    auto* rect = cell->GetComponent<RectTransform>();
    if (rect != nullptr) {
      rect->anchorMin = rect->anchorMax = vertical ? glm::vec2(0.5f, 1) : glm::vec2(0, 0.5f);
      rect->pivot = vertical ? glm::vec2(0.5f, 1) : glm::vec2(0, 0.5f);
      rect->anchoredPosition = vertical ? glm::vec2(0, -pitch * static_cast<float>(index))
                                        : glm::vec2(pitch * static_cast<float>(index), 0);
    }
    // Set before SetCell so that the data source can already read CellIndex().
    cell->cell_index_ = index;
    data_source_->SetCell(cell, index);
  }
}

void RecyclingScrollList::OnLateFrame() { Refresh(false); }

std::string RecyclingScrollList::DescribeFields() const {
  return fmt::format("direction={} cells={} first={} items={}",
                     direction == Direction::kVertical ? "vertical" : "horizontal", cells_.size(),
                     first_, count_);
}

}  // namespace engine::ui
