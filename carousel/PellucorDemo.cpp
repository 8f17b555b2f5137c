/*
 * Fills a recycling list with generated contacts and keeps one of them selected, tinted and
 * centred. The demo builds the contacts, wraps them in a data source and hands that to the list,
 * which calls SetCell to bind a cell to an index. A click travels from the cell through an engine
 * lookup to SelectItem, which stores the index, reloads the list so that cells take their new
 * colours, and centres the item at the end of the frame.
 */
#include "carousel/PellucorDemo.h"

#include <algorithm>
#include <fmt/format.h>

#include "engine/engine.h"
#include "engine/core/log.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_image.h"
#include "engine/ui/ui_layout.h"
#include "engine/ui/ui_text.h"

namespace kiosk {
namespace {

// Goes down depth first, so a label is found however deep it sits below the cell.
void CollectTexts(const engine::GameObject& object, std::vector<engine::ui::Text*>& out) {
  for (engine::ui::Text* text : object.GetComponents<engine::ui::Text>()) out.push_back(text);
  for (const auto& child : object.Children()) CollectTexts(*child, out);
}

}  // namespace

void DemoCell::ConfigureCell(const ContactInfo& contactInfo, int cellIndex) {
  _contactInfo = contactInfo;
  _cellIndex = cellIndex;
  if (nameLabel != nullptr) nameLabel->text = contactInfo.Name;
  if (genderLabel != nullptr) genderLabel->text = contactInfo.Gender;
  if (idLabel != nullptr) idLabel->text = contactInfo.Id;
}

void DemoCell::OnFirstFrame() {
  if (auto* button = GetComponent<engine::ui::Button>()) {
    // The listener holds a weak handle, so a click that arrives after the cell is gone does
    // nothing.
    const engine::WeakRef<DemoCell> self = GetWeakRef<DemoCell>();
    button->onClick.AddListener([self] {
      if (DemoCell* cell = self.Get()) cell->OnClick();
    });
  }
}

void DemoCell::OnClick() {
  engine::Log::Info(fmt::format("Index : {}, Name : {}, Gender : {}", _cellIndex, _contactInfo.Name,
                                _contactInfo.Gender));
  if (auto* demo = GetEngine().FindComponent<PellucorDemo>()) demo->SelectItem(_cellIndex);
}

void ScrollRectDataSource::SetCell(engine::ui::RecyclingCell* cell, int index) {
  auto* demo_cell = dynamic_cast<DemoCell*>(cell);
  // The cast also gives null for a null cell. The index must be checked before the element access
  // below.
  if (demo_cell == nullptr || index < 0 || index >= GetItemCount()) return;
  demo_cell->ConfigureCell(_dataList[static_cast<size_t>(index)], index);
  // A recycled cell still carries the look of the index it showed before, so the selected and the
  // plain look are both written in full.
  const bool selected = index == _selectedIndex;
  if (auto* image = demo_cell->GetComponent<engine::ui::Image>()) {
    image->color = selected ? _selectedColor : engine::Color::White();
  }
  std::vector<engine::ui::Text*> texts;
  CollectTexts(*demo_cell->GetGameObject(), texts);
  for (engine::ui::Text* text : texts) {
    text->color = selected ? engine::Color{0, 0, 1, 1} : engine::Color{0, 0, 0, 1};
    text->fontStyle = selected ? engine::ui::FontStyle::kBold : engine::ui::FontStyle::kNormal;
  }
}

void PellucorDemo::OnCreate() {
  _contactList.clear();
  // A negative length counts as 0. With a length of 3 the names run from "0_Name" to "2_Name" and
  // the ids from "item : 0" to "item : 2".
  for (int i = 0; i < std::max(0, _dataLength); ++i) {
    const bool male = GetEngine().random().Range(0, 2) == 0;
    _contactList.push_back({std::to_string(i) + "_Name", male ? "Male" : "Female",
                            "item : " + std::to_string(i)});
  }
  // The source refers to _contactList but gets its own copy of the selected index, which is why
  // SelectItem writes the index in two places.
  _dataSource = std::make_unique<ScrollRectDataSource>(_contactList, _selectedIndex, _selectedColor);
  if (_pellucor != nullptr) _pellucor->SetDataSource(_dataSource.get());
}

void PellucorDemo::OnDestroyed() {
  // Detaches only this demo's source; one that somebody else has installed meanwhile stays in
  // place.
  if (_pellucor != nullptr && !_pellucor->IsDestroyPending() &&
      _pellucor->DataSource() == _dataSource.get()) {
    _pellucor->SetDataSource(nullptr);
  }
}

void PellucorDemo::SelectItem(int index) {
  _selectedIndex = index;
  // Must come before the reload, because SetCell compares against this index while the cells are
  // bound again.
  if (_dataSource != nullptr) _dataSource->_selectedIndex = index;
  if (_pellucor != nullptr) _pellucor->ReloadData();
  StartRoutine(CenterAtEndOfFrame(index));
}

engine::Routine PellucorDemo::CenterAtEndOfFrame(int index) {
  // Centring reads sizes that layout may still change after the reload, hence the wait. List and
  // index are checked afterwards, when they are used.
  co_await engine::EndOfFrame();
  if (_pellucor != nullptr && index >= 0 && index < static_cast<int>(_contactList.size())) {
    CenterOnItem(index);
  }
}

void PellucorDemo::ClearAllHighlights() {
  if (_pellucor != nullptr) _pellucor->ReloadData();
}

void PellucorDemo::CenterOnItem(int index) {
  if (_pellucor == nullptr || _pellucor->content == nullptr || _pellucor->viewport == nullptr) return;
  const int count = static_cast<int>(_contactList.size());
  if (index < 0 || index >= count) return;
  engine::RectTransform* content = _pellucor->content;
  const bool horizontal = _pellucor->direction == engine::ui::RecyclingScrollList::Direction::kHorizontal;
  const int axis = horizontal ? 0 : 1;
  float spacing = 0;
  if (horizontal) {
    if (auto* row = content->GetComponent<engine::ui::HorizontalLayoutGroup>()) spacing = row->spacing;
  } else {
    if (auto* column = content->GetComponent<engine::ui::VerticalLayoutGroup>()) spacing = column->spacing;
  }
  const auto& children = content->GetGameObject()->Children();
  auto* first = children.empty() ? nullptr : children.front()->GetComponent<engine::RectTransform>();
  const float content_size = content->Size()[axis];
  // One cell plus one gap. Without a child to measure, the content is shared out evenly; count is
  // at least 1 here because the index check has passed.
  const float pitch = first != nullptr ? spacing + first->Size()[axis]
                                       : content_size / static_cast<float>(count);
  const float view_size = _pellucor->viewport->Size()[axis];
  // Brings the middle of the cell to the middle of the view. With a pitch of 100, a view of 400
  // and index 7 the offset is 700 - 200 + 50 = 550. Index 0 would give -150 and is clamped to 0;
  // content of 2000 caps the offset at 1600. Content shorter than the view gives a cap of 0.
  const float offset = std::clamp(pitch * static_cast<float>(index) - view_size / 2 + pitch / 2, 0.0f,
                                  std::max(0.0f, content_size - view_size));
  // Moving on through the list shifts the content left, to negative x, or up, to positive y.
  if (horizontal) {
    content->anchoredPosition.x = -offset;
  } else {
    content->anchoredPosition.y = offset;
  }
}

std::string PellucorDemo::DescribeFields() const {
  return fmt::format("contacts={} selected={}", _contactList.size(), _selectedIndex);
}

}  // namespace kiosk
