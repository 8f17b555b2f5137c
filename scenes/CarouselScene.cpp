// The carousel scenes: "browse" without a paid session and "Game" during one, and the
// templates of the carousel (tile, group button, return button).
#include <utility>

#include "carousel/FadeCanvas.h"
#include "carousel/MyCustomData.h"
#include "carousel/MyCustomElementUI.h"
#include "carousel/ShowUIWhenIsVisible.h"
#include "carousel/Vantrelle_Group.h"
#include "carousel/Vantrelle_PointerHelper.h"
#include "carousel/Vantrelle_Scroll.h"
#include "engine/media/animation.h"
#include "engine/ui/camera.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_canvas.h"
#include "engine/ui/ui_canvas_group.h"
#include "engine/ui/ui_dropdown.h"
#include "engine/ui/ui_input_field.h"
#include "engine/ui/ui_layout.h"
#include "kiosk/GameVideo.h"
#include "kiosk/OpenIE.h"
#include "kiosk/PaiduiQR.h"
#include "kiosk/QR2.h"
#include "kiosk/ShowUserInfo.h"
#include "kiosk/countdown.h"
#include "engine/media/audio.h"
#include "engine/media/video_player.h"
#include "engine/platform/host_activity.h"
#include "engine/ui/ui_image.h"
#include "engine/ui/ui_text.h"
#include "carousel/Vantrelle_Scroll.h"
#include "relays/ChangeMode.h"
#include "relays/JoystickInput.h"
#include "relays/KeyboardInput.h"
#include "scenes/CustomerServiceCard.h"
#include "scenes/SceneBuilders.h"

