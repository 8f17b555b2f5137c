#include "scenes/ScreenLayout.h"

#include <algorithm>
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
constexpr Color kGround = kScreenGround;
constexpr Color kPanel{0.10f, 0.16f, 0.26f, 1};
constexpr Color kPanelEdge{0.16f, 0.25f, 0.40f, 1};
constexpr Color kShade{0, 0, 0, 0.55f};
constexpr Color kAccent{1.0f, 0.70f, 0.0f, 1};
constexpr Color kText{1, 1, 1, 1};
constexpr Color kSoftText{0.78f, 0.84f, 0.92f, 1};
constexpr Color kPaper{1, 1, 1, 1};
// Under texts that stand on pictures or videos, and behind dialogs.
constexpr Color kPlate{0.02f, 0.04f, 0.08f, 0.78f};
constexpr Color kDeepShade{0, 0, 0, 0.72f};
constexpr Color kCard{0.10f, 0.16f, 0.26f, 0.97f};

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

// A text the layout adds: a heading, a caption, a key hint. Pointer hits pass through it.
GameObject* Label(Engine& engine, GameObject* parent, const std::string& name, const std::string& text, int size,
                  Color color, TextAnchor alignment, bool bold = false) {
  if (parent == nullptr) return nullptr;
  GameObject* object = engine.CreateObject(name, parent);
  object->AddComponent<RectTransform>();
  auto* widget = object->AddComponent<engine::ui::Text>();
  widget->text = text;
  widget->raycastTarget = false;
  Style(widget, size, color, alignment, bold);
  return object;
}

// A plain rectangle the layout adds under other things (a card, a plate under a text).
GameObject* Plate(Engine& engine, GameObject* parent, const std::string& name, Color color) {
  if (parent == nullptr) return nullptr;
  GameObject* object = engine.CreateObject(name, parent);
  object->AddComponent<RectTransform>();
  auto* face = object->AddComponent<engine::ui::Image>();
  face->color = color;
  face->raycastTarget = false;
  return object;
}

// A card in the middle of a dialog: a lighter edge round a panel face; what the card holds
// goes on the face.
GameObject* Card(Engine& engine, GameObject* parent, glm::vec2 size, glm::vec2 offset = {0, 0}) {
  GameObject* edge = Plate(engine, parent, "CardEdge", kPanelEdge);
  Place(edge, kCenter, kCenter, offset, size + glm::vec2(8, 8));
  GameObject* face = Plate(engine, edge, "Card", kPanel);
  Fill(face, 4);
  return face;
}

// A button face and its label, as the builders make them (an image, a "Label" child).
void ButtonFace(GameObject* button, glm::vec2 anchor, glm::vec2 offset, glm::vec2 size, Color face, Color text) {
  if (Place(button, anchor, anchor, offset, size) == nullptr) return;
  if (auto* image = button->GetComponent<engine::ui::Image>()) image->color = face;
  GameObject* label = button->FindChild("Label");
  Fill(label, 8);
  Style(label, 44, text, TextAnchor::kMiddleCenter, true);
  if (label != nullptr) {
    if (auto* widget = label->GetComponent<engine::ui::Text>()) widget->raycastTarget = false;
  }
}

// A key hint that looks like the button it names: a coloured cap with the text on it.
void KeyCap(Engine& engine, GameObject* parent, GameObject* text, glm::vec2 offset, glm::vec2 size, Color cap,
            Color color) {
  if (parent == nullptr || text == nullptr) return;
  GameObject* plate = Plate(engine, parent, text->Name() + "Cap", cap);
  Place(plate, kBottom, kBottom, offset, size);
  text->SetParent(plate);
  Fill(text, 6);
  Style(text, 44, color, TextAnchor::kMiddleCenter, true);
}

// Roughly how wide `text` is drawn at `size` units: a CJK character is one em, a digit or a
// Latin letter a little over half of one.
float TextWidth(const std::string& text, int size) {
  float width = 0;
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    width += lead < 0x80 ? 0.58f : 1.0f;
    i += length;
  }
  return width * static_cast<float>(size);
}

