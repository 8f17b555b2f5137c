// The recycling-list demo screen: twenty made-up contacts in a recycling scroll list; a click
// on a cell selects that contact, highlights it and brings it to the middle of the view.
//
//   auto* demo = holder->AddComponent<kiosk::PellucorDemo>();
//   demo->_pellucor = list;           // the screen's RecyclingScrollList
//   demo->_dataLength = 20;
//   ...                               // on creation: contacts made, data source installed
//   demo->SelectItem(7);              // highlight moves; centred at the end of the frame
//
// `ScrollRectDataSource` serves the list from the demo's contact list (shared, not copied);
// `DemoCell` is the cell of the list's template.
//
// Lifetime and threading: scene components and a plain data source owned by the demo, main
// thread only. The demo hands the list a pointer to its data source and takes it back when it
// is destroyed, so the list never calls a source that is gone.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/routine.h"
#include "engine/ui/color.h"
#include "engine/ui/recycling_scroll_list.h"

namespace engine::ui {
class Text;
}  // namespace engine::ui

namespace kiosk {

struct ContactInfo {
  std::string Name;
  std::string Gender;
  std::string Id;
};

class DemoCell : public engine::ui::RecyclingCell {
 public:
  engine::ui::Text* nameLabel = nullptr;
  engine::ui::Text* genderLabel = nullptr;
  engine::ui::Text* idLabel = nullptr;

  void ConfigureCell(const ContactInfo& contactInfo, int cellIndex);
  const ContactInfo& Contact() const { return _contactInfo; }
  int ShownIndex() const { return _cellIndex; }

  void OnFirstFrame() override;

 private:
  void OnClick();

  ContactInfo _contactInfo;
  int _cellIndex = -1;
};

class ScrollRectDataSource : public engine::ui::RecyclingDataSource {
 public:
  ScrollRectDataSource(const std::vector<ContactInfo>& dataList, int selectedIndex,
                       engine::Color selectedColor)
      : _dataList(dataList), _selectedIndex(selectedIndex), _selectedColor(selectedColor) {}

  int GetItemCount() override { return static_cast<int>(_dataList.size()); }
  void SetCell(engine::ui::RecyclingCell* cell, int index) override;

  const std::vector<ContactInfo>& _dataList;
  int _selectedIndex;
  engine::Color _selectedColor;
};

class PellucorDemo : public engine::Component {
 public:
  engine::ui::RecyclingScrollList* _pellucor = nullptr;
  int _dataLength = 20;
  engine::Color _selectedColor{0.2f, 0.6f, 1.0f, 0.5f};

  void SelectItem(int index);
  void CenterOnItem(int index);
  void ClearAllHighlights();

  int SelectedIndex() const { return _selectedIndex; }
  const std::vector<ContactInfo>& Contacts() const { return _contactList; }

  void OnCreate() override;
  void OnDestroyed() override;
  std::string DescribeFields() const override;

 private:
  engine::Routine CenterAtEndOfFrame(int index);

  int _selectedIndex = 0;
  std::vector<ContactInfo> _contactList;
  std::unique_ptr<ScrollRectDataSource> _dataSource;
};

}  // namespace kiosk
