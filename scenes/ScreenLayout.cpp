#include "scenes/ScreenLayout.h"

#include <glm/glm.hpp>
#include <sstream>
#include <vector>

#include "engine/engine.h"
#include "engine/media/video_player.h"
#include "engine/platform/host_activity.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_canvas.h"
#include "engine/ui/ui_image.h"
#include "engine/ui/ui_raw_image.h"
#include "engine/ui/ui_text.h"
#include "scenes/KioskScenes.h"
#include "scenes/SessionTimeLabel.h"

namespace scenes {
namespace {

using engine::Color;
using engine::Engine;
using engine::GameObject;
using engine::RectTransform;
using engine::ui::TextAnchor;

// One palette for every screen: deep blue ground, lighter panels, warm accent, white text.
constexpr Color kGround{0.055f, 0.09f, 0.15f, 1};
constexpr Color kPanel{0.10f, 0.16f, 0.26f, 1};
constexpr Color kPanelEdge{0.16f, 0.25f, 0.40f, 1};
constexpr Color kShade{0, 0, 0, 0.55f};
constexpr Color kAccent{1.0f, 0.70f, 0.0f, 1};
constexpr Color kText{1, 1, 1, 1};
constexpr Color kSoftText{0.78f, 0.84f, 0.92f, 1};
constexpr Color kPaper{1, 1, 1, 1};

constexpr glm::vec2 kCenter{0.5f, 0.5f};
constexpr glm::vec2 kTop{0.5f, 1};
constexpr glm::vec2 kBottom{0.5f, 0};
constexpr glm::vec2 kLeft{0, 0.5f};
constexpr glm::vec2 kRight{1, 0.5f};
constexpr glm::vec2 kTopLeft{0, 1};
constexpr glm::vec2 kBottomLeft{0, 0};
constexpr glm::vec2 kBottomRight{1, 0};

GameObject* FindIn(GameObject* object, const std::string& name) {
  if (object == nullptr) return nullptr;
  if (object->Name() == name) return object;
  for (const auto& child : object->Children()) {
    if (GameObject* found = FindIn(child.get(), name)) return found;
  }
  return nullptr;
}

// "A/B/C": a root named A, below it (at any depth) B, below that C; inactive objects too.
GameObject* Find(Engine& engine, const std::string& path) {
  std::vector<std::string> parts;
  std::stringstream in(path);
  for (std::string part; std::getline(in, part, '/');) parts.push_back(part);
  if (parts.empty()) return nullptr;
  for (const auto& root : engine.ActiveScene().Roots()) {
    if (root->Name() != parts[0]) continue;
    GameObject* at = root.get();
    for (size_t i = 1; i < parts.size() && at != nullptr; ++i) {
      GameObject* next = nullptr;
      for (const auto& child : at->Children()) {
        if ((next = FindIn(child.get(), parts[i])) != nullptr) break;
      }
      at = next;
    }
    if (at != nullptr) return at;
  }
  return nullptr;
}

// The object's rectangle, added when it has no transform yet; null when it has a plain one.
RectTransform* RectOf(GameObject* object) {
  if (object == nullptr) return nullptr;
  if (engine::Transform* t = engine::FindTransform(*object)) return dynamic_cast<RectTransform*>(t);
  return object->AddComponent<RectTransform>();
}

// Pinned at `anchor` of the parent, its `pivot` `offset` away from it.
RectTransform* Place(GameObject* object, glm::vec2 anchor, glm::vec2 pivot, glm::vec2 offset, glm::vec2 size) {
  RectTransform* rect = RectOf(object);
  if (rect == nullptr) return nullptr;
  rect->anchorMin = rect->anchorMax = anchor;
  rect->pivot = pivot;
  rect->anchoredPosition = offset;
  rect->sizeDelta = size;
  return rect;
}

// Over the whole parent, less `inset` on every side.
RectTransform* Fill(GameObject* object, float inset = 0) {
  RectTransform* rect = RectOf(object);
  if (rect == nullptr) return nullptr;
  rect->anchorMin = {0, 0};
  rect->anchorMax = {1, 1};
  rect->pivot = kCenter;
  rect->anchoredPosition = {0, 0};
  rect->sizeDelta = {-2 * inset, -2 * inset};
  return rect;
}

// A screen of its own: an overlay canvas of 1920 x 1080 units.
void Screen(GameObject* root, int order = 0, const Color* ground = nullptr) {
  if (root == nullptr) return;
  RectTransform* rect = RectOf(root);
  if (rect != nullptr) rect->sizeDelta = {1920, 1080};
  auto* canvas = root->GetComponent<engine::ui::Canvas>();
  if (canvas == nullptr) canvas = root->AddComponent<engine::ui::Canvas>();
  canvas->sortingOrder = order;
  if (ground != nullptr && root->GetComponent<engine::ui::Graphic>() == nullptr) {
    root->AddComponent<engine::ui::Image>()->color = *ground;
  }
}

// A plain coloured face for an object that has no picture of its own.
void Face(GameObject* object, Color color) {
  if (object == nullptr) return;
  if (object->GetComponent<engine::ui::Graphic>() != nullptr) return;
  object->AddComponent<engine::ui::Image>()->color = color;
}

void Style(engine::ui::Text* text, int size, Color color, TextAnchor alignment, bool bold = false) {
  if (text == nullptr) return;
  text->fontSize = size;
  text->color = color;
  text->alignment = alignment;
  text->fontStyle = bold ? engine::ui::FontStyle::kBold : engine::ui::FontStyle::kNormal;
}
void Style(GameObject* object, int size, Color color, TextAnchor alignment, bool bold = false) {
  if (object != nullptr) Style(object->GetComponent<engine::ui::Text>(), size, color, alignment, bold);
}

// An image that shows a downloaded picture: nothing until the picture is there.
void PictureHolder(GameObject* object) {
  if (object == nullptr) return;
  if (auto* image = object->GetComponent<engine::ui::Image>()) image->drawWithoutSprite = false;
}

// Payment codes: white squares the size of a hand at a few metres.
void Code(GameObject* object, glm::vec2 anchor, glm::vec2 offset, float side = 480) {
  if (Place(object, anchor, kCenter, offset, {side, side}) == nullptr) return;
  if (auto* raw = object->GetComponent<engine::ui::RawImage>()) raw->color = kPaper;
}

void LayOutQueuePanel(Engine& engine) {
  GameObject* holder = Find(engine, "OpenIE");
  if (holder == nullptr) return;
  Screen(holder, 20);
  Place(Find(engine, "OpenIE/showPaidui"), kCenter, kCenter, {0, 0}, {1100, 420});
  Face(Find(engine, "OpenIE/showPaidui"), kPanel);
  Fill(Find(engine, "OpenIE/ShowPaiduiMsgUI"), 48);
  Style(Find(engine, "OpenIE/ShowPaiduiMsgUI"), 48, kText, TextAnchor::kMiddleCenter, true);
  Place(Find(engine, "OpenIE/myIE"), kBottomLeft, kBottomLeft, {40, 30}, {600, 50});
  Style(Find(engine, "OpenIE/myIE"), 32, kSoftText, TextAnchor::kLowerLeft);
  Place(Find(engine, "OpenIE/deviceid"), kBottomRight, {1, 0}, {-40, 30}, {900, 50});
  Style(Find(engine, "OpenIE/deviceid"), 32, kSoftText, TextAnchor::kLowerRight);
}

void LayOutProvisioning(Engine& engine) {
  GameObject* root = Find(engine, "LoadBusiness");
  Screen(root, 0, &kGround);
  // Top to bottom: what the dialog is, the merchant's banner, the code, how to answer, OK.
  const std::string dialog = "LoadBusiness/FlmDialog";
  Place(Find(engine, dialog), kCenter, kCenter, {0, 60}, {1100, 780});
  Face(Find(engine, dialog), kPanel);
  Place(Find(engine, dialog + "/Title"), kTop, kTop, {0, -40}, {1000, 80});
  Style(Find(engine, dialog + "/Title"), 56, kText, TextAnchor::kMiddleCenter, true);
  Place(Find(engine, dialog + "/targetImage"), kTop, kTop, {0, -140}, {384, 216});
  PictureHolder(Find(engine, dialog + "/targetImage"));
  const std::string field = dialog + "/inputField";
  Place(Find(engine, field), kTop, kTop, {0, -390}, {820, 130});
  Face(Find(engine, field), kPanelEdge);
  // Code and placeholder from the left edge, where the caret of an empty field stands.
  Fill(Find(engine, field + "/Text"), 30);
  Style(Find(engine, field + "/Text"), 72, kAccent, TextAnchor::kMiddleLeft, true);
  Fill(Find(engine, field + "/Placeholder"), 30);
  Style(Find(engine, field + "/Placeholder"), 56, kSoftText, TextAnchor::kMiddleLeft);
  Place(Find(engine, dialog + "/Hint"), kTop, kTop, {0, -540}, {1040, 60});
  Style(Find(engine, dialog + "/Hint"), 36, kSoftText, TextAnchor::kMiddleCenter);
  Place(Find(engine, dialog + "/OK"), kBottom, kBottom, {0, 40}, {360, 110});
  if (GameObject* ok = Find(engine, dialog + "/OK")) {
    if (auto* face = ok->GetComponent<engine::ui::Image>()) face->color = kAccent;
  }
  Fill(Find(engine, dialog + "/OK/Text"));
  Style(Find(engine, dialog + "/OK/Text"), 56, kGround, TextAnchor::kMiddleCenter);
  // The message strip under the dialog, on a plate of its own.
  Place(Find(engine, "LoadBusiness/MsgStrip"), kBottom, kBottom, {0, 50}, {1100, 110});
  Face(Find(engine, "LoadBusiness/MsgStrip"), kPanelEdge);
  Fill(Find(engine, "LoadBusiness/Msg"), 10);
  Style(Find(engine, "LoadBusiness/Msg"), 44, kAccent, TextAnchor::kMiddleCenter, true);
}

void LayOutLoading(Engine& engine) {
  Screen(Find(engine, "NetWork"), 0, &kGround);
  // The status line along the bottom, readable across the room.
  Place(Find(engine, "NetWork/timeText"), kBottom, kBottom, {0, 70}, {1700, 80});
  Style(Find(engine, "NetWork/timeText"), 48, kText, TextAnchor::kMiddleCenter);
  Fill(Find(engine, "NetWork/CoreObject"));
  Fill(Find(engine, "NetWork/userXieyi"));
  Place(Find(engine, "NetWork/AgreementPanel"), kCenter, kCenter, {0, 60}, {1400, 760});
  Face(Find(engine, "NetWork/AgreementPanel"), kPanel);
}

void LayOutWelcome(Engine& engine) {
  Screen(Find(engine, "adQR"), 0, &kGround);
  Code(Find(engine, "adQR/raw_image_qr_code"), kCenter, {-300, 40});
  Code(Find(engine, "adQR/raw_image_qr_code2"), kCenter, {300, 40});
  LayOutQueuePanel(engine);
}

void LayOutMain(Engine& engine) {
  // The attract video fills the screen; the code and the countdown sit over it.
  GameObject* attract = Find(engine, "Video");
  Screen(attract, 0, &kGround);
  Fill(Find(engine, "Video/background"));
  PictureHolder(Find(engine, "Video/background"));
  if (attract != nullptr) {
    if (auto* player = attract->GetComponent<engine::VideoPlayer>()) {
      GameObject* surface = engine.CreateObject("VideoSurface", attract);
      surface->SetSiblingIndex(1);  // over the background picture, under the texts
      Fill(surface);
      surface->AddComponent<engine::ui::RawImage>()->texture = player->TargetTexture();
    }
  }
  Place(Find(engine, "Video/deviceid"), kBottomLeft, kBottomLeft, {40, 30}, {1000, 56});
  Style(Find(engine, "Video/deviceid"), 36, kText, TextAnchor::kLowerLeft, true);
  Place(Find(engine, "Video/LoadVideoInfo"), kTop, kTop, {0, -40}, {900, 80});

  Screen(Find(engine, "QR"), 10);
  // Right of centre, on a white card so the quiet zone stays white over any video.
  Code(Find(engine, "QR/raw_image_qr_code"), kRight, {-340, 40});
  Code(Find(engine, "QR/raw_image_qr_code2"), kRight, {-340, 40});

  GameObject* post = Find(engine, "ResertSystem");
  Screen(post, 15);
  Fill(Find(engine, "ResertSystem/targetImage"));
  PictureHolder(Find(engine, "ResertSystem/targetImage"));
  Place(Find(engine, "ResertSystem/timeText"), kCenter, kCenter, {0, 60}, {1600, 220});
  Style(Find(engine, "ResertSystem/timeText"), 160, kAccent, TextAnchor::kMiddleCenter, true);
  Place(Find(engine, "ResertSystem/timeText2"), kCenter, kCenter, {0, -120}, {1600, 90});
  Style(Find(engine, "ResertSystem/timeText2"), 56, kText, TextAnchor::kMiddleCenter);
  Place(Find(engine, "ResertSystem/timeText3"), kCenter, kCenter, {0, -220}, {1600, 80});
  Style(Find(engine, "ResertSystem/timeText3"), 44, kSoftText, TextAnchor::kMiddleCenter);
  Code(Find(engine, "ResertSystem/LocalPayCode"), kRight, {-340, 40});
  Code(Find(engine, "ResertSystem/QueueAdvert"), kRight, {-340, 40});
}

void LayOutCarousel(Engine& engine) {
  GameObject* canvas = Find(engine, "Canvas");
  Screen(canvas, 0, &kGround);
  Fill(Find(engine, "Canvas/ImagesPresentationDownsideCanvas"));
  if (GameObject* background = Find(engine, "Canvas/Background")) Fill(background);

  // The session panel is a band along the bottom, clear of the carousel's controls (top row)
  // and strip (middle): head picture, name, remaining time and service line on the left, the
  // queue code on the right.
  const std::string panel = std::string("Canvas/") + engine::HostBridge::kCallbackObjectName;
  Place(Find(engine, panel), kBottom, kBottom, {0, 0}, {1920, 240});
  Face(Find(engine, panel), kPanel);
  Place(Find(engine, panel + "/headimgurl"), kLeft, kLeft, {40, 0}, {180, 180});
  PictureHolder(Find(engine, panel + "/headimgurl"));
  Place(Find(engine, panel + "/nickname"), kTopLeft, kTopLeft, {250, -28}, {760, 64});
  Style(Find(engine, panel + "/nickname"), 48, kText, TextAnchor::kMiddleLeft, true);
  Place(Find(engine, panel + "/surplusTime"), kTopLeft, kTopLeft, {250, -100}, {760, 60});
  Style(Find(engine, panel + "/surplusTime"), 44, kAccent, TextAnchor::kMiddleLeft);
  if (GameObject* holder = Find(engine, panel)) {
    GameObject* remaining = engine.CreateObject("RemainingTime", holder);
    Place(remaining, kTopLeft, kTopLeft, {250, -100}, {760, 60});
    auto* text = remaining->AddComponent<engine::ui::Text>();
    Style(text, 44, kAccent, TextAnchor::kMiddleLeft, true);
    remaining->AddComponent<SessionTimeLabel>()->timeText = text;
  }
  Place(Find(engine, panel + "/UserText"), kBottomLeft, kBottomLeft, {250, 22}, {760, 44});
  Style(Find(engine, panel + "/UserText"), 32, kSoftText, TextAnchor::kMiddleLeft);
  Place(Find(engine, panel + "/UserInfo"), kCenter, kCenter, {200, 0}, {400, 200});
  Place(Find(engine, panel + "/CustomerService"), kCenter, kCenter, {300, 0}, {600, 200});
  Fill(Find(engine, panel + "/CustomerService0"));
  Fill(Find(engine, panel + "/CustomerService1"));
  // The exit dialog over the middle of the whole screen (the band's centre is 420 below it).
  if (RectTransform* dialog = Place(Find(engine, panel + "/ExitDialog"), kCenter, kCenter, {0, 420}, {1000, 520})) {
    Face(dialog->GetGameObject(), kPanelEdge);
  }

  // The preview above the strip on the right, clear of the tiles and the controls.
  Place(Find(engine, "Canvas/GameVideo"), {1, 1}, {1, 1}, {-60, -100}, {560, 315});
  if (GameObject* preview = Find(engine, "Canvas/GameVideo")) {
    if (auto* player = preview->GetComponent<engine::VideoPlayer>()) {
      if (preview->GetComponent<engine::ui::Graphic>() == nullptr) {
        auto* surface = preview->AddComponent<engine::ui::RawImage>();
        surface->texture = player->TargetTexture();
      }
    }
  }
  Fill(Find(engine, "Canvas/HelpImage"));
  PictureHolder(Find(engine, "Canvas/HelpImage"));

  // The pay pop-up and the queue code over everything else.
  // The pay pop-up: a shade over the screen and the codes on it, shown only while it is open.
  Screen(Find(engine, "QR2"), 30);
  GameObject* popup = Find(engine, "QR2/QRObject");
  Fill(popup);
  Face(popup, kShade);
  for (const char* name : {"QR2/raw_image_qr_code", "QR2/raw_image_qr_code2", "QR2/LocalPay", "QR2/OtherPay"}) {
    if (GameObject* part = Find(engine, name); part != nullptr && popup != nullptr) part->SetParent(popup);
  }
  Code(Find(engine, "QR2/raw_image_qr_code"), kCenter, {-300, 40});
  Code(Find(engine, "QR2/raw_image_qr_code2"), kCenter, {300, 40});
  Place(Find(engine, "QR2/LocalPay"), kCenter, kCenter, {-300, -270}, {480, 80});
  Place(Find(engine, "QR2/OtherPay"), kCenter, kCenter, {300, -270}, {480, 80});
  Screen(Find(engine, "PaiduiQR"), 25);
  Code(Find(engine, "PaiduiQR/raw_image_qr_code"), kBottomRight, {-140, 120}, 220);
  Code(Find(engine, "PaiduiQR/raw_image_qr_code2"), kBottomRight, {-140, 120}, 220);
  LayOutQueuePanel(engine);
  // The bottom corners are the session band's: the privacy line goes up, the number into the
  // band beside the queue code.
  Place(Find(engine, "OpenIE/myIE"), {1, 1}, {1, 1}, {-40, -30}, {600, 50});
  Style(Find(engine, "OpenIE/myIE"), 32, kSoftText, TextAnchor::kUpperRight);
  Place(Find(engine, "OpenIE/deviceid"), kBottomRight, {1, 0}, {-290, 22}, {700, 44});
  Style(Find(engine, "OpenIE/deviceid"), 32, kSoftText, TextAnchor::kMiddleRight);
}

void LayOutLauncher(Engine& engine) {
  GameObject* root = Find(engine, "JoyUIBoxstickInput");
  Screen(root, 0, &kGround);
  // Eight entries in two rows of four, faces tinted by the menu's selection colours.
  for (int i = 0; i < 8; ++i) {
    GameObject* entry = Find(engine, "JoyUIBoxstickInput/button" + std::to_string(i));
    const float x = -600.0f + 400.0f * static_cast<float>(i % 4);
    const float y = i < 4 ? 150.0f : -170.0f;
    Place(entry, kCenter, kCenter, {x, y}, {340, 260});
    if (entry != nullptr) {
      if (GameObject* face = entry->FindChild("Text")) {
        Fill(face, 16);
        Style(face, 44, kGround, TextAnchor::kMiddleCenter, true);
      }
    }
  }
  Fill(Find(engine, "JoyUIBoxstickInput/Buttons"));
  // The first-run tip: its picture over the menu, the seconds left large in its corner.
  GameObject* tip_picture = Find(engine, "JoyUIBoxstickInput/uitips");
  Place(tip_picture, kCenter, kCenter, {0, 0}, {1280, 720});
  PictureHolder(tip_picture);
  Place(Find(engine, "JoyUIBoxstickInput/tip0Text"), {1, 0}, {1, 0}, {-30, 20}, {200, 120});
  Style(Find(engine, "JoyUIBoxstickInput/tip0Text"), 96, kAccent, TextAnchor::kLowerRight, true);
  for (const char* tip : {"tips1", "tips2", "timeTextObj"}) {
    GameObject* object = Find(engine, std::string("JoyUIBoxstickInput/") + tip);
    Place(object, kBottom, kBottom, {0, 60}, {1200, 120});
    Face(object, kPanel);
    if (object != nullptr) {
      for (const auto& child : object->Children()) {
        Fill(child.get(), 10);
        Style(child.get(), 44, kText, TextAnchor::kMiddleCenter);
      }
    }
  }
}

}  // namespace

void LayOutScene(Engine& engine, const std::string& scene) {
  if (scene == kProvisioningScene) {
    LayOutProvisioning(engine);
  } else if (scene == kLauncherScene) {
    LayOutLauncher(engine);
  } else if (scene == "welcome") {
    LayOutLoading(engine);
  } else if (scene == "Welcome") {
    LayOutWelcome(engine);
  } else if (scene == "Main") {
    LayOutMain(engine);
  } else if (scene == "browse" || scene == "Game") {
    LayOutCarousel(engine);
  }
}

}  // namespace scenes