namespace scenes {

using engine::Engine;
using engine::GameObject;
using engine::RectTransform;

namespace {

// Builds the object trees of the carousel scenes in code and wires their components together with
// plain pointers. Templates are registered under keys, and AddCarousel gives the carousel those
// keys instead of finished objects. BuildCarousel makes the canvas and camera first, then the
// carousel, the user panel, the preview and payment screens, and the input relays last, because
// the gamepad relay needs the finished carousel and panel. At run time, widget events come back
// through listeners that hold weak references and call the handler on the carousel, group or tile.
constexpr glm::vec2 kScreen{1920, 1080};

// Leaves anchors and pivot at the component's defaults, so the size is absolute and the position
// is an offset within the parent. It adds the RectTransform itself, so call it on an object that
// has none yet.
RectTransform* AddRect(GameObject& object, glm::vec2 size, glm::vec2 position = {0, 0}) {
  auto* rect = object.AddComponent<RectTransform>();
  rect->sizeDelta = size;
  rect->anchoredPosition = position;
  return rect;
}

// Stretched over the parent.
RectTransform* AddFullRect(GameObject& object) {
  auto* rect = object.AddComponent<RectTransform>();
  rect->anchorMin = {0, 0};
  rect->anchorMax = {1, 1};
  // With the anchors on the parent's corners, sizeDelta is the difference from the parent's size;
  // zero keeps the rectangle equal to the parent when the parent is resized.
  rect->sizeDelta = {0, 0};
  return rect;
}

// The new text starts without content: the caller either fills it or hands the returned pointer to
// the component that will.
engine::ui::Text* AddText(Engine& engine, GameObject* parent, const char* name, glm::vec2 size,
                          glm::vec2 position, int font_size) {
  GameObject* object = engine.CreateObject(name, parent);
  AddRect(*object, size, position);
  auto* text = object->AddComponent<engine::ui::Text>();
  text->fontSize = font_size;
  return text;
}

// A button of a dialog: a face and its label; a click calls `answer`.
template <typename Answer>
void AddDialogButton(Engine& engine, GameObject* dialog, const char* name, const char* label, Answer answer) {
  GameObject* object = engine.CreateObject(name, dialog);
  object->AddComponent<engine::ui::Image>();
  object->AddComponent<engine::ui::Button>()->onClick.AddListener(std::move(answer));
  engine.CreateObject("Label", object)->AddComponent<engine::ui::Text>()->text = label;
}

// A button of the group list: a title over a count label.
void BuildGroupButton(GameObject& root, bool return_button) {
  Engine& engine = root.GetEngine();
  AddRect(root, {240, 135});
  root.AddComponent<engine::ui::LayoutElement>();
  root.AddComponent<engine::ui::Image>()->color = engine::Color{0.15f, 0.2f, 0.3f, 1};
  auto* button = root.AddComponent<engine::ui::Button>();
  auto* group = root.AddComponent<kiosk::Vantrelle_Group>();
  group->returnButton = return_button;
  group->button = button;
  group->groupTitle = AddText(engine, &root, "Title", {220, 60}, {0, 20}, 40);
  group->groupTitle->alignment = engine::ui::TextAnchor::kMiddleCenter;
  group->groupElementsCount = AddText(engine, &root, "Count", {220, 40}, {0, -38}, 26);
  group->groupElementsCount->alignment = engine::ui::TextAnchor::kMiddleCenter;
  if (return_button) group->SetGroupName("返回");
  const engine::WeakRef<kiosk::Vantrelle_Group> ref = group->GetWeakRef<kiosk::Vantrelle_Group>();
  button->onClick.AddListener([ref] {
    if (kiosk::Vantrelle_Group* g = ref.Get()) g->OpenGroup_Click();
  });
}

}  // namespace

void RegisterCarouselTemplates(Engine& engine) {
  engine::Resources& res = engine.resources();
  res.Add<engine::Template>(kTileTemplate, std::make_shared<engine::Template>([](GameObject& root) {
    Engine& engine = root.GetEngine();
    auto* rect = AddRect(root, {240, 135});
    root.AddComponent<engine::ui::LayoutElement>();
    auto* button = root.AddComponent<engine::ui::Button>();
    auto* data = root.AddComponent<kiosk::MyCustomData>();
    auto* tile = root.AddComponent<kiosk::MyCustomElementUI>();
    tile->button = button;
    tile->myCustomData = data;
    // What is hidden while the tile is off screen.
    GameObject* content = engine.CreateObject("Content", &root);
    AddFullRect(*content);
    GameObject* icon = engine.CreateObject("Icon", content);
    AddFullRect(*icon);
    tile->image = icon->AddComponent<engine::ui::Image>();
    // The caption sits on a dark plate along the picture's lower edge; the game's name runs
    // under the tile, wider than it, so that a name of a dozen characters still fits.
    GameObject* plate = engine.CreateObject("TitlePlate", content);
    AddRect(*plate, {240, 40}, {0, -47.5f});
    auto* plate_face = plate->AddComponent<engine::ui::Image>();
    plate_face->color = engine::Color{0, 0, 0, 0.7f};
    plate_face->raycastTarget = false;
    tile->title = AddText(engine, plate, "Title", {232, 40}, {0, 0}, 26);
    tile->title->alignment = engine::ui::TextAnchor::kMiddleCenter;
    tile->title->horizontalOverflow = engine::ui::HorizontalWrapMode::kOverflow;
    tile->title->raycastTarget = false;
    tile->version = AddText(engine, content, "Version", {330, 84}, {0, -118}, 32);
    tile->version->alignment = engine::ui::TextAnchor::kUpperCenter;
    tile->version->fontStyle = engine::ui::FontStyle::kBold;
    tile->version->raycastTarget = false;
    tile->Line = engine.CreateObject("Line", &root);
    AddRect(*tile->Line, {240, 6}, {0, -72});
    tile->Line->AddComponent<engine::ui::Image>();
    tile->Line->SetActive(false);
    auto* visibility = root.AddComponent<kiosk::ShowUIWhenIsVisible>();
    visibility->content = content;
    visibility->rectTransform = rect;
    root.AddComponent<kiosk::Vantrelle_PointerHelper>()->songData = tile;
    const engine::WeakRef<kiosk::MyCustomElementUI> ref = tile->GetWeakRef<kiosk::MyCustomElementUI>();
    button->onClick.AddListener([ref] {
      if (kiosk::MyCustomElementUI* t = ref.Get()) t->SelectThis_Click();
    });
  }));
  res.Add<engine::Template>(kGroupTemplate, std::make_shared<engine::Template>(
                                                [](GameObject& root) { BuildGroupButton(root, false); }));
  res.Add<engine::Template>(kReturnTemplate, std::make_shared<engine::Template>(
                                                 [](GameObject& root) { BuildGroupButton(root, true); }));
}

kiosk::Vantrelle_Scroll* AddCarousel(Engine& engine, GameObject* canvas) {
  GameObject* holder = engine.CreateObject("Vantrelle_Scroll", canvas);
  AddFullRect(*holder);
  auto* carousel = holder->AddComponent<kiosk::Vantrelle_Scroll>();
  carousel->imageElementUI = kTileTemplate;
  carousel->btnGroup = kGroupTemplate;
  carousel->btnReturn = kReturnTemplate;
  carousel->audioSource = holder->AddComponent<engine::AudioSource>();
  carousel->audioClipStart = engine.resources().Load<engine::AudioClip>("start");
  carousel->animButton = holder->AddComponent<engine::Animation>();

  // Tiles panel: a strip in a horizontal scroll view, the centre marker and the info texts.
  GameObject* images = engine.CreateObject("PanelImages", holder);
  carousel->panelImages = AddFullRect(*images);
  auto* images_group = images->AddComponent<engine::ui::CanvasGroup>();
  GameObject* view = engine.CreateObject("Scroll View", images);
  AddRect(*view, {kScreen.x, 400}, {0, -80});
  auto* scroll = view->AddComponent<engine::ui::ScrollRect>();
  scroll->vertical = false;
  scroll->scrollSensitivity = 40;
  GameObject* viewport = engine.CreateObject("Viewport", view);
  carousel->viewport = AddFullRect(*viewport);
  GameObject* strip = engine.CreateObject("Content", viewport);
  // Pivot in the middle and the row centred on it: anchored x = step * (middle - position)
  // puts that tile on the centre marker.
  carousel->parentImagesList = AddRect(*strip, {0, 135});
  auto* row = strip->AddComponent<engine::ui::HorizontalLayoutGroup>();
  row->childAlignment = engine::ui::TextAnchor::kMiddleCenter;
  row->childControlWidth = true;
  row->childControlHeight = true;
  scroll->content = carousel->parentImagesList;
  scroll->viewport = carousel->viewport;
  carousel->scrollRect = scroll;
  GameObject* center = engine.CreateObject("Center", images);
  carousel->center = AddRect(*center, {240, 135}, {0, -80});
  auto* marker = center->AddComponent<engine::ui::Image>();
  marker->color = engine::Color{1, 1, 1, 0.25f};
  marker->raycastTarget = false;
  marker->SetEnabled(false);
  carousel->elementTitle = AddText(engine, images, "ElementTitle", {1200, 60}, {0, 260}, 40);
  carousel->elementVersion = AddText(engine, images, "ElementVersion", {1200, 40}, {0, 200}, 28);

  // Group panel, hidden until a grouping is chosen.
  GameObject* groups_panel = engine.CreateObject("PanelGroups", holder);
  carousel->panelGroups = AddFullRect(*groups_panel);
  auto* groups_group = groups_panel->AddComponent<engine::ui::CanvasGroup>();
  GameObject* groups_list = engine.CreateObject("GroupsList", groups_panel);
  carousel->parentGroupsList = AddRect(*groups_list, {0, 135}, {0, -80});
  auto* groups_row = groups_list->AddComponent<engine::ui::HorizontalLayoutGroup>();
  groups_row->childAlignment = engine::ui::TextAnchor::kMiddleCenter;
  groups_panel->SetActive(false);

  // The faders sit on objects that stay active.
  carousel->imagesFadeCanvas = engine.CreateObject("ImagesFader", holder)->AddComponent<kiosk::FadeCanvas>();
  carousel->imagesFadeCanvas->canvasGroup = images_group;
  carousel->groupsFadeCanvas = engine.CreateObject("GroupsFader", holder)->AddComponent<kiosk::FadeCanvas>();
  carousel->groupsFadeCanvas->canvasGroup = groups_group;

  // Search, ordering and grouping controls.
  GameObject* search = engine.CreateObject("SearchInputField", holder);
  AddRect(*search, {400, 50}, {-700, 480});
  carousel->searchInputField = search->AddComponent<engine::ui::InputField>();
  carousel->searchInputField->textComponent = AddText(engine, search, "Text", {380, 40}, {0, 0}, 24);
  carousel->searchInputField->placeholder = AddText(engine, search, "Placeholder", {380, 40}, {0, 0}, 24);
  carousel->searchInputField->placeholder->text = "搜索游戏";
  GameObject* caret = engine.CreateObject("Caret", search);
  carousel->searchInputField->caretRectTrans = AddRect(*caret, {2, 36});
  carousel->searchNumResults = AddText(engine, holder, "SearchNumResults", {300, 40}, {-700, 430}, 20);
  GameObject* order = engine.CreateObject("OrderByDropDown", holder);
  AddRect(*order, {240, 50}, {-400, 480});
  carousel->OrderByDropDown = order->AddComponent<engine::ui::Dropdown>();
  // The first key is empty for a game never launched here, so its order is the catalogue's.
  carousel->OrderByDropDown->options = {{"默认排序"}, {"按名称排序"}};
  carousel->OrderByDropDown->captionText = AddText(engine, order, "Label", {220, 40}, {0, 0}, 24);
  carousel->OrderByDropDown->RefreshShownValue();
  GameObject* group_by = engine.CreateObject("GroupByDropDown", holder);
  AddRect(*group_by, {240, 50}, {-140, 480});
  carousel->GroupByDropDown = group_by->AddComponent<engine::ui::Dropdown>();
  carousel->GroupByDropDown->options = {{"不分组"}, {"按标题分组"}, {"按名称首字母"}};
  carousel->GroupByDropDown->captionText = AddText(engine, group_by, "Label", {220, 40}, {0, 0}, 24);
  carousel->GroupByDropDown->RefreshShownValue();

  const engine::WeakRef<kiosk::Vantrelle_Scroll> ref = carousel->GetWeakRef<kiosk::Vantrelle_Scroll>();
  scroll->onBeginDrag.AddListener([ref](const engine::ui::PointerEventData&) {
    if (auto* c = ref.Get()) c->StartDrag();
  });
  scroll->onEndDrag.AddListener([ref](const engine::ui::PointerEventData&) {
    if (auto* c = ref.Get()) c->EndDrag();
  });
  scroll->onScroll.AddListener([ref](const engine::ui::PointerEventData&) {
    if (auto* c = ref.Get()) c->OnScroll();
  });
  carousel->searchInputField->onValueChanged.AddListener([ref](const std::string&) {
    if (auto* c = ref.Get()) c->SearchElements_Click();
  });
  carousel->OrderByDropDown->onValueChanged.AddListener([ref](int) {
    if (auto* c = ref.Get()) c->OrderBy_Click();
  });
  carousel->GroupByDropDown->onValueChanged.AddListener([ref](int) {
    if (auto* c = ref.Get()) c->GroupBy_Click();
  });
  return carousel;
}

// Takes a canvas that already exists. The camera becomes a root object of its own, not a child of
// the canvas it renders.
void AddMainCamera(Engine& engine, GameObject* canvas) {
  // Orthographic, one world unit a pixel, looking at the canvas centred on the origin.
  GameObject* eye = engine.CreateObject("Main Camera");
  auto* camera = eye->AddComponent<engine::Camera>();
  camera->orthographic = true;
  // The orthographic size is half the visible height: 540 units above and 540 below the centre
  // make 1080 units for 1080 pixels.
  camera->orthographicSize = kScreen.y / 2;
  camera->taggedMain = true;
  engine::GetTransform(*eye).SetPosition({0, 0, -10});
  auto* ui = canvas->AddComponent<engine::ui::Canvas>();
  ui->renderMode = engine::ui::Canvas::RenderMode::kScreenSpaceCamera;
  // In screen space camera mode the canvas is placed and drawn through this camera, so the mode
  // and the reference belong together.
  ui->worldCamera = camera;
}

void BuildCarousel(Engine& engine, bool paid_session) {
  engine::Resources& res = engine.resources();
  GameObject* canvas = engine.CreateObject("Canvas");
  AddRect(*canvas, kScreen);
  AddMainCamera(engine, canvas);
  GameObject* downside = engine.CreateObject("ImagesPresentationDownsideCanvas", canvas);
  AddFullRect(*downside);
  kiosk::Vantrelle_Scroll* carousel = AddCarousel(engine, canvas);

  GameObject* panel_object = engine.CreateObject(engine::HostBridge::kCallbackObjectName, canvas);
  auto* panel = panel_object->AddComponent<kiosk::ShowUserInfo>();
  panel->audioGameOver = {res.Load<engine::AudioClip>("gameover0"),
                          res.Load<engine::AudioClip>("gameover1")};
  panel->ImagesPresentationDownsideCanvas = downside;
  panel->headimgurl =
      engine.CreateObject("headimgurl", panel_object)->AddComponent<engine::ui::Image>();
  panel->nickname = engine.CreateObject("nickname", panel_object)->AddComponent<engine::ui::Text>();
  GameObject* service = engine.CreateObject("CustomerService", panel_object);
  // The panel shows one of them on the customer-service tab; both wait hidden until then.
  for (const char* name : {"CustomerService0", "CustomerService1"}) {
    GameObject* card = engine.CreateObject(name, service);
    card->SetActive(false);
    card->AddComponent<scenes::CustomerServiceCard>()->phone =
        engine.CreateObject("Phone", card)->AddComponent<engine::ui::Text>();
    panel->CustomerService.push_back(card);
  }
  panel->surplusTime =
      engine.CreateObject("surplusTime", panel_object)->AddComponent<engine::ui::Text>();
  panel->ExitDialog = engine.CreateObject("ExitDialog", panel_object);
  panel->ExitDialog->SetActive(false);
  const engine::WeakRef<kiosk::ShowUserInfo> panel_ref = panel->GetWeakRef<kiosk::ShowUserInfo>();
  AddDialogButton(engine, panel->ExitDialog, "ConfirmButton", "Y  确认结束", [panel_ref] {
    if (kiosk::ShowUserInfo* p = panel_ref.Get()) p->OnClickCancellation();
  });
  AddDialogButton(engine, panel->ExitDialog, "CancelButton", "X  继续游戏", [panel_ref] {
    if (kiosk::ShowUserInfo* p = panel_ref.Get()) p->OnClickCancel();
  });
  panel->myObject = {engine.CreateObject("UserInfo", panel_object)};
  panel->audioSource = panel_object->AddComponent<engine::AudioSource>();
  panel->UserText = engine.CreateObject("UserText", panel_object)->AddComponent<engine::ui::Text>();
  AddCategoryMenu(engine, panel_object, panel);

  GameObject* preview_object = engine.CreateObject("GameVideo", canvas);
  auto* player = preview_object->AddComponent<engine::VideoPlayer>();
  preview_object->AddComponent<kiosk::GameVideo>()->_mediaPlayer = player;

  auto* pay = AddPaymentScreen<kiosk::QR2>(engine, "QR2");
  GameObject* pay_object = pay->GetGameObject();
  pay->audioSource = pay_object->AddComponent<engine::AudioSource>();
  pay->audioClipStart = res.Load<engine::AudioClip>("paystart");
  pay->QRObject = engine.CreateObject("QRObject", pay_object);
  pay->QRObject->SetActive(false);
  pay->QRSelectObject = {engine.CreateObject("LocalPay", pay_object),
                         engine.CreateObject("OtherPay", pay_object)};
  if (paid_session) AddPaymentScreen<kiosk::PaiduiQR>(engine, "PaiduiQR");
  AddQueuePanelHolder(engine);

  GameObject* relay_object = engine.CreateObject("InputHandler");
  auto* relay = relay_object->AddComponent<kiosk::JoystickInput>();
  relay->audioSource = relay_object->AddComponent<engine::AudioSource>();
  relay->audioClipStart = res.Load<engine::AudioClip>("start");
  relay->audioClipclose = res.Load<engine::AudioClip>("close");
  relay->audioClipSelect = res.Load<engine::AudioClip>("select");
  relay->showUserInfo = panel;
  relay->vantrelle_Scroll = carousel;
  relay->helpImage = engine.CreateObject("HelpImage", canvas);
  relay->helpImage->SetActive(false);
  // The downloaded picture on a child, so that the help object itself can frame it.
  relay->helpImage->AddComponent<kiosk::countdown>()->showImage =
      engine.CreateObject("Picture", relay->helpImage)->AddComponent<engine::ui::Image>();
  // After the gamepad relay, so that its first frame (help picture, move on from "Main") runs
  // before the switch may disable it.
  relay_object->AddComponent<kiosk::KeyboardInput>();
  relay_object->AddComponent<kiosk::ChangeMode>();
}

}  // namespace scenes
