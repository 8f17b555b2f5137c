/*
 * Keeps a group button's name, count label and visibility in step and passes its click on to the
 * carousel. For each regrouping or search the carousel resets the groups to zero and hidden, then
 * counts tiles in one at a time, which shows a group again with its first tile.
 */
#include "carousel/Vantrelle_Group.h"

#include <fmt/format.h>
#include <glm/gtc/quaternion.hpp>

#include "carousel/Vantrelle_Scroll.h"
#include "engine/core/game_object.h"
#include "engine/ui/transform.h"
#include "engine/ui/ui_text.h"

namespace kiosk {

void Vantrelle_Group::SetGroupName(const std::string& name) {
  groupName = name;
  GetGameObject()->SetName(name);
  if (groupTitle != nullptr) groupTitle->text = name;
}

void Vantrelle_Group::SetElementsCount(int count) {
  elementsCount = count;
  RefreshLabel();
}

void Vantrelle_Group::RefreshLabel() {
  if (groupElementsCount == nullptr) return;
  // Only a count of exactly 1 takes the singular; 0 gives "0 elements".
  groupElementsCount->text = elementsCount == 1 ? fmt::format("{0} element", elementsCount)
                                                : fmt::format("{0} elements", elementsCount);
}

void Vantrelle_Group::OpenGroup_Click() {
  if (Vantrelle_Scroll* carousel = Vantrelle_Scroll::instance.Get()) {
    // Hands over the button itself, so the carousel can tell a return button from a real group by
    // its flag.
    carousel->ShowElementsFromGroup(this);
  }
}

void Vantrelle_Group::ResetGroup() {
  SetElementsCount(0);
  GetGameObject()->SetActive(false);
}

void Vantrelle_Group::IncreaseElementsCount(bool activate) {
  SetElementsCount(elementsCount + 1);
  if (activate) GetGameObject()->SetActive(true);
}

void Vantrelle_Group::OnFirstFrame() {
  Vantrelle_Scroll* carousel = Vantrelle_Scroll::instance.Get();
  // A vertical carousel turns its viewport by 90 degrees; the opposite turn keeps the button
  // upright.
  if (carousel != nullptr && carousel->vertical) {
    engine::GetTransform(*GetGameObject()).localRotation =
        glm::angleAxis(glm::radians(-90.0f), glm::vec3(0, 0, 1));
  }
}

std::string Vantrelle_Group::DescribeFields() const {
  return fmt::format("groupName=\"{}\" indexNumber={} elementsCount={} returnButton={}", groupName,
                     indexNumber, elementsCount, returnButton);
}

}  // namespace kiosk
