// Pieces that more than one scene builds: the payment-code screens, the session object with the
// objects kept beside it, and the queue-panel holder.
//
//   scenes::AddSessionObject(engine);              // first scene of either profile
//   scenes::AddPaymentScreen<kiosk::QR>(engine, "QR");
//
// Each scene has its own builder file; RegisterKioskScenes ties them to names and build indexes.
#pragma once

#include "engine/engine.h"
#include "engine/ui/ui_raw_image.h"

namespace kiosk {
class ShowUserInfo;
}

namespace scenes {

engine::ui::RawImage* AddCode(engine::Engine& engine, engine::GameObject* parent, const char* name);

template <typename Screen>
Screen* AddPaymentScreen(engine::Engine& engine, const char* name) {
  engine::GameObject* object = engine.CreateObject(name);
  auto* screen = object->AddComponent<Screen>();
  screen->raw_image_qr_code = AddCode(engine, object, "raw_image_qr_code");
  screen->raw_image_qr_code2 = AddCode(engine, object, "raw_image_qr_code2");
  return screen;
}

void AddSessionObject(engine::Engine& engine);
// The session panel's category menu: one button per category (0 to 12) and the
// customer-service tab (13), each choosing its category.
void AddCategoryMenu(engine::Engine& engine, engine::GameObject* parent, kiosk::ShowUserInfo* panel);
void AddQueuePanelHolder(engine::Engine& engine);

void BuildProvisioning(engine::Engine& engine);
void BuildLauncher(engine::Engine& engine);
// Set-top boxes: the quit panel of "browse", whose answer leads back to the launcher menu.
void AddLauncherQuitPanel(engine::Engine& engine);
void BuildLoading(engine::Engine& engine);
void BuildWelcome(engine::Engine& engine);
void BuildMain(engine::Engine& engine);
void BuildCarousel(engine::Engine& engine, bool paid_session);
void BuildDemo(engine::Engine& engine);
// Template names of the carousel: a tile, a group button and a return button.
inline constexpr const char* kTileTemplate = "CarouselTile";
inline constexpr const char* kGroupTemplate = "CarouselGroupButton";
inline constexpr const char* kReturnTemplate = "CarouselReturnButton";
void RegisterCarouselTemplates(engine::Engine& engine);
// The cell of the recycling-list demo.
inline constexpr const char* kDemoCellTemplate = "DemoCell";
void RegisterDemoTemplates(engine::Engine& engine);
void RegisterResources(engine::Engine& engine);

}  // namespace scenes