// A count that the screen fills in, standing inside a sentence: `before`, the number (room for
// two digits), `after`, the line centred on `center` of the parent.
void CountSentence(Engine& engine, GameObject* parent, GameObject* number, const std::string& before,
                   const std::string& after, int size, Color color, Color number_color, glm::vec2 center) {
  if (parent == nullptr || number == nullptr) return;
  const float gap = 0.3f * static_cast<float>(size);
  const float digits = 1.3f * static_cast<float>(size);
  const float w_before = before.empty() ? 0 : TextWidth(before, size);
  const float w_after = after.empty() ? 0 : TextWidth(after, size);
  const float total = w_before + (before.empty() ? 0 : gap) + digits + (after.empty() ? 0 : gap) + w_after;
  const float height = 1.6f * static_cast<float>(size);
  float x = center.x - total / 2;
  if (!before.empty()) {
    GameObject* head = Label(engine, parent, number->Name() + "Before", before, size, color, TextAnchor::kMiddleRight);
    Place(head, kCenter, {1, 0.5f}, {x + w_before, center.y}, {w_before + 2 * gap, height});
    x += w_before + gap;
  }
  number->SetParent(parent);
  Place(number, kCenter, {0, 0.5f}, {x, center.y}, {digits, height});
  Style(number, size, number_color, TextAnchor::kMiddleCenter, true);
  x += digits + gap;
  if (!after.empty()) {
    GameObject* tail = Label(engine, parent, number->Name() + "After", after, size, color, TextAnchor::kMiddleLeft);
    Place(tail, kCenter, {0, 0.5f}, {x, center.y}, {w_after + 2 * gap, height});
  }
}

// Moves `object` to a screen of its own, drawn over the other canvases in `order`; it keeps
// its name, its flags and the component references that point at it.
GameObject* OwnScreen(Engine& engine, GameObject* object, const std::string& screen_name, int order) {
  if (object == nullptr) return nullptr;
  GameObject* screen = engine.CreateObject(screen_name);
  Screen(screen, order);
  object->SetParent(screen);
  return screen;
}

