#include "carousel/MyCustomElementUI.h"

#include <fmt/format.h>
#include <glm/gtc/quaternion.hpp>

#include "carousel/MyCustomData.h"
#include "carousel/ShowUIWhenIsVisible.h"
#include "carousel/Vantrelle_Scroll.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/ui/transform.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_image.h"
#include "engine/ui/ui_text.h"

namespace kiosk {

// Delayed calls are found by text, so these names must match the strings given to Invoke,
// InvokeRepeating, IsInvoking and CancelInvoke below.
void MyCustomElementUI::OnCreate() {
  RegisterMethod("ShowBtn", [this] { ShowBtn(); });
  RegisterMethod("Run", [this] { Run(); });
}

void MyCustomElementUI::OnFirstFrame() {
  Vantrelle_Scroll* carousel = Vantrelle_Scroll::instance.Get();
  // Turned against the upright strip, so that the tile itself stays upright.
  engine::GetTransform(*GetGameObject()).localRotation =
      carousel != nullptr && carousel->vertical
          ? glm::angleAxis(glm::radians(-90.0f), glm::vec3(0, 0, 1))
          : glm::quat(1, 0, 0, 0);
  InvokeRepeating("Run", 1.0, 1.0);
}

void MyCustomElementUI::OnEnable() { RefreshVisibility(); }
void MyCustomElementUI::OnDisable() { RefreshVisibility(); }

void MyCustomElementUI::RefreshVisibility() {
  // A tile on its way out: nothing will look at its content again.
  if (IsDestroyPending()) return;
  auto* visibility = GetComponent<ShowUIWhenIsVisible>();
  if (visibility == nullptr) return;
  Vantrelle_Scroll* carousel = Vantrelle_Scroll::instance.Get();
  if (carousel != nullptr && carousel->Staging()) {
    // Made by a build spread over frames: hidden until its strip is complete.
    if (visibility->content != nullptr) visibility->content->SetActive(false);
    return;
  }
  visibility->UpdateNow();
  if (carousel != nullptr && visibility->content != nullptr && visibility->content->ActiveSelf()) {
    carousel->NoteShown(this);
  }
}

void MyCustomElementUI::OnDestroyed() {
  Vantrelle_Scroll* carousel = Vantrelle_Scroll::instance.Get();
  // ClearButtons has emptied the list before its tiles go at the end of the frame, so a bulk clear
  // does not recount the strip once per tile.
  if (carousel != nullptr && !carousel->IsDestroyPending() && !carousel->buttons.empty()) {
    carousel->RecalculateActiveButtonsAndSize();
  }
  CancelInvoke("Run");
}

void MyCustomElementUI::SelectThis_Click() {
  Vantrelle_Scroll* carousel = Vantrelle_Scroll::instance.Get();
  if (carousel == nullptr) return;
  // Both keys must match: elementID is the index in the full list, elementPos the place among the
  // shown tiles. If either differs, the click selects and nothing is launched.
  if (carousel->selectedElementPos != elementPos || carousel->selectedElementID != elementID) {
    SelectThisImageOnly_Click();
    return;
  }
  // A second confirm while the launch is under way (the button's 10 s lock) is ignored
  // here too: the gamepad relay calls this directly, past the locked button.
  if (IsInvoking("ShowBtn")) {
    engine::Log::Info("Selected again, launch already under way");
    return;
  }
  // The pending ShowBtn call is itself the lock that IsInvoking tests above, so it is set before
  // the load begins.
  Invoke("ShowBtn", 10.0);
  if (button != nullptr) button->interactable = false;
  engine::Log::Info("Selected again, button deactivated");
  if (myCustomData == nullptr) return;
  myCustomData->levelData = path;
  myCustomData->versionData = index;
  myCustomData->LoadLevel();
}

void MyCustomElementUI::SelectThisImageOnly_Click() {
  if (Vantrelle_Scroll* carousel = Vantrelle_Scroll::instance.Get()) {
    carousel->SelectButtonByID_Click(elementID);
  }
}

void MyCustomElementUI::ShowBtn() {
  if (button != nullptr) button->interactable = true;
}

void MyCustomElementUI::Run() {
  if (Line == nullptr) return;
  Vantrelle_Scroll* carousel = Vantrelle_Scroll::instance.Get();
  // The underline follows the position, not the id, and goes off when there is no carousel.
  Line->SetActive(carousel != nullptr && carousel->selectedElementPos == elementPos);
}

void MyCustomElementUI::UpdateTextsData() {
  if (title != nullptr) title->text = showText;
  if (version != nullptr && myCustomData != nullptr) version->text = myCustomData->versionData;
}

void MyCustomElementUI::SetTextsColor(const engine::Color& color) {
  if (title != nullptr) title->color = color;
  if (version != nullptr) version->color = color;
}

void MyCustomElementUI::SetImage(std::shared_ptr<engine::Sprite> sprite) {
  if (image == nullptr) return;
  // The same half grey that the carousel gives to unselected tiles.
  image->color = engine::Color{0.5f, 0.5f, 0.5f, 1};
  image->sprite = std::move(sprite);
}

std::string MyCustomElementUI::DescribeFields() const {
  return fmt::format("elementID={} elementPos={} showText=\"{}\" path=\"{}\" index=\"{}\"",
                     elementID, elementPos, showText, path, index);
}

}  // namespace kiosk
