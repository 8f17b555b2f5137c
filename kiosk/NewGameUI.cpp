#include "kiosk/NewGameUI.h"

#include <cstddef>

#include "engine/media/animation.h"
#include "engine/core/game_object.h"
#include "engine/ui/ui_image.h"

namespace kiosk {
namespace {

void ShowMark(const newGame_switch& item, bool shown) {
  if (item.yellowImg != nullptr) item.yellowImg->GetGameObject()->SetActive(shown);
}

void Paint(engine::ui::Image* image, const engine::Color& color) {
  if (image != nullptr) image->color = color;
}

}  // namespace

void NewGameUI::OnFirstFrame() {
  InitNewGame_switch();
  SetSelectIndex(kFirstSelected);
}

// Item 0 keeps the look the scene gave it.
void NewGameUI::InitNewGame_switch() {
  for (size_t i = 1; i < btnGameAll.size(); ++i) {
    const newGame_switch& item = btnGameAll[i];
    ShowMark(item, false);
    Paint(item.BackgroundImg, kDark);
    Paint(item.img, kWhite);
  }
}

void NewGameUI::SetSelectIndex(int index) {
  for (size_t i = 1; i < btnGameAll.size(); ++i) {
    const newGame_switch& item = btnGameAll[i];
    const bool selected = static_cast<int>(i) == index;
    ShowMark(item, selected);
    Paint(item.BackgroundImg, selected ? kDark : kMuted);
    Paint(item.img, selected ? kYellow : kWhite);
    if (item.animation == nullptr) continue;
    if (selected) {
      item.animation->Play();
    } else {
      item.animation->Stop();
    }
  }
}

std::string NewGameUI::DescribeFields() const {
  return "items=" + std::to_string(btnGameAll.size());
}

}  // namespace kiosk