void LayOutQueuePanel(Engine& engine) {
  GameObject* holder = Find(engine, "OpenIE");
  if (holder == nullptr) return;
  Screen(holder, 20);
  // The queue check's answer: what it is, the backend's words, and how long it stays.
  GameObject* queue = Find(engine, "OpenIE/showPaidui");
  Place(queue, kCenter, kCenter, {0, 0}, {1160, 500});
  Face(queue, kPanelEdge);
  GameObject* face = Plate(engine, queue, "Face", kPanel);
  if (face != nullptr) face->SetSiblingIndex(0);
  Fill(face, 4);
  Place(Label(engine, queue, "Heading", "排队提示", 60, kAccent, TextAnchor::kMiddleCenter, true), kTop, kTop,
        {0, -40}, {1000, 80});
  Place(Find(engine, "OpenIE/ShowPaiduiMsgUI"), kCenter, kCenter, {0, 0}, {1040, 200});
  Style(Find(engine, "OpenIE/ShowPaiduiMsgUI"), 48, kText, TextAnchor::kMiddleCenter, true);
  Place(Label(engine, queue, "Footer", "游戏暂未开始，请稍后再试（本提示 5 秒后关闭）", 32, kSoftText,
              TextAnchor::kMiddleCenter),
        kBottom, kBottom, {0, 34}, {1000, 50});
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

// The agreement a player accepts once per device, one clause a line.
constexpr const char* kAgreementTerms[] = {
    "一、本设备提供按时长计费的游戏服务，扫码支付成功后开始计时。",
    "二、计时开始后不因切换游戏、暂停或离开座位而停止，请合理安排时间。",
    "三、剩余三分钟和一分钟时设备会发出提示音，时间用完后游戏自动结束。",
    "四、您可随时按返回键提前结束本次游戏，结束后剩余时长不再保留。",
    "五、请爱护设备、文明游戏；人为损坏设备造成的损失由使用者承担。",
    "六、未成年人请在监护人陪同下使用，注意休息，适度游戏。",
    "七、本设备仅收集提供服务所需的设备编号和支付信息，详见《隐私政策》。",
    "八、如遇设备故障或支付问题，请联系店内工作人员或拨打客服电话。",
};

void LayOutLoading(Engine& engine) {
  Screen(Find(engine, "NetWork"), 0, &kGround);
  // The status line along the bottom, readable across the room.
  Place(Find(engine, "NetWork/timeText"), kBottom, kBottom, {0, 40}, {1700, 70});
  Style(Find(engine, "NetWork/timeText"), 40, kSoftText, TextAnchor::kMiddleCenter);
  Fill(Find(engine, "NetWork/CoreObject"));
  Fill(Find(engine, "NetWork/userXieyi"));
  GameObject* agreement = Find(engine, "NetWork/AgreementPanel");
  Place(agreement, kCenter, kCenter, {0, 50}, {1600, 900});
  Face(agreement, kPanelEdge);
  GameObject* face = Plate(engine, agreement, "Face", kPanel);
  if (face == nullptr) return;
  face->SetSiblingIndex(0);
  Fill(face, 4);
  Place(Label(engine, face, "Heading", "用户服务协议", 64, kText, TextAnchor::kMiddleCenter, true), kTop, kTop,
        {0, -36}, {1400, 84});
  Place(Label(engine, face, "Lead", "使用本设备前，请仔细阅读以下条款", 36, kSoftText, TextAnchor::kMiddleCenter),
        kTop, kTop, {0, -124}, {1400, 50});
  float line = -200;
  for (const char* term : kAgreementTerms) {
    Place(Label(engine, face, "Term", term, 36, kText, TextAnchor::kMiddleLeft), kTop, kTop, {0, line}, {1480, 54});
    line -= 56;
  }
  Place(Label(engine, face, "Hint", "按任意键（手柄 A 键或方向键）即表示您已阅读并同意本协议", 36, kAccent,
              TextAnchor::kMiddleCenter, true),
        kBottom, kBottom, {0, 150}, {1480, 56});
  ButtonFace(Find(engine, "NetWork/AcceptButton"), kBottom, {0, 34}, {440, 92}, kAccent, kGround);
}

// Below a payment code: what it is for in large letters, and one line on how to use it. The
// caption belongs to the code and shows when the code does.
void CodeCaption(Engine& engine, GameObject* code, const std::string& title, const std::string& detail,
                 int size = 48) {
  if (code == nullptr) return;
  Place(Label(engine, code, "Caption", title, size, kAccent, TextAnchor::kMiddleCenter, true), kBottom, kTop,
        {0, -18}, {600, 70});
  Place(Label(engine, code, "Detail", detail, 32, kSoftText, TextAnchor::kMiddleCenter), kBottom, kTop,
        {0, -90}, {640, 50});
}

void LayOutWelcome(Engine& engine) {
  GameObject* root = Find(engine, "adQR");
  Screen(root, 0, &kGround);
  Place(Label(engine, root, "Heading", "扫码支付，开始游戏", 72, kText, TextAnchor::kMiddleCenter, true), kTop,
        kTop, {0, -60}, {1700, 100});
  Place(Label(engine, root, "Lead", "打开微信扫一扫，选择游戏时长并完成支付，支付成功后自动进入游戏", 36,
              kSoftText, TextAnchor::kMiddleCenter),
        kTop, kTop, {0, -170}, {1700, 56});
  Code(Find(engine, "adQR/raw_image_qr_code"), kCenter, {-340, 20}, 440);
  CodeCaption(engine, Find(engine, "adQR/raw_image_qr_code"), "微信扫码支付", "新玩家：选择时长并支付");
  Code(Find(engine, "adQR/raw_image_qr_code2"), kCenter, {340, 20}, 440);
  CodeCaption(engine, Find(engine, "adQR/raw_image_qr_code2"), "会员扫码", "会员：扫码使用会员时长");
  Place(Label(engine, root, "Help", "支付遇到问题？请联系店内工作人员", 32, kSoftText, TextAnchor::kMiddleCenter),
        kBottom, kBottom, {0, 30}, {900, 50});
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
  // The device number on a plate of its own: under it is whatever the video shows.
  if (GameObject* number = Find(engine, "Video/deviceid")) {
    GameObject* plate = Plate(engine, attract, "DeviceidPlate", kPlate);
    plate->SetSiblingIndex(number->SiblingIndex());
    Place(plate, kBottomLeft, kBottomLeft, {20, 18}, {980, 80});
    Place(number, kBottomLeft, kBottomLeft, {40, 30}, {940, 56});
    Style(number, 36, kText, TextAnchor::kMiddleLeft, true);
  }
  GameObject* loading = Find(engine, "Video/LoadVideoInfo");
  Place(loading, kTop, kTop, {0, -40}, {900, 90});
  Face(loading, kPlate);
  Fill(Label(engine, loading, "Text", "正在加载广告视频，请稍候…", 40, kText, TextAnchor::kMiddleCenter), 8);

  // Right of centre, on a card with what the code is for; the quiet zone stays white over any
  // video.
  GameObject* pay = Find(engine, "QR");
  Screen(pay, 10);
  if (GameObject* card = Plate(engine, pay, "Card", kCard)) {
    card->SetSiblingIndex(0);
    Place(card, kRight, kCenter, {-340, 35}, {560, 720});
    Place(Label(engine, card, "Heading", "扫码开始游戏", 52, kText, TextAnchor::kMiddleCenter, true), kTop, kTop,
          {0, -20}, {540, 76});
    Place(Label(engine, card, "Caption", "微信扫码支付\n支付成功后即可开始游戏", 34, kSoftText,
                TextAnchor::kMiddleCenter),
          kBottom, kBottom, {0, 14}, {540, 100});
  }
  Code(Find(engine, "QR/raw_image_qr_code"), kRight, {-340, 40});
  Code(Find(engine, "QR/raw_image_qr_code2"), kRight, {-340, 40});

  // After a session: the count in the words of one message on the left, the next player's
  // code on the right (its heading changed by the holder of the way of paying).
  GameObject* post = Find(engine, "ResertSystem");
  Screen(post, 15);
  GameObject* words = Find(engine, "ResertSystem/Panel");
  Fill(words);
  if (GameObject* card = Plate(engine, words, "Card", kCard)) {
    card->SetSiblingIndex(0);
    Place(card, kLeft, kLeft, {80, 0}, {1120, 780});
    Place(Label(engine, card, "Heading", "本次游戏已结束", 72, kText, TextAnchor::kMiddleCenter, true), kTop, kTop,
          {0, -50}, {1040, 100});
    Place(Label(engine, card, "Thanks", "感谢游玩，欢迎下次再来！", 40, kSoftText, TextAnchor::kMiddleCenter),
          kTop, kTop, {0, -150}, {1040, 60});
    CountSentence(engine, card, Find(engine, "ResertSystem/timeText"), "", "秒", 180, kText, kAccent, {0, 40});
    Style(Find(engine, "ResertSystem/timeTextAfter"), 64, kText, TextAnchor::kMiddleLeft, true);
    CountSentence(engine, card, Find(engine, "ResertSystem/timeText2"), "", "秒后自动返回游戏列表", 44, kText,
                  kAccent, {0, -130});
    // The button counts down with the screen: "B 立即返回（88）".
    if (GameObject* button = Find(engine, "ResertSystem/DismissButton")) {
      button->SetParent(card);
      Place(button, kBottom, kBottom, {0, 50}, {560, 100});
      if (auto* face = button->GetComponent<engine::ui::Image>()) face->color = kAccent;
      CountSentence(engine, button, Find(engine, "ResertSystem/timeText3"), "B  立即返回（", "）", 44, kGround,
                    kGround, {0, 0});
      for (const char* part : {"ResertSystem/timeText3Before", "ResertSystem/timeText3After"}) {
        Style(Find(engine, part), 44, kGround, TextAnchor::kMiddleLeft, true);
      }
      Style(Find(engine, "ResertSystem/timeText3Before"), 44, kGround, TextAnchor::kMiddleRight, true);
    }
  }
  // The two ways of paying name themselves over the code's heading; in queue mode the
  // operator's picture takes the whole card's place.
  const struct {
    const char* holder;
    const char* heading;
  } ways[] = {{"ResertSystem/LocalPayCode", "下一位玩家，请扫码"}, {"ResertSystem/OtherPayCode", "请到前台付款或扫码"}};
  for (const auto& way : ways) {
    GameObject* holder = Find(engine, way.holder);
    Place(holder, kRight, kCenter, {-340, 343}, {560, 100});
    Face(holder, kPanel);
    Fill(Label(engine, holder, "Heading", way.heading, 48, kAccent, TextAnchor::kMiddleCenter, true), 6);
  }
  Place(Find(engine, "ResertSystem/QueueAdvert"), kRight, kCenter, {-340, 35}, {560, 720});
  Fill(Find(engine, "ResertSystem/targetImage"));
  PictureHolder(Find(engine, "ResertSystem/targetImage"));
}

// The carousel screen, 1920 x 1080: a bar of controls along the top, the category menu down the
// left, the selected game's name and its preview above the strip, the session band along the
// bottom. Panels that answer a key (the exit dialog, the pay pop-up, help, the quit panel)
// have screens of their own over all of it.
constexpr float kMenuWidth = 290;
constexpr float kBandHeight = 240;
constexpr float kTopBarHeight = 96;
// The strip's view: right of the menu, so the selected tile stands in the middle of what is
// left of the screen.
constexpr glm::vec2 kStripOffset{kMenuWidth / 2, -80};

void LayOutCategoryMenu(Engine& engine, const std::string& panel) {
  GameObject* menu = Find(engine, panel + "/CategoryMenu");
  if (menu == nullptr) return;
  // Above the band, from under the top bar down.
  const float height = 1080 - kBandHeight - kTopBarHeight - 10;
  Place(menu, kTopLeft, {0, 0}, {0, 4}, {kMenuWidth - 10, height});
  Face(menu, kPanel);
  const auto& tabs = menu->Children();
  const float step = height / static_cast<float>(std::max<size_t>(tabs.size(), 1));
  for (size_t i = 0; i < tabs.size(); ++i) {
    GameObject* tab = tabs[i].get();
    Place(tab, kTop, kTop, {0, -static_cast<float>(i) * step - 2}, {kMenuWidth - 22, step - 4});
    if (auto* face = tab->GetComponent<engine::ui::Image>()) face->color = Color{1, 1, 1, 0.04f};
    if (GameObject* selected = tab->FindChild("Selected")) {
      Fill(selected);
      if (auto* plate = selected->GetComponent<engine::ui::Image>()) {
        plate->color = kPanelEdge;
        plate->raycastTarget = false;
      }
    }
    if (GameObject* marker = tab->FindChild("Marker")) {
      Place(marker, kLeft, kLeft, {6, 0}, {8, step - 18});
      if (auto* bar = marker->GetComponent<engine::ui::Image>()) bar->raycastTarget = false;
    }
    if (GameObject* label = tab->FindChild("Label")) {
      Place(label, kLeft, kLeft, {30, 0}, {kMenuWidth - 60, step - 4});
      Style(label, 34, kText, TextAnchor::kMiddleLeft, true);
      if (auto* text = label->GetComponent<engine::ui::Text>()) text->raycastTarget = false;
    }
  }
}

void LayOutCustomerService(Engine& engine, const std::string& panel) {
  // Where the strip and the preview were: the tab has no games.
  Place(Find(engine, panel + "/CustomerService"), kTop, {0.5f, 0}, {kStripOffset.x, 4},
        {1920 - kMenuWidth, 1080 - kBandHeight - kTopBarHeight - 10});
  for (const char* name : {"/CustomerService0", "/CustomerService1"}) {
    GameObject* card = Find(engine, panel + name);
    Fill(card);
    Face(card, kPanel);
    if (card == nullptr) continue;
    Place(Label(engine, card, "Heading", "联系客服", 72, kText, TextAnchor::kMiddleCenter, true), kTop, kTop,
          {0, -80}, {1400, 100});
    Place(Label(engine, card, "Lead", "游戏中遇到问题，或对支付、计时有疑问，请联系我们", 40, kSoftText,
                TextAnchor::kMiddleCenter),
          kTop, kTop, {0, -190}, {1400, 60});
    Place(Label(engine, card, "PhoneTitle", "客服电话", 40, kSoftText, TextAnchor::kMiddleCenter), kCenter, kCenter,
          {0, 30}, {1000, 60});
    Place(card->FindChild("Phone"), kCenter, kCenter, {0, -60}, {1200, 110});
    Style(card->FindChild("Phone"), 88, kAccent, TextAnchor::kMiddleCenter, true);
    Place(Label(engine, card, "Hint", "按 ↑ / ↓ 键回到游戏分类", 36, kSoftText, TextAnchor::kMiddleCenter), kBottom,
          kBottom, {0, 50}, {1200, 56});
  }
}

void LayOutExitDialog(Engine& engine, const std::string& panel) {
  GameObject* dialog = Find(engine, panel + "/ExitDialog");
  if (dialog == nullptr) return;
  // Over the preview and everything else but the pay pop-up.
  OwnScreen(engine, dialog, "ExitDialogScreen", 28);
  Fill(dialog);
  Face(dialog, kDeepShade);
  GameObject* card = Card(engine, dialog, {1120, 600});
  Place(Label(engine, card, "Question", "结束本次游戏？", 68, kText, TextAnchor::kMiddleCenter, true), kTop, kTop,
        {0, -60}, {1000, 96});
  Place(Label(engine, card, "Detail", "结束后将停止计时，本次剩余时间不再保留", 40, kSoftText,
              TextAnchor::kMiddleCenter),
        kTop, kTop, {0, -170}, {1040, 60});
  for (const char* name : {"ConfirmButton", "CancelButton"}) {
    if (GameObject* button = dialog->FindChild(name)) button->SetParent(card);
  }
  ButtonFace(Find(engine, "ExitDialogScreen/ConfirmButton"), kBottom, {-250, 150}, {440, 110}, kAccent, kGround);
  ButtonFace(Find(engine, "ExitDialogScreen/CancelButton"), kBottom, {250, 150}, {440, 110}, kPanelEdge, kText);
  Place(Label(engine, card, "Keys", "手柄或键盘：Y 确认，X 取消　遥控器：长按 OK 确认，长按返回键取消", 30,
              kSoftText, TextAnchor::kMiddleCenter),
        kBottom, kBottom, {0, 50}, {1080, 50});
}

void LayOutPayPopup(Engine& engine) {
  // A shade over the screen and a card on it, shown only while the pop-up is open. Each way
  // of paying holds its own code; the merchant's way decides which one shows.
  Screen(Find(engine, "QR2"), 30);
  GameObject* popup = Find(engine, "QR2/QRObject");
  Fill(popup);
  Face(popup, kDeepShade);
  if (popup == nullptr) return;
  GameObject* card = Card(engine, popup, {1040, 900});
  Place(Label(engine, card, "Heading", "请先扫码支付", 68, kText, TextAnchor::kMiddleCenter, true), kTop, kTop,
        {0, -40}, {1000, 96});
  Place(Label(engine, card, "Lead", "支付成功后即可开始游戏", 40, kSoftText, TextAnchor::kMiddleCenter), kTop, kTop,
        {0, -136}, {1000, 60});
  const struct {
    const char* way;
    const char* code;
    const char* title;
    const char* detail;
  } ways[] = {{"QR2/LocalPay", "QR2/raw_image_qr_code", "微信扫码支付", "打开微信扫一扫，选择时长并支付"},
              {"QR2/OtherPay", "QR2/raw_image_qr_code2", "请到前台付款", "也可以打开微信扫一扫，扫码支付"}};
  for (const auto& way : ways) {
    GameObject* holder = Find(engine, way.way);
    GameObject* code = Find(engine, way.code);
    if (holder == nullptr) continue;
    holder->SetParent(card);
    Place(holder, kCenter, kCenter, {0, -60}, {1000, 600});
    if (code != nullptr) code->SetParent(holder);
    Code(code, kTop, {0, -200}, 380);
    CodeCaption(engine, code, way.title, way.detail, 52);
  }
  Place(Label(engine, card, "Footer", "30 秒后自动关闭，按方向键返回", 32, kSoftText, TextAnchor::kMiddleCenter),
        kBottom, kBottom, {0, 30}, {1000, 50});
}

void LayOutHelp(Engine& engine, const std::string& scene) {
  GameObject* help = Find(engine, "Canvas/HelpImage");
  if (help == nullptr) return;
  OwnScreen(engine, help, "HelpScreen", 27);
  Fill(help);
  Face(help, kDeepShade);
  Place(Label(engine, help, "Heading", "操作说明", 60, kText, TextAnchor::kMiddleCenter, true), kTop, kTop,
        {0, -30}, {1200, 90});
  GameObject* picture = help->FindChild("Picture");
  Place(picture, kCenter, kCenter, {0, 0}, {1280, 720});
  PictureHolder(picture);
  // Only the paid scene answers Y here; the picture closes by itself everywhere.
  const char* footer = scene == "Game" ? "按 Y 键关闭，8 秒后自动关闭" : "8 秒后自动关闭";
  Place(Label(engine, help, "Footer", footer, 36, kSoftText, TextAnchor::kMiddleCenter), kBottom, kBottom, {0, 40},
        {1200, 56});
}

void LayOutQuitPanel(Engine& engine) {
  // Set-top boxes: Back in "browse" asks whether to leave for the box's own menu.
  GameObject* panel = Find(engine, "appQuit");
  if (panel == nullptr) return;
  Screen(panel, 40);
  Face(panel, kDeepShade);
  GameObject* card = Card(engine, panel, {1000, 520});
  for (const char* name : {"Question", "Detail", "ConfirmKey", "CancelKey", "RemoteKeys"}) {
    if (GameObject* part = panel->FindChild(name)) part->SetParent(card);
  }
  Place(Find(engine, "appQuit/Question"), kTop, kTop, {0, -56}, {900, 96});
  Style(Find(engine, "appQuit/Question"), 68, kText, TextAnchor::kMiddleCenter, true);
  Place(Find(engine, "appQuit/Detail"), kTop, kTop, {0, -160}, {900, 60});
  Style(Find(engine, "appQuit/Detail"), 40, kSoftText, TextAnchor::kMiddleCenter);
  KeyCap(engine, card, Find(engine, "appQuit/ConfirmKey"), {-200, 120}, {340, 100}, kAccent, kGround);
  KeyCap(engine, card, Find(engine, "appQuit/CancelKey"), {200, 120}, {340, 100}, kPanelEdge, kText);
  Place(Find(engine, "appQuit/RemoteKeys"), kBottom, kBottom, {0, 36}, {940, 50});
  Style(Find(engine, "appQuit/RemoteKeys"), 30, kSoftText, TextAnchor::kMiddleCenter);
}

void LayOutDemo(Engine& engine) {
  // The recycling-list demo: the list stands on a white card, so that the selected cell's
  // half-transparent blue reads light and its blue bold text stays legible.
  GameObject* canvas = Find(engine, "Canvas");
  Screen(canvas, 0, &kGround);
  Place(Label(engine, canvas, "Heading", "循环列表示例", 60, kText, TextAnchor::kMiddleCenter, true), kTop, kTop,
        {0, -120}, {1400, 90});
  Place(Label(engine, canvas, "Detail", "20 位联系人，只用几个单元格轮流显示", 40, kSoftText,
              TextAnchor::kMiddleCenter),
        kTop, kTop, {0, -220}, {1400, 60});
  GameObject* view = Find(engine, "Canvas/Pellucor");
  if (view != nullptr) {
    GameObject* card = Plate(engine, canvas, "ListCard", kPaper);
    RectTransform* list = RectOf(view);
    Place(card, kCenter, kCenter, {0, 0}, list->sizeDelta + glm::vec2(40, 40));
    // The card goes under the list: it is drawn first.
    card->SetSiblingIndex(view->SiblingIndex());
  }
  Place(Label(engine, canvas, "Footer", "点击一位联系人：选中并移到列表中间；滚轮或拖动滚动列表", 36, kSoftText,
              TextAnchor::kMiddleCenter),
        kBottom, kBottom, {0, 200}, {1600, 56});
}

void LayOutCarousel(Engine& engine, const std::string& scene) {
  GameObject* canvas = Find(engine, "Canvas");
  Screen(canvas, 0, &kGround);
  Fill(Find(engine, "Canvas/ImagesPresentationDownsideCanvas"));
  if (GameObject* background = Find(engine, "Canvas/Background")) Fill(background);
  if (canvas == nullptr) return;

  // The top bar: what this screen is, then search, ordering and grouping.
  if (GameObject* bar = Plate(engine, canvas, "TopBar", kPanel)) {
    bar->SetSiblingIndex(1);  // over the background, under the carousel's controls
    Place(bar, kTop, kTop, {0, 0}, {1920, kTopBarHeight});
    Place(Label(engine, bar, "Title", scene == "Game" ? "游戏中心" : "游戏大厅", 44, kText, TextAnchor::kMiddleLeft,
                true),
          kLeft, kLeft, {40, 0}, {240, 80});
  }
  GameObject* search = Find(engine, "Canvas/SearchInputField");
  Place(search, kTopLeft, kTopLeft, {kMenuWidth, -16}, {440, 64});
  Face(search, kPanelEdge);
  for (const char* part : {"Canvas/SearchInputField/Text", "Canvas/SearchInputField/Placeholder"}) {
    Place(Find(engine, part), kLeft, kLeft, {16, 0}, {408, 56});
    Style(Find(engine, part), 32, kText, TextAnchor::kMiddleLeft);
  }
  Style(Find(engine, "Canvas/SearchInputField/Placeholder"), 32, kSoftText, TextAnchor::kMiddleLeft);
  Place(Find(engine, "Canvas/SearchInputField/Caret"), kLeft, kLeft, {16, 0}, {3, 44});
  const struct {
    const char* path;
    float x;
  } menus[] = {{"Canvas/OrderByDropDown", kMenuWidth + 470}, {"Canvas/GroupByDropDown", kMenuWidth + 800}};
  for (const auto& dropdown : menus) {
    GameObject* object = Find(engine, dropdown.path);
    Place(object, kTopLeft, kTopLeft, {dropdown.x, -16}, {300, 64});
    Face(object, kPanelEdge);
    if (object == nullptr) continue;
    Place(object->FindChild("Label"), kLeft, kLeft, {16, 0}, {240, 56});
    Style(object->FindChild("Label"), 32, kText, TextAnchor::kMiddleLeft);
    Place(Label(engine, object, "Arrow", "▼", 24, kSoftText, TextAnchor::kMiddleRight), kRight, kRight, {-14, 0},
          {40, 56});
  }
  Place(Find(engine, "Canvas/SearchNumResults"), kTopLeft, kTopLeft, {kMenuWidth + 1130, -16}, {300, 64});
  Style(Find(engine, "Canvas/SearchNumResults"), 30, kSoftText, TextAnchor::kMiddleLeft);

  // The selected game: its name large above the strip, the keys that work it under the name.
  Place(Find(engine, "Canvas/ElementVersion"), kTopLeft, kTopLeft, {kMenuWidth + 40, -130}, {880, 84});
  Style(Find(engine, "Canvas/ElementVersion"), 60, kText, TextAnchor::kMiddleLeft, true);
  Place(Find(engine, "Canvas/ElementTitle"), kTopLeft, kTopLeft, {kMenuWidth + 40, -218}, {880, 50});
  Style(Find(engine, "Canvas/ElementTitle"), 34, kSoftText, TextAnchor::kMiddleLeft);
  if (GameObject* images = Find(engine, "Canvas/PanelImages")) {
    Place(Label(engine, images, "Keys", "←/→ 选择游戏　↑/↓ 切换分类　手柄 A 键 开始游戏", 32, kSoftText,
                TextAnchor::kMiddleLeft),
          kTopLeft, kTopLeft, {kMenuWidth + 40, -300}, {900, 50});
  }
  Place(Find(engine, "Canvas/Scroll View"), kCenter, kCenter, kStripOffset, {1920 - kMenuWidth, 400});
  Place(Find(engine, "Canvas/Center"), kCenter, kCenter, kStripOffset, {240, 135});
  Place(Find(engine, "Canvas/GroupsList"), kCenter, kCenter, kStripOffset, {0, 135});

  // The preview above the strip on the right, in a frame, under the session panel's cards.
  GameObject* preview = Find(engine, "Canvas/GameVideo");
  const std::string panel = std::string("Canvas/") + engine::HostBridge::kCallbackObjectName;
  if (preview != nullptr) {
    if (GameObject* holder = Find(engine, panel)) preview->SetSiblingIndex(holder->SiblingIndex());
    GameObject* frame = Plate(engine, canvas, "PreviewFrame", kPanelEdge);
    frame->SetSiblingIndex(preview->SiblingIndex());
    Place(frame, {1, 1}, {1, 1}, {-34, -106}, {652, 372});
    Place(preview, {1, 1}, {1, 1}, {-40, -112}, {640, 360});
    if (auto* player = preview->GetComponent<engine::VideoPlayer>()) {
      if (preview->GetComponent<engine::ui::Graphic>() == nullptr) {
        auto* surface = preview->AddComponent<engine::ui::RawImage>();
        surface->texture = player->TargetTexture();
      }
    }
  }

  // The session panel is a band along the bottom: head picture, name, remaining time and
  // service line on the left, the device number and the queue code on the right.
  Place(Find(engine, panel), kBottom, kBottom, {0, 0}, {1920, kBandHeight});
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
    // Browsing: nobody has paid yet, so the band says how a game begins.
    if (scene == "browse") {
      Place(Label(engine, holder, "BrowseHint", "选好游戏后扫码支付，即可开始计时游戏", 40, kText,
                  TextAnchor::kMiddleLeft, true),
            kTopLeft, kTopLeft, {250, -40}, {1000, 64});
    }
  }
  Place(Find(engine, panel + "/UserText"), kBottomLeft, kBottomLeft, {250, 22}, {760, 44});
  Style(Find(engine, panel + "/UserText"), 32, kSoftText, TextAnchor::kMiddleLeft);
  Place(Find(engine, panel + "/UserInfo"), kCenter, kCenter, {200, 0}, {400, 200});
  LayOutCategoryMenu(engine, panel);
  LayOutCustomerService(engine, panel);
  LayOutExitDialog(engine, panel);

  LayOutHelp(engine, scene);
  LayOutPayPopup(engine);
  GameObject* queue_pay = Find(engine, "PaiduiQR");
  Screen(queue_pay, 25);
  Code(Find(engine, "PaiduiQR/raw_image_qr_code"), kBottomRight, {-140, 120}, 220);
  Code(Find(engine, "PaiduiQR/raw_image_qr_code2"), kBottomRight, {-140, 120}, 220);
  Place(Label(engine, queue_pay, "Caption", "下一位玩家\n扫码排队", 32, kSoftText, TextAnchor::kMiddleRight),
        kBottomRight, {1, 0}, {-270, 140}, {300, 90});
  LayOutQueuePanel(engine);
  // The bottom corners are the session band's: the privacy line goes up into the top bar, the
  // number into the band beside the queue code.
  Place(Find(engine, "OpenIE/myIE"), {1, 1}, {1, 1}, {-40, -23}, {300, 50});
  Style(Find(engine, "OpenIE/myIE"), 32, kSoftText, TextAnchor::kMiddleRight);
  Place(Find(engine, "OpenIE/deviceid"), kBottomRight, {1, 0}, {-290, 22}, {700, 44});
  Style(Find(engine, "OpenIE/deviceid"), 32, kSoftText, TextAnchor::kMiddleRight);
  LayOutQuitPanel(engine);
}

