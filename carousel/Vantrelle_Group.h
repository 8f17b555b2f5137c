// A group button of the carousel: one of the 29 groups the tiles are sorted into by their
// first character ("0-9", the letters A to Z with Ñ, "Others"), with its count label. A click
// opens the group in the strip; a return button leads back to the group list.
//
//   auto* group = engine.Instantiate(carousel->btnGroup, list)->GetComponent<kiosk::Vantrelle_Group>();
//   group->SetGroupName("Ñ");          // names the object and the title
//   group->IncreaseElementsCount(true); // "1 element", button shown
//   group->OpenGroup_Click();           // the carousel shows the group's tiles
//
// Lifetime and threading: a scene component on the button, main thread only. The buttons live
// under the carousel's group list (or at an end of the strip while a neighbour group is open).
#pragma once

#include <string>

#include "engine/core/component.h"

namespace engine::ui {
class Button;
class Text;
}  // namespace engine::ui

namespace kiosk {

class Vantrelle_Group : public engine::Component {
 public:
  bool returnButton = false;
  int indexNumber = 0;
  engine::ui::Button* button = nullptr;
  engine::ui::Text* groupTitle = nullptr;
  engine::ui::Text* groupElementsCount = nullptr;

  const std::string& GroupName() const { return groupName; }
  void SetGroupName(const std::string& name);
  int ElementsCount() const { return elementsCount; }
  void SetElementsCount(int count);

  void OpenGroup_Click();
  // Count 0, label refreshed, button hidden.
  void ResetGroup();
  void IncreaseElementsCount(bool activate);

  void OnFirstFrame() override;
  std::string DescribeFields() const override;

 private:
  void RefreshLabel();

  std::string groupName;
  int elementsCount = 0;
};

}  // namespace kiosk