void LayOutLauncher(Engine& engine) {
  GameObject* root = Find(engine, "JoyUIBoxstickInput");
  Screen(root, 0, &kGround);
  Place(Label(engine, root, "Heading", "请选择应用：方向键移动，OK 键进入", 44, kSoftText, TextAnchor::kMiddleCenter),
        kTop, kTop, {0, -90}, {1600, 70});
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
  // The first-run tip: its picture over the menu, the seconds left large on a plate in its
  // corner.
  GameObject* tip_picture = Find(engine, "JoyUIBoxstickInput/uitips");
  Place(tip_picture, kCenter, kCenter, {0, 0}, {1280, 720});
  PictureHolder(tip_picture);
  if (GameObject* plate = Plate(engine, tip_picture, "CountPlate", kPlate)) {
    plate->SetSiblingIndex(0);
    Place(plate, {1, 0}, {1, 0}, {-16, 16}, {520, 130});
    Place(Label(engine, plate, "Hint", "按 OK 键关闭提示", 36, kText, TextAnchor::kMiddleLeft), kLeft, kLeft,
          {24, 0}, {320, 110});
  }
  Place(Find(engine, "JoyUIBoxstickInput/tip0Text"), {1, 0}, {1, 0}, {-40, 20}, {160, 120});
  Style(Find(engine, "JoyUIBoxstickInput/tip0Text"), 96, kAccent, TextAnchor::kMiddleRight, true);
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
    LayOutCarousel(engine, scene);
  } else if (scene == kDemoScene) {
    LayOutDemo(engine);
  }
}

}  // namespace scenes
