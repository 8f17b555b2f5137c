#include "carousel/Vantrelle_Scroll.h"

#include <re2/re2.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <filesystem>
#include <fmt/format.h>
#include <fstream>
#include <glm/gtc/quaternion.hpp>
#include <locale>
#include <mutex>
#include <numeric>

#include "carousel/FadeCanvas.h"
#include "carousel/MyCustomData.h"
#include "carousel/MyCustomElementUI.h"
#include "carousel/RendererExtensions.h"
#include "carousel/ShowUIWhenIsVisible.h"
#include "carousel/Vantrelle_Group.h"
#include "carousel/Vantrelle_Utilities.h"
#include "engine/core/utf8.h"
#include "engine/engine.h"
#include "engine/core/log.h"
#include "engine/media/animation.h"
#include "engine/media/audio.h"
#include "engine/ui/camera.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_canvas.h"
#include "engine/ui/ui_dropdown.h"
#include "engine/ui/ui_image.h"
#include "engine/ui/ui_input_field.h"
#include "engine/ui/ui_layout.h"
#include "engine/ui/ui_text.h"
#include "kiosk/GameNetwork.h"
#include "kiosk/GameTypeList.h"
#include "kiosk/GameVideo.h"
#include "kiosk/GetMD5.h"

namespace kiosk {
namespace {

constexpr engine::Color kGrey{0.5f, 0.5f, 0.5f, 1};
constexpr engine::Color kWhite{1, 1, 1, 1};
constexpr float kPi = 3.1415927f;
// Routine names. StopRoutine uses them to end the centring or background change under way before a
// new one takes its place.
constexpr const char* kCentring = "IE_LerpToSelectedButton";
constexpr const char* kBackground = "ChangeBackgroundSprite";
// A search text longer than this is cut: the field is typed by a person, and RE2's memory
// bound keeps even a long pattern cheap.
constexpr size_t kMaxSearchText = 256;

// Does not clamp f, so callers pass a fraction already held within 0 to 1. From alpha 1 to alpha
// 0, f = 0.25 gives 0.75.
engine::Color Lerp(const engine::Color& a, const engine::Color& b, float f) {
  return {a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f,
          a.a + (b.a - a.a) * f};
}

// A fraction of a fade; a fade time of 0 finishes at once.
float Fraction(float t, float time) {
  if (time <= 0) return 1;
  return std::clamp(t / time, 0.0f, 1.0f);
}

float UnscaledDelta(const engine::Engine& engine) {
  return static_cast<float>(engine.Time().unscaled_delta_time);
}

// Null for a null object and for one without a tile component, which lets callers pick the tiles
// out of the strip's mixed children.
MyCustomElementUI* TileOf(engine::GameObject* object) {
  return object != nullptr ? object->GetComponent<MyCustomElementUI>() : nullptr;
}

// The first code point of a UTF-8 text, or a space for an empty or malformed one.
char32_t FirstCharacter(const std::string& text) {
  // Four bytes are the longest UTF-8 sequence, so the first character is complete. A later one may
  // be cut in half, but only the first is read.
  const std::vector<char32_t> first = engine::DecodeUtf8(std::string_view(text).substr(0, 4));
  if (first.empty() || first[0] == engine::kReplacementCharacter) return U' ';
  return first[0];
}

// Upper case for the Latin letters a group can be named after (ASCII and Latin-1).
char32_t ToUpper(char32_t c) {
  // In both ranges the capital lies 32 below: 0xF1 (ñ) becomes 0xD1 (Ñ). 0xF7 is the division sign
  // and has no capital.
  if (c >= U'a' && c <= U'z') return c - 32;
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;
  return c;
}

// Characters of the Unicode number categories (decimal digits, letter numbers, other numbers)
// in the blocks a game name can plausibly begin with.
bool IsNumber(char32_t c) {
  // Takes in more than ASCII digits, so a name that begins with a full-width 1 (0xFF11) also lands
  // in the "0-9" group.
  return (c >= U'0' && c <= U'9') || c == 0xB2 || c == 0xB3 || c == 0xB9 ||
         (c >= 0xBC && c <= 0xBE) || (c >= 0x660 && c <= 0x669) || (c >= 0x2070 && c <= 0x2079) ||
         (c >= 0x2080 && c <= 0x2089) || (c >= 0x2150 && c <= 0x2189) ||
         (c >= 0x2460 && c <= 0x249B) || (c >= 0x2776 && c <= 0x2793) || c == 0x3007 ||
         (c >= 0x3021 && c <= 0x3029) || (c >= 0xFF10 && c <= 0xFF19);
}

// The culture-aware comparison of the ordering: the machine's UTF-8 collation where one is
// installed, byte order otherwise.
const std::collate<char>& Collation() {
  // Made once, on first use. The constructor throws for a locale that is not installed, and the
  // next name is tried. The static keeps the locale alive, which the returned facet reference
  // depends on.
  static const std::locale locale = [] {
    for (const char* name : {"en_US.UTF-8", "C.UTF-8"}) {
      try {
        return std::locale(name);
      } catch (const std::exception&) {
      }
    }
    return std::locale::classic();
  }();
  return std::use_facet<std::collate<char>>(locale);
}

int Compare(const std::string& a, const std::string& b) {
  return Collation().compare(a.data(), a.data() + a.size(), b.data(), b.data() + b.size());
}

// Judges by content, not by extension. The error_code overload keeps a missing file from throwing,
// and gcount limits the check to the bytes really read when the file is shorter than 16.
bool ReadsAsVideo(const std::filesystem::path& file) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(file, error)) return false;
  std::ifstream in(file, std::ios::binary);
  std::uint8_t header[16] = {};
  in.read(reinterpret_cast<char*>(header), sizeof header);
  const auto got = static_cast<size_t>(in.gcount());
  return GameNetwork::IsVideoFile(std::span<const std::uint8_t>(header, got));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Lifecycle

void Vantrelle_Scroll::OnCreate() {
  // Tiles and group buttons reach the carousel through this static handle; a carousel created
  // later takes it over.
  instance = GetWeakRef<Vantrelle_Scroll>();
  RegisterMethod("PlayMp4", [this] { PlayMp4(); });
}

void Vantrelle_Scroll::OnFirstFrame() { StartRoutine(Restart(), "Restart"); }

void Vantrelle_Scroll::OnDestroyed() {}

// For an odd count this is the true middle: 5 gives 3 - 1 = 2. For an even count it is the tile
// just before the middle: 4 gives 2 - 1 = 1, and the centring routine adds half a tile and half a
// gap to make up for it.
int Vantrelle_Scroll::MiddleOf(int count) {
  // Round half away from zero of count * 0.5, less one: -1 for none, 0 for 1 and 2, ...
  return static_cast<int>(std::lround(count * 0.5)) - 1;
}

float Vantrelle_Scroll::StripX() const {
  return parentImagesList != nullptr ? parentImagesList->anchoredPosition.x : 0.0f;
}

void Vantrelle_Scroll::SetStripX(float x) {
  if (parentImagesList != nullptr) parentImagesList->anchoredPosition.x = x;
}

MyCustomElementUI* Vantrelle_Scroll::SelectedTile() const { return TileOf(SelectedButton()); }

engine::GameObject* Vantrelle_Scroll::SelectedButton() const {
  // An id outside the list, such as the -1 that ClearButtons leaves, gives null, and SelectedTile
  // then gives null as well.
  if (selectedElementID < 0 || static_cast<size_t>(selectedElementID) >= buttons.size()) {
    return nullptr;
  }
  return buttons[static_cast<size_t>(selectedElementID)];
}

Vantrelle_Group* Vantrelle_Scroll::ActualDisplayingGroup() const {
  // Null while no group is open or once its button has been destroyed. SearchElements_Click
  // compares this with a tile's actualGroup, where null means ungrouped.
  return static_cast<Vantrelle_Group*>(actualDisplayingGroup.Get());
}

void Vantrelle_Scroll::RestartCentring() {
  // Without the stop, two centring routines would both write the strip's x in every frame.
  StopRoutine(kCentring);
  StartRoutine(IE_LerpToSelectedButton(), kCentring);
}

// ---------------------------------------------------------------------------------------------
// Build

engine::Routine Vantrelle_Scroll::Restart() {
  // This routine may run on the relay's object: check at each step that we still exist.
  const engine::WeakRef<Vantrelle_Scroll> self = GetWeakRef<Vantrelle_Scroll>();
  // One build at a time: a newer build (a category step while this one waits) supersedes
  // this one, so the strip gets the tiles of the last category asked, once.
  const int build = ++builds_started_;
  if (searchInputField != nullptr && !caret_listener_added_) {
    caret_listener_added_ = true;
    engine::ui::InputField* field = searchInputField;
    searchInputField->onSelect.AddListener([field](const std::string&) {
      if (field->caretRectTrans != nullptr) field->caretRectTrans->anchoredPosition = {0, 0};
    });
  }
  // A new strip starts unfiltered, field and results alike: the gamepad and the remote cannot
  // reach the field, so a search kept from the last strip would hide games nobody can bring back.
  if (searchInputField != nullptr) searchInputField->SetTextWithoutNotify("");
  lastText.clear();
  if (searchNumResults != nullptr) searchNumResults->text = "";
  CreateGroups();
  for (Vantrelle_Group* group : groups) group->GetGameObject()->SetActive(false);
  LeaveGrouping();
  if (parentGroupsList != nullptr) {
    if (auto* row = parentGroupsList->GetComponent<engine::ui::HorizontalLayoutGroup>()) {
      row->spacing = groupsSeparation;
    }
  }
  if (parentImagesList != nullptr) {
    if (auto* row = parentImagesList->GetComponent<engine::ui::HorizontalLayoutGroup>()) {
      row->spacing = imagesSeparation;
    }
  }
  if (viewport != nullptr) {
    viewport->localRotation = vertical ? glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 0, 1))
                                       : glm::quat(1, 0, 0, 0);
  }
  if (imagesFadeCanvas != nullptr) imagesFadeCanvas->FadeTime = onPanelChangeFadeTime;
  if (groupsFadeCanvas != nullptr) groupsFadeCanvas->FadeTime = onPanelChangeFadeTime;
  co_await engine::WaitSeconds(0.1);
  if (!self || builds_started_ != build) co_return;

  auto list = GameNetwork::myCustomGameTypeList.find(GameNetwork::isDoules);
  if (list == GameNetwork::myCustomGameTypeList.end() || list->second == nullptr) co_return;
  // A copy: a catalogue published while the tiles are made must not move under us.
  const std::shared_ptr<GameList> games = list->second;
  const unsigned generation = ++build_generation_;
  // Ends the build state however the routine ends (its owner may go between frames), unless
  // a newer build has taken over.
  struct BuildState {
    BuildState(engine::WeakRef<Vantrelle_Scroll> carousel, unsigned build) : self(carousel), generation(build) {}
    ~BuildState() {
      Vantrelle_Scroll* s = self.Get();
      if (s != nullptr && s->build_generation_ == generation) s->EndBuild();
    }
    engine::WeakRef<Vantrelle_Scroll> self;
    unsigned generation;
  };
  const BuildState state(self, generation);
  building_ = true;
  staging_ = games->size() > kTilesPerFrame;
  if (GameNetwork* network = GetEngine().FindComponent<GameNetwork>()) {
    build_network_ = network->GetWeakRef<GameNetwork>();
  } else {
    build_network_ = {};
  }
  // Every tile is made at once when they fit in one frame; a long category a frame's share
  // at a time, the rest of the build waiting for the last tile.
  for (size_t i = 0; i < games->size(); ++i) {
    MakeTile((*games)[i]);
    if (staging_ && (i + 1) % kTilesPerFrame == 0 && i + 1 < games->size()) {
      co_await engine::NextFrame();
      // Cleared or superseded meanwhile: the newer build (or none) is the one that counts.
      if (!self || builds_started_ != build || build_generation_ != generation) co_return;
    }
  }
  const bool staged = staging_;
  EndBuild();
  if (staged && parentImagesList != nullptr) {
    // The hidden tiles were laid out a frame behind: place them all now, so that the refresh
    // at the end of the build finds on screen what will be drawn there.
    if (auto* row = parentImagesList->GetComponent<engine::ui::HorizontalLayoutGroup>()) row->ForceRebuild();
  }
  Initiate();
  UpdateAll();
}

GameNetwork* Vantrelle_Scroll::BuildSessionObject() const { return build_network_.Get(); }

void Vantrelle_Scroll::EndBuild() {
  building_ = staging_ = false;
  build_network_ = {};
}

engine::Routine Vantrelle_Scroll::AddItem(GameTypeList gameTypeList) {
  MakeTile(gameTypeList);
  co_await engine::WaitSeconds(0);
}

void Vantrelle_Scroll::MakeTile(const GameTypeList& gameTypeList) {
  engine::GameObject* strip = parentImagesList != nullptr ? parentImagesList->GetGameObject() : nullptr;
  engine::GameObject* object =
      strip != nullptr && !imageElementUI.empty() ? GetEngine().Instantiate(imageElementUI, strip)
                                                  : nullptr;
  if (object != nullptr) {
    try {
      MyCustomElementUI* tile = ShowLocalImage(object, gameTypeList.smallpic);
      if (tile != nullptr) {
        if (auto* layout = object->GetComponent<engine::ui::LayoutElement>()) {
          layout->preferredHeight = elementsVerticalSize;
          layout->preferredWidth = elementsHorizontalSize;
        }
        if (tile->myCustomData != nullptr) {
          tile->myCustomData->levelData = "";
          tile->myCustomData->versionData = gameTypeList.name;
        }
        tile->showText = std::string(GameNetwork::CheckSplit(gameTypeList.doubles, 1) ? "双人" : "单人") +
                         "-" + gameTypeList.bigpic;
        tile->path = gameTypeList.path;
        tile->index = gameTypeList.index;
        tile->gamevideo = gameTypeList.gamevideo;
        tile->smallgamevideo = gameTypeList.smallgamevideo;
        tile->UpdateTextsData();
        buttons.push_back(object);
      }
    } catch (const std::exception&) {
      // A tile that fails part-way stays as far as it was set up.
    }
  }
}

MyCustomElementUI* Vantrelle_Scroll::ShowLocalImage(engine::GameObject* newButton,
                                                    const std::string& smallpicUrl) {
  MyCustomElementUI* tile = TileOf(newButton);
  if (tile == nullptr) return nullptr;
  tile->Bigimage = nullptr;
  try {
    std::shared_ptr<engine::Sprite> picture;
    {
      std::lock_guard<std::recursive_mutex> lock(GameNetwork::myICONLock);
      auto found = GameNetwork::myICON.find(smallpicUrl);
      if (found != GameNetwork::myICON.end()) picture = found->second;
    }
    if (picture != nullptr) {
      if (tile->image != nullptr) tile->image->sprite = picture;
    } else if (auto* network = building_ ? BuildSessionObject() : GetEngine().FindComponent<GameNetwork>()) {
      network->LoadRemoteImage(smallpicUrl);
    }
  } catch (const std::exception& e) {
    engine::Log::Info(e.what());
  }
  return tile;
}

void Vantrelle_Scroll::Initiate() {
  // Rebuilt from the strip's children, skipping those without a tile or about to be destroyed.
  // `elements` is then filled from this list in the same order, so one index means the same tile
  // in both.
  buttons.clear();
  if (parentImagesList != nullptr) {
    for (const auto& child : parentImagesList->GetGameObject()->Children()) {
      if (child->IsDestroyPending() || TileOf(child.get()) == nullptr) continue;
      buttons.push_back(child.get());
    }
  }
  elements.clear();
  for (engine::GameObject* object : buttons) {
    MyCustomElementUI* tile = TileOf(object);
    if (auto* layout = object->GetComponent<engine::ui::LayoutElement>()) {
      layout->preferredHeight = elementsVerticalSize;
      layout->preferredWidth = elementsHorizontalSize;
    }
    engine::GetTransform(*object).localScale = normalScale;
    if (tile->image != nullptr) tile->image->color = kGrey;
    tile->SetTextsColor(kGrey);
    tile->elementID = static_cast<int>(elements.size());
    elements.push_back(tile);
  }
  // Has to run before a start tile is selected, because centring needs activeButtons, centerButton
  // and each shown tile's elementPos.
  RecalculateActiveButtonsAndSize();
  active = true;
  if (selectRandomAtStart) {
    StartSelectRandom();
  } else if (selectedElementAtStart == nullptr) {
    engine::Log::Warning("Set selectedElementAtStart to choose the tile selected after a build");
  } else {
    StartRoutine(IE_InitializeWithElement());
  }
  if (!startOnGroup) {
    if (imagesFadeCanvas != nullptr) imagesFadeCanvas->FadeIn();
  } else {
    // Set without notifying, so that grouping is not also triggered by the dropdown; the call
    // below does it.
    if (GroupByDropDown != nullptr) GroupByDropDown->SetValueWithoutNotify(groupDropdownStartValue);
    GroupBy_Click();
  }
}

void Vantrelle_Scroll::UpdateAll() {
  // Goes first because it drops tiles awaiting destruction from `buttons`. The ids are then dealt
  // out without gaps: if tile 1 of 0 to 3 is gone, the former 2 and 3 become 1 and 2.
  RecalculateActiveButtonsAndSize();
  elements.clear();
  for (engine::GameObject* object : buttons) {
    MyCustomElementUI* tile = TileOf(object);
    tile->elementID = static_cast<int>(elements.size());
    elements.push_back(tile);
  }
  if (engine::GameObject* selected = SelectedButton()) {
    // A hidden tile has no place among the shown ones to centre on, so the strip goes back to 0
    // instead.
    if (selected->ActiveSelf()) {
      RestartCentring();
    } else {
      SetStripX(0);
    }
  }
  ShowVisibleActiveButtons();
}

void Vantrelle_Scroll::RecalculateActiveButtonsAndSize() {
  // Tiles destroyed elsewhere (a scene unload) leave the lists here.
  std::erase_if(buttons, [](engine::GameObject* b) { return b == nullptr || b->IsDestroyPending(); });
  // A right end button is taken to mean that both ends are filled: 10 tiles then get room for 12
  // steps. A left one alone adds one step.
  const int ends = rightButton ? 2 : leftButton ? 1 : 0;
  if (parentImagesList != nullptr) {
    parentImagesList->SetSize({StripStep() * static_cast<float>(buttons.size() + static_cast<size_t>(ends)),
                               elementsVerticalSize});
  }
  activeButtons = CalculateActiveButtons();
  const int n = static_cast<int>(activeButtons.size());
  centerButton = MiddleOf(n);
  // With an odd count a tile sits in the middle at x = 0; with an even count the middle falls
  // between two tiles, hence the half tile.
  SetStripX(n % 2 == 1 ? 0.0f : elementsHorizontalSize * 0.5f);
}

std::vector<engine::GameObject*> Vantrelle_Scroll::CalculateActiveButtons() {
  std::vector<engine::GameObject*> out;
  if (parentImagesList == nullptr) return out;
  // Child order is strip order, so elementPos counts 0, 1, 2 over the shown tiles only. End
  // buttons are passed over, and a hidden tile keeps whatever position it had before.
  for (const auto& child : parentImagesList->GetGameObject()->Children()) {
    if (!child->ActiveSelf() || child->IsDestroyPending()) continue;
    MyCustomElementUI* tile = TileOf(child.get());
    if (tile == nullptr) continue;
    tile->elementPos = static_cast<int>(out.size());
    out.push_back(child.get());
  }
  return out;
}

void Vantrelle_Scroll::NoteShown(MyCustomElementUI* tile) {
  if (tile != nullptr) shown_.push_back(tile->GetWeakRef<MyCustomElementUI>());
}

bool Vantrelle_Scroll::RefreshTileAt(size_t k, const engine::Camera* camera) {
  if (refreshed_in_[k] == refresh_pass_) return refreshed_visible_[k] != 0;
  refreshed_in_[k] = refresh_pass_;
  refreshed_.push_back(k);
  engine::GameObject* object = activeButtons[k];
  bool visible = false;
  if (auto* visibility = object->GetComponent<ShowUIWhenIsVisible>()) {
    visible = visibility->UpdateNow(camera);
  } else {
    visible = RendererExtensions::IsVisibleFrom(engine::FindRectTransform(*object), camera);
  }
  refreshed_visible_[k] = visible ? 1 : 0;
  return visible;
}

void Vantrelle_Scroll::ShowVisibleActiveButtons() {
  ++visibility_refreshes_;
  // The same result as refreshing every visible tile, for the cost of those on screen: the
  // tiles on screen are one run of the strip, found by a search along it and followed to its
  // first tile off screen at each end; a tile that was shown and is not in that run is
  // refreshed too, so that none keeps its content on after it left the screen.
  const engine::Camera* camera = engine::Camera::Main(GetEngine());
  const size_t n = activeButtons.size();
  ++refresh_pass_;
  if (refreshed_in_.size() < n) {
    refreshed_in_.resize(n, 0);
    refreshed_visible_.resize(n, 0);
  }
  refreshed_.clear();
  if (n > 0) {
    // The tile nearest the middle of the screen along the strip: positions grow along it.
    size_t seed = 0;
    if (camera != nullptr && n > 2) {
      auto on_screen = [&](size_t k) {
        return glm::vec2(camera->WorldToScreenPoint(engine::GetTransform(*activeButtons[k]).Position()));
      };
      const glm::vec2 first = on_screen(0);
      const glm::vec2 along = on_screen(n - 1) - first;
      const glm::vec2 middle(static_cast<float>(engine::ui::Canvas::ScreenWidth()) * 0.5f,
                             static_cast<float>(engine::ui::Canvas::ScreenHeight()) * 0.5f);
      if (glm::dot(along, along) > 1e-6f) {
        size_t lo = 0;
        size_t hi = n;  // the first tile at or past the middle is in [lo, hi]
        while (lo < hi) {
          const size_t mid = lo + (hi - lo) / 2;
          if (glm::dot(on_screen(mid) - middle, along) < 0) {
            lo = mid + 1;
          } else {
            hi = mid;
          }
        }
        seed = lo == n ? n - 1 : lo;
        if (seed > 0 && !RefreshTileAt(seed, camera)) --seed;
      }
    }
    if (RefreshTileAt(seed, camera)) {
      for (size_t k = seed; k > 0 && RefreshTileAt(k - 1, camera); --k) {
      }
      for (size_t k = seed + 1; k < n && RefreshTileAt(k, camera); ++k) {
      }
    } else if (seed + 1 < n && RefreshTileAt(seed + 1, camera)) {
      for (size_t k = seed + 2; k < n && RefreshTileAt(k, camera); ++k) {
      }
    }
  }
  // Tiles shown before and not seen in this pass; a tile no longer in the visible list keeps
  // its state, as a refresh of that list would leave it.
  for (const engine::WeakRef<MyCustomElementUI>& ref : shown_) {
    MyCustomElementUI* tile = ref.Get();
    if (tile == nullptr) continue;
    const int k = tile->elementPos;
    if (k < 0 || static_cast<size_t>(k) >= n || activeButtons[static_cast<size_t>(k)] != tile->GetGameObject()) {
      continue;
    }
    RefreshTileAt(static_cast<size_t>(k), camera);
  }
  shown_.clear();
  for (size_t k : refreshed_) {
    auto* visibility = activeButtons[k]->GetComponent<ShowUIWhenIsVisible>();
    if (visibility == nullptr || visibility->content == nullptr || !visibility->content->ActiveSelf()) continue;
    if (MyCustomElementUI* tile = TileOf(activeButtons[k])) NoteShown(tile);
  }
}

// The groups of the old strip are gone with it: its group list and the dropdown's old choice
// must not stay on screen over the new one.
void Vantrelle_Scroll::LeaveGrouping() {
  actualDisplayingGroup = {};
  if (GroupByDropDown != nullptr) GroupByDropDown->SetValueWithoutNotify(0);
  if (groupsFadeCanvas != nullptr && panelGroups != nullptr && panelGroups->GetGameObject()->ActiveSelf()) {
    groupsFadeCanvas->FadeOut();
  }
}

void Vantrelle_Scroll::ClearButtons() {
  // A build still making tiles stops: what it made so far goes with the rest.
  ++build_generation_;
  EndBuild();
  // Last tile first: each leaves the end of the strip, so the teardown never shifts the rest.
  for (auto it = buttons.rbegin(); it != buttons.rend(); ++it) {
    engine::GameObject* object = *it;
    // The start tile goes with the strip: no pointer to it may outlive it.
    if (selectedElementAtStart != nullptr && selectedElementAtStart->GetGameObject() == object) {
      selectedElementAtStart = nullptr;
    }
    GetEngine().Destroy(object);
  }
  buttons.clear();
  activeButtons.clear();
  shown_.clear();
  // The tiles go at the end of the frame; nothing may reach them through this list meanwhile.
  elements.clear();
  selectedElementID = -1;
  selectedElementPos = -1;
  previous = -1;
  previousSelectedButton = -2;
  // The ends of an open group leave the strip too: a return button is destroyed, a neighbour
  // group's button goes back to the group list.
  DestroyReturnButtons();
  if (leftButton || rightButton) PutGroupsBack();
  leftButton = {};
  rightButton = {};
  // The empty strip's middle, so that the frame's clamp holds it still at 0.
  centerButton = MiddleOf(0);
  SetStripX(0);
  engine::Log::Info("Buttons cleared");
}

// ---------------------------------------------------------------------------------------------
// Motion

engine::Routine Vantrelle_Scroll::IE_LerpToSelectedButton() {
  if (scrollRect != nullptr) scrollRect->horizontal = false;
  const int n = static_cast<int>(activeButtons.size());
  if (n == 0) co_return;
  centerButton = MiddleOf(n);
  MyCustomElementUI* selected = SelectedTile();
  if (selected == nullptr) {
    // Nothing to centre on: hand the strip back to the player.
    if (scrollRect != nullptr) scrollRect->horizontal = true;
    co_return;
  }
  // The strip moves against the tile's place. With five tiles centerButton is 2: the tile at
  // position 4 needs x = -2 steps, the one at position 0 needs +2. An even count adds half a tile
  // and half a gap.
  float target = StripStep() * static_cast<float>(centerButton - selected->elementPos);
  if (n % 2 == 0) target += elementsHorizontalSize * 0.5f + imagesSeparation * 0.5f;
  const float start = StripX();
  float t = 0;
  for (;;) {
    if (GetEngine().Time().frame_count % 10 == 0) ShowVisibleActiveButtons();
    // t is the share of transitionTime gone by, in unscaled time, so the game's time scale does
    // not slow the move. A time of 0 sets t to 1 and the move is done in one step. The sine eases
    // out: at t = 0.5 about 71 percent of the way is covered.
    t += transitionTime > 0 ? UnscaledDelta(GetEngine()) / transitionTime : 1.0f;
    SetStripX(start + (target - start) * std::clamp(std::sin(t * kPi / 2), 0.0f, 1.0f));
    co_await engine::EndOfFrame();
    if (t >= 1) {
      // t can overshoot 1, where the sine falls again, so the exact target is written at the end.
      SetStripX(target);
      if (scrollRect != nullptr) scrollRect->horizontal = true;
      ShowVisibleActiveButtons();
      co_return;
    }
  }
}

void Vantrelle_Scroll::OnFrame() {
  if (panelImages != nullptr && panelImages->GetGameObject()->ActiveInHierarchy()) {
    // The farthest x at which an end tile can still reach the middle. Five tiles with centerButton
    // 2 allow 5 - 2 - 1 = 2 steps either way. With no tiles centerButton is -1 and the limit is 0.
    const float limit =
        StripStep() * static_cast<float>(static_cast<int>(activeButtons.size()) - centerButton - 1);
    const float x = StripX();
    if (x > limit) {
      SetStripX(limit);
    } else if (x < -limit) {
      SetStripX(-limit);
    }
  }
  if (panelGroups != nullptr && parentGroupsList != nullptr &&
      panelGroups->GetGameObject()->ActiveInHierarchy()) {
    const float limit = GroupStep() * static_cast<float>(ActiveGroupCount() - centerGroupsButton - 1);
    // A reference, so the clamping below writes straight into the list's position.
    float& x = parentGroupsList->anchoredPosition.x;
    if (x > limit) {
      x = limit;
    } else if (x < -limit) {
      x = -limit;
    }
  }
  // While a drag is on, tiles are tested again every tenth frame, which spares projecting the
  // corners of the whole strip in each one.
  if (GetEngine().Time().frame_count % 10 == 0 && updateVisibleObjects) ShowVisibleActiveButtons();
}

void Vantrelle_Scroll::StartDrag() {
  if (center != nullptr) {
    if (auto* marker = center->GetComponent<engine::ui::Image>()) marker->SetEnabled(true);
  }
  // The centring routine would otherwise go on writing the strip's x against the player's drag. It
  // may also have switched horizontal dragging off, so that is turned back on next.
  StopRoutine(kCentring);
  if (scrollRect != nullptr) scrollRect->horizontal = true;
  updateVisibleObjects = true;
}

void Vantrelle_Scroll::EndDrag() {
  if (center != nullptr) {
    if (auto* marker = center->GetComponent<engine::ui::Image>()) marker->SetEnabled(false);
  }
  active = true;
  LerpToNearestButton();
  // The centring just started refreshes visibility as it moves, so the refresh in OnFrame is no
  // longer needed.
  updateVisibleObjects = false;
}

void Vantrelle_Scroll::OnScroll() { ShowVisibleActiveButtons(); }

void Vantrelle_Scroll::LerpToNearestButton() {
  if (activeButtons.empty() || center == nullptr) return;
  // Starts far above a distance to be expected on the strip, so that the first tile replaces it.
  minDistance = 2147483648.0f;
  const glm::vec3 mark = center->Position();
  for (engine::GameObject* object : activeButtons) {
    const glm::vec3 at = engine::GetTransform(*object).Position();
    const float distance = glm::length(glm::vec2(at.x - mark.x, at.y - mark.y));
    // With <= the later tile wins a tie: if two neighbours are each 60 units from the mark, the
    // second one is selected.
    if (distance <= minDistance) {
      minDistance = distance;
      MyCustomElementUI* tile = TileOf(object);
      selectedElementID = tile->elementID;
      selectedElementPos = tile->elementPos;
    }
  }
  engine::Log::Info("LerpToNearestButton = " + std::to_string(selectedElementID));
  // Centring runs even when the nearest tile is already the selected one, because the drag has
  // moved the strip. OnSelectionChange then returns without starting new fades.
  RestartCentring();
  OnSelectionChange();
}

void Vantrelle_Scroll::SelectDownOrLeftButton_Click() {
  if (!active || panelImages == nullptr || !panelImages->GetGameObject()->ActiveInHierarchy() ||
      activeButtons.empty()) {
    return;
  }
  if (audioSource != nullptr && audioClipStart != nullptr) audioSource->PlayOneShot(audioClipStart);
  const int current = ActivePositionOf(selectedElementPos);
  MyCustomElementUI* next = nullptr;
  if (current <= 0) {
    next = TileOf(activeButtons.back());
  } else {
    const int before = ActivePositionOf(selectedElementPos - 1);
    if (before >= 0) next = TileOf(activeButtons[static_cast<size_t>(before)]);
  }
  if (next == nullptr) return;
  selectedElementID = next->elementID;
  RestartCentring();
  if (animButton != nullptr && !animButton->IsPlaying()) animButton->Play();
  OnSelectionChange();
}

void Vantrelle_Scroll::SelectUpOrRightButton_Click() {
  engine::Log::Info("selectedElementPos =" + std::to_string(selectedElementPos));
  if (!active || panelImages == nullptr || !panelImages->GetGameObject()->ActiveInHierarchy() ||
      activeButtons.empty()) {
    return;
  }
  if (audioSource != nullptr && audioClipStart != nullptr) audioSource->PlayOneShot(audioClipStart);
  const int current = ActivePositionOf(selectedElementPos);
  const size_t i = current < 0 ? 0 : static_cast<size_t>(current);
  MyCustomElementUI* next = nullptr;
  if (i == activeButtons.size() - 1) {
    next = TileOf(activeButtons.front());
  } else {
    const int after = ActivePositionOf(selectedElementPos + 1);
    if (after >= 0) next = TileOf(activeButtons[static_cast<size_t>(after)]);
    // The selection is not among the visible tiles (a search hid it): the first visible one,
    // never a hidden tile.
    if (next == nullptr) next = TileOf(activeButtons.front());
  }
  if (next == nullptr) return;
  selectedElementID = next->elementID;
  RestartCentring();
  if (animButton != nullptr && !animButton->IsPlaying()) animButton->Play();
  OnSelectionChange();
}

int Vantrelle_Scroll::ActivePositionOf(int elementPos) const {
  // The visible list is numbered by position, so the tile is found where its number says;
  // the walk is for a list changed since it was numbered.
  if (elementPos >= 0 && static_cast<size_t>(elementPos) < activeButtons.size() &&
      TileOf(activeButtons[static_cast<size_t>(elementPos)])->elementPos == elementPos) {
    return elementPos;
  }
  for (size_t k = 0; k < activeButtons.size(); ++k) {
    if (TileOf(activeButtons[k])->elementPos == elementPos) return static_cast<int>(k);
  }
  return -1;
}

void Vantrelle_Scroll::SelectButtonByID_Click(int elementID) {
  // The id may come from a tile whose list has since been cleared, so it is checked before it is
  // used as an index.
  if (elementID < 0 || static_cast<size_t>(elementID) >= elements.size()) return;
  selectedElementPos = elements[static_cast<size_t>(elementID)]->elementPos;
  selectedElementID = elementID;
  RestartCentring();
  OnSelectionChange();
}

void Vantrelle_Scroll::OnSelectionChange() {
  // Callers invoke this after each choice, even of the same tile; without the check the fades and
  // the background change would start over.
  if (selectedElementID == previousSelectedButton) return;
  MyCustomElementUI* selected = SelectedTile();
  if (selected == nullptr) return;
  // `previous` names the tile that must fade back to grey and previousSelectedButton the last id
  // acted on. Going from tile 3 to tile 5 leaves them at 3 and 5. Both are set before
  // ShowElementDataNow, because the fade-out it starts reads `previous`.
  previous = previousSelectedButton;
  previousSelectedButton = selectedElementID;
  selectedElementPos = selected->elementPos;
  ShowElementDataNow();
}

// Takes the first tile, id 0; no number is drawn.
void Vantrelle_Scroll::SelectRandom() {
  if (buttons.empty()) return;
  selectedElementID = 0;
  selectedElementPos = TileOf(buttons[0])->elementPos;
  ShowElementDataNow();
  StartRoutine(IE_LerpToSelectedButton(), kCentring);
}

void Vantrelle_Scroll::StartSelectRandom() {
  if (buttons.empty()) return;
  SelectRandom();
  previous = previousSelectedButton = selectedElementID;
  ShowElementDataNow();
  StartRoutine(IE_LerpToSelectedButton(), kCentring);
}

// ---------------------------------------------------------------------------------------------
// Selection visuals

void Vantrelle_Scroll::ShowElementDataNow() {
  if (!active) return;
  MyCustomElementUI* selected = SelectedTile();
  if (selected == nullptr) return;
  StartRoutine(IE_FadeOutPreviousButton());
  // Stopped by name first, so that quick steps through the strip leave one background change
  // running rather than several writing the same image.
  StopRoutine(kBackground);
  StartRoutine(ChangeBackgroundSprite(), kBackground);
  if (selected->myCustomData != nullptr) {
    if (elementTitle != nullptr) elementTitle->text = selected->myCustomData->levelData;
    if (elementVersion != nullptr) elementVersion->text = selected->myCustomData->versionData;
  }
  engine::Log::Info("Showing element data");
  StartRoutine(IE_FadeIn());
}

engine::Routine Vantrelle_Scroll::IE_FadeOutPreviousButton() {
  // Copied at the start, because a later selection changes the member while this fade is still
  // running.
  const int k = previous;
  if (k < 0 || static_cast<size_t>(k) >= buttons.size()) co_return;
  // The tile may be cleared away during the fade: hold it by handle.
  const engine::WeakRef<MyCustomElementUI> ref = TileOf(buttons[static_cast<size_t>(k)])->GetWeakRef<MyCustomElementUI>();
  MyCustomElementUI* tile = ref.Get();
  // Starts from the tile's present look, so a tile caught half way through an earlier fade does
  // not jump.
  const engine::Color start_icon = tile->image != nullptr ? tile->image->color : kGrey;
  const glm::vec3 start_scale = engine::GetTransform(*tile->GetGameObject()).localScale;
  const engine::Color start_text = tile->title != nullptr ? tile->title->color : kGrey;
  float t = 0;
  for (;;) {
    // Fetched again after each wait; a tile that has been destroyed ends the fade.
    tile = ref.Get();
    if (tile == nullptr || t >= 1) co_return;
    // A fade time of 0 sets t to 1, and the grey look is written in a single step.
    t += buttonsFadeTime > 0 ? UnscaledDelta(GetEngine()) / buttonsFadeTime : 1.0f;
    const float f = std::clamp(t, 0.0f, 1.0f);
    if (tile->image != nullptr) tile->image->color = Lerp(start_icon, kGrey, f);
    engine::GetTransform(*tile->GetGameObject()).localScale = start_scale + (normalScale - start_scale) * f;
    tile->SetTextsColor(Lerp(start_text, kGrey, f));
    co_await engine::EndOfFrame();
  }
}

engine::Routine Vantrelle_Scroll::IE_FadeIn() {
  MyCustomElementUI* first = SelectedTile();
  if (first == nullptr) co_return;
  // The starting look is that of the tile selected when the routine begins, while each step below
  // writes to the tile selected at that moment. A cleared selection ends the routine.
  const engine::Color start_icon = first->image != nullptr ? first->image->color : kGrey;
  const glm::vec3 start_scale = engine::GetTransform(*first->GetGameObject()).localScale;
  const engine::Color start_text = first->title != nullptr ? first->title->color : kGrey;
  float t = 0;
  for (;;) {
    if (t >= 1) co_return;
    // The tile selected now, read again each step.
    MyCustomElementUI* tile = SelectedTile();
    if (tile == nullptr) co_return;
    engine::Log::Info(fmt::format("selectedElementID = {}  buttons = {}", selectedElementID, buttons.size()));
    t += buttonsFadeTime > 0 ? UnscaledDelta(GetEngine()) / buttonsFadeTime : 1.0f;
    const float f = std::clamp(t, 0.0f, 1.0f);
    if (tile->image != nullptr) tile->image->color = Lerp(start_icon, kWhite, f);
    engine::GetTransform(*tile->GetGameObject()).localScale = start_scale + (selectedScale - start_scale) * f;
    tile->SetTextsColor(Lerp(start_text, kWhite, f));
    co_await engine::EndOfFrame();
  }
}

engine::Routine Vantrelle_Scroll::ChangeBackgroundSprite() {
  engine::GameObject* background = GetEngine().FindObject("Background");
  engine::ui::Image* found = background != nullptr ? background->GetComponent<engine::ui::Image>() : nullptr;
  if (found == nullptr) co_return;
  // A launch destroys the background: hold it by handle across the frames.
  const engine::WeakRef<engine::ui::Image> ref = found->GetWeakRef<engine::ui::Image>();
  engine::Color start = found->color;
  engine::Color target = start;
  target.a = 0;
  float t = 0;
  // First half: the old picture fades to alpha 0 with its red, green and blue kept.
  while (t <= backgroundFadeTime) {
    t += UnscaledDelta(GetEngine());
    if (engine::ui::Image* image = ref.Get()) image->color = Lerp(start, target, Fraction(t, backgroundFadeTime));
    co_await engine::EndOfFrame();
    if (!ref) co_return;
    // With a fade time of 0 the loop condition stays true as long as t is 0, so this break ends
    // the loop after one step whatever the frame time is.
    if (backgroundFadeTime <= 0) break;
  }
  engine::Log::Info("Background sprite changed" + std::to_string(selectedElementID));
  // Read only after the fade-out, so the new picture belongs to the tile selected by now.
  MyCustomElementUI* selected = SelectedTile();
  if (selected == nullptr) co_return;
  engine::ui::Image* image = ref.Get();
  const bool has_icon = selected->image != nullptr && selected->image->sprite != nullptr;
  // The large picture is used only if the tile has its icon; otherwise the background sprite is
  // cleared. The image is at alpha 0 here, so the swap is not seen.
  image->sprite = has_icon ? selected->Bigimage : nullptr;
  image->color = target;
  start = image->color;
  t = 0;
  target.a = 1;
  while (t <= backgroundFadeTime) {
    t += UnscaledDelta(GetEngine());
    if (engine::ui::Image* live = ref.Get()) live->color = Lerp(start, target, Fraction(t, backgroundFadeTime));
    co_await engine::EndOfFrame();
    if (!ref) co_return;
    if (backgroundFadeTime <= 0) break;
  }
  // The handle was checked after the last wait, so it is still valid here. The write leaves the
  // background at exactly alpha 1.
  ref.Get()->color = target;
  // A pending start is dropped first, so at most one is waiting and the one-second delay counts
  // from the latest change.
  if (IsInvoking("PlayMp4")) CancelInvoke("PlayMp4");
  Invoke("PlayMp4", 1.0);
}

void Vantrelle_Scroll::PlayMp4() {
  engine::Log::Info("selectedElementID = " + std::to_string(selectedElementID));
  MyCustomElementUI* selected = SelectedTile();
  // No video is started for a tile whose icon has not been set.
  if (selected == nullptr || selected->image == nullptr || selected->image->sprite == nullptr) return;
  GameVideo* video = nullptr;
  // Takes the first player that is active and enabled; with none, nothing is played.
  for (GameVideo* candidate : GetEngine().FindComponents<GameVideo>()) {
    if (candidate->IsActiveAndEnabled()) {
      video = candidate;
      break;
    }
  }
  if (video == nullptr) return;
  // The local copy is looked for under the address without its special characters, followed by the
  // extension.
  const std::filesystem::path local =
      GetEngine().App().DataFolder() /
      (GetMD5::RemoveSpecialCharacters(selected->gamevideo) + GameNetwork::GetFileExtension(selected->gamevideo));
  // The full video is chosen only if its local copy already reads as a video; otherwise the small
  // one is played. In both cases the address is passed on, not the local path.
  video->PlayMp4(ReadsAsVideo(local) ? selected->gamevideo : selected->smallgamevideo);
}

engine::Routine Vantrelle_Scroll::IE_InitializeWithElement() {
  MyCustomElementUI* start = selectedElementAtStart;
  // A missing start tile becomes -1, and the range check below then ends the routine quietly.
  const int id = start != nullptr ? start->elementID : -1;
  if (id < 0 || static_cast<size_t>(id) >= buttons.size()) co_return;
  selectedElementID = id;
  selectedElementPos = TileOf(buttons[static_cast<size_t>(id)])->elementPos;
  StopRoutine(kBackground);
  StartRoutine(ChangeBackgroundSprite(), kBackground);
  // Both are set to the start id, so choosing the same tile again counts as no change.
  previous = previousSelectedButton = id;
  MyCustomElementUI* tile = TileOf(buttons[static_cast<size_t>(id)]);
  if (tile->myCustomData != nullptr) {
    if (elementTitle != nullptr) elementTitle->text = tile->myCustomData->levelData;
    if (elementVersion != nullptr) {
      elementVersion->text = fmt::format("Version: {0}", tile->myCustomData->versionData);
    }
  }
  StartRoutine(IE_FadeIn());
  StartRoutine(IE_LerpToSelectedButton(), kCentring);
  co_return;
}

// ---------------------------------------------------------------------------------------------
// Grouping, search, ordering

int Vantrelle_Scroll::ActiveGroupCount() const {
  int count = 0;
  for (Vantrelle_Group* group : groups) {
    if (group->GetGameObject()->ActiveSelf()) ++count;
  }
  return count;
}

void Vantrelle_Scroll::PutGroupsBack() {
  if (parentGroupsList == nullptr) return;
  for (Vantrelle_Group* group : groups) {
    group->GetGameObject()->SetParent(parentGroupsList->GetGameObject());
  }
  // A second pass, because a sibling index is final only when all groups are back under the list.
  // Groups lent to the ends of the strip come home here too.
  for (Vantrelle_Group* group : groups) group->GetGameObject()->SetSiblingIndex(group->indexNumber);
}

void Vantrelle_Scroll::CreateGroups() {
  // The buttons of an earlier build go, so that sibling indexes count only the new ones.
  for (Vantrelle_Group* group : groups) GetEngine().Destroy(group->GetGameObject());
  groups.clear();
  centerGroupsButton = MiddleOf(0);
  if (parentGroupsList == nullptr || btnGroup.empty()) return;
  engine::GameObject* list = parentGroupsList->GetGameObject();
  auto make = [&](const std::string& name, int index) {
    engine::GameObject* object = GetEngine().Instantiate(btnGroup, list);
    Vantrelle_Group* group = object != nullptr ? object->GetComponent<Vantrelle_Group>() : nullptr;
    if (group == nullptr) return;
    group->indexNumber = index;
    group->SetGroupName(name);
    groups.push_back(group);
  };
  make("0-9", 0);
  const auto& letters = Vantrelle_Utilities::ABC();
  for (size_t i = 0; i < letters.size(); ++i) make(letters[i], static_cast<int>(i) + 1);
  make("Others", static_cast<int>(letters.size()) + 1);
  parentGroupsList->SetSize({GroupStep() * 29.0f, elementsVerticalSize});
}

void Vantrelle_Scroll::DestroyReturnButtons() {
  for (engine::WeakRef<engine::GameObject>* end : {&leftButton, &rightButton}) {
    engine::GameObject* object = end->Get();
    if (object == nullptr) continue;
    auto* group = object->GetComponent<Vantrelle_Group>();
    // An end of the strip may also hold a neighbour group borrowed from the group list. That one
    // must survive, so only objects marked as return buttons are destroyed.
    if (group == nullptr || !group->returnButton) continue;
    // Out of the row at once; the object itself goes at the end of the frame.
    object->SetActive(false);
    GetEngine().Destroy(object);
    *end = {};
  }
}

void Vantrelle_Scroll::GroupBy_Click() {
  if (buttons.empty()) {
    engine::Log::Info("No buttons to Group");
    return;
  }
  DestroyReturnButtons();
  // Counts go back to zero first, because AssignToGroup adds one per tile and a second grouping
  // would pile up on the first.
  for (Vantrelle_Group* group : groups) group->ResetGroup();
  PutGroupsBack();
  const int value = GroupByDropDown != nullptr ? GroupByDropDown->Value() : 0;
  if (value != 0) {
    engine::Log::Info("Showing groups");
    for (size_t i = 0; i < elements.size(); ++i) AssignToGroup(elements[i], buttons[i]);
    if (imagesFadeCanvas != nullptr) imagesFadeCanvas->FadeOut();
    if (groupsFadeCanvas != nullptr) groupsFadeCanvas->FadeIn();
    if (parentGroupsList != nullptr) parentGroupsList->anchoredPosition.x = 0;
  } else {
    engine::Log::Info("No grouping");
    if (imagesFadeCanvas != nullptr) imagesFadeCanvas->FadeIn();
    if (groupsFadeCanvas != nullptr) groupsFadeCanvas->FadeOut();
    // With a tile's group and the open group both null, the comparison in SearchElements_Click
    // shows every matching tile.
    for (MyCustomElementUI* tile : elements) tile->actualGroup = nullptr;
    actualDisplayingGroup = {};
  }
  if (MyCustomElementUI* selected = SelectedTile()) selectedElementPos = selected->elementPos;
  // Applies the current search text to the new grouping. It resets the groups again and counts
  // just the matching tiles into them.
  SearchElements_Click();
  engine::GameObject* selected = SelectedButton();
  if (selected != nullptr && selected->ActiveSelf()) {
    RestartCentring();
  } else {
    SetStripX(0);
  }
  ShowVisibleActiveButtons();
}

void Vantrelle_Scroll::AssignToGroup(MyCustomElementUI* elementData, engine::GameObject* /*buttonObject*/) {
  if (elementData == nullptr) return;
  const int value = GroupByDropDown != nullptr ? GroupByDropDown->Value() : 0;
  std::string text;
  if (value == 2 && elementData->version != nullptr) text = elementData->version->text;
  if (value == 1 && elementData->title != nullptr) text = elementData->title->text;
  // Dropdown value 1 groups by title and 2 by version. Any other value gives a space, which is no
  // number and no letter, so the tile goes to "Others".
  const char32_t c = ToUpper(value == 1 || value == 2 ? FirstCharacter(text) : U' ');
  Vantrelle_Group* found = nullptr;
  // Three tries in order: the number group, the group named exactly like the character, then
  // "Others". A label "7 Days" goes to "0-9", "ñu" is raised to "Ñ" and finds that group, and "#1"
  // ends in "Others".
  if (IsNumber(c)) {
    for (Vantrelle_Group* group : groups) {
      if (group->GroupName() == "0-9") {
        found = group;
        break;
      }
    }
  }
  if (found == nullptr) {
    const std::string name = engine::EncodeUtf8(c);
    for (Vantrelle_Group* group : groups) {
      if (group->GroupName() == name) {
        found = group;
        break;
      }
    }
  }
  if (found == nullptr) {
    for (Vantrelle_Group* group : groups) {
      if (group->GroupName() == "Others") {
        found = group;
        found->indexNumber = static_cast<int>(Vantrelle_Utilities::ABC().size()) + 1;
        break;
      }
    }
  }
  if (found != nullptr) {
    elementData->actualGroup = found;
    found->IncreaseElementsCount(true);
  }
  // Recounted for each tile, since this one may just have made its group visible. With 5 groups
  // shown the list is 5 steps wide and centerGroupsButton is 2.
  const int shown = ActiveGroupCount();
  if (parentGroupsList != nullptr) {
    parentGroupsList->SetSize({GroupStep() * static_cast<float>(shown), elementsVerticalSize});
  }
  centerGroupsButton = MiddleOf(shown);
}

engine::GameObject* Vantrelle_Scroll::MakeReturnButton(bool first) {
  if (parentImagesList == nullptr || btnReturn.empty()) return nullptr;
  engine::GameObject* object = GetEngine().Instantiate(btnReturn, parentImagesList->GetGameObject());
  if (object == nullptr) return nullptr;
  if (first) {
    object->SetAsFirstSibling();
  } else {
    // The new button is already a child, so the last index is the number of children less one.
    object->SetSiblingIndex(static_cast<int>(object->Parent()->Children().size()) - 1);
  }
  if (vertical) {
    engine::GetTransform(*object).localRotation = glm::angleAxis(glm::radians(-90.0f), glm::vec3(0, 0, 1));
  }
  return object;
}

void Vantrelle_Scroll::ShowElementsFromGroup(Vantrelle_Group* group) {
  if (group == nullptr) return;
  // Neighbours lent to the ends for the group open before go home first; otherwise they would stay
  // among the tiles of the new one.
  PutGroupsBack();
  // A return button closes the open group: the panels swap and the end buttons go, while the tiles
  // keep their present state.
  if (group->returnButton) {
    if (imagesFadeCanvas != nullptr) imagesFadeCanvas->FadeOut();
    if (groupsFadeCanvas != nullptr) groupsFadeCanvas->FadeIn();
    DestroyReturnButtons();
    actualDisplayingGroup = {};
    if (parentGroupsList != nullptr) parentGroupsList->anchoredPosition.x = 0;
    return;
  }
  // Must be set before the search below, which shows only tiles of the open group.
  actualDisplayingGroup = group->GetWeakRef();
  DestroyReturnButtons();
  // DestroyReturnButtons leaves handles to neighbour groups alone, so both ends are cleared here
  // before new ones are chosen.
  leftButton = {};
  rightButton = {};
  int members = 0;
  for (MyCustomElementUI* tile : elements) {
    const bool in = tile->actualGroup == group;
    tile->GetGameObject()->SetActive(in);
    if (in) ++members;
  }
  if (members == 0) {
    if (imagesFadeCanvas != nullptr) imagesFadeCanvas->FadeOut();
    if (groupsFadeCanvas != nullptr) groupsFadeCanvas->FadeIn();
    actualDisplayingGroup = {};
    PutGroupsBack();
  } else {
    if (imagesFadeCanvas != nullptr) imagesFadeCanvas->FadeIn();
    if (groupsFadeCanvas != nullptr) groupsFadeCanvas->FadeOut();
    // Ordering gives the tiles sibling indexes from 0 up, so it runs before the end buttons are
    // placed around them.
    OrderBy_Click();
    engine::GameObject* strip = parentImagesList != nullptr ? parentImagesList->GetGameObject() : nullptr;
    const int at = group->indexNumber;
    const int count = static_cast<int>(groups.size());
    engine::GameObject* left = nullptr;
    // Steps left to the nearest group that has tiles: from index 5 it tries 4, then 3, down to 0.
    // The first group has nothing to its left and gets a return button.
    for (int k = 1; at > 0 && at - k >= 0 && at - k < count; ++k) {
      if (groups[static_cast<size_t>(at - k)]->ElementsCount() > 0) {
        left = groups[static_cast<size_t>(at - k)]->GetGameObject();
        break;
      }
    }
    if (left != nullptr && strip != nullptr) {
      left->SetParent(strip);
      left->SetAsFirstSibling();
    } else {
      left = MakeReturnButton(true);
    }
    if (left != nullptr) leftButton = left->GetWeakRef();
    engine::GameObject* right = nullptr;
    if (at + 2 <= count - 1) {
      for (int k = 1; at + k <= count - 1; ++k) {
        if (groups[static_cast<size_t>(at + k)]->ElementsCount() > 0) {
          right = groups[static_cast<size_t>(at + k)]->GetGameObject();
          break;
        }
      }
    }
    if (right != nullptr && strip != nullptr) {
      right->SetParent(strip);
      right->SetSiblingIndex(static_cast<int>(strip->Children().size()) - 1);
    } else {
      right = MakeReturnButton(false);
    }
    if (right != nullptr) rightButton = right->GetWeakRef();
  }
  // The search text goes on applying inside the opened group, and this call switches off tiles
  // that do not match.
  SearchElements_Click();
  RecalculateActiveButtonsAndSize();
  engine::GameObject* selected = SelectedButton();
  if (selected != nullptr && selected->ActiveSelf()) {
    selectedElementPos = TileOf(selected)->elementPos;
    RestartCentring();
  } else {
    // Matches no shown tile, so a selection outside this group underlines none of its tiles.
    selectedElementPos = -1;
    SetStripX(0);
  }
  ShowVisibleActiveButtons();
}

void Vantrelle_Scroll::SearchElements_Click() {
  if (buttons.empty()) {
    if (searchNumResults != nullptr) searchNumResults->text = "0 results";
    engine::Log::Info("No buttons to search");
    return;
  }
  std::string text = searchInputField != nullptr ? searchInputField->text() : std::string();
  // Cut between characters: half a character would make the whole pattern invalid.
  if (text.size() > kMaxSearchText) text = engine::CutUtf8(text, kMaxSearchText);
  for (Vantrelle_Group* group : groups) group->ResetGroup();

  // A person's pattern: linear-time matching, and a text that is no valid pattern matches
  // nothing instead of failing the handler.
  RE2::Options options;
  options.set_case_sensitive(false);
  options.set_log_errors(false);
  options.set_max_mem(1 << 20);
  const RE2 pattern(text, options);
  Vantrelle_Group* open = ActualDisplayingGroup();
  int results = 0;
  for (MyCustomElementUI* tile : elements) {
    const MyCustomData* data = tile->myCustomData;
    const bool match = pattern.ok() && data != nullptr &&
                       (RE2::PartialMatch(data->levelData, pattern) ||
                        RE2::PartialMatch(data->versionData, pattern));
    if (!match) {
      tile->GetGameObject()->SetActive(false);
      continue;
    }
    tile->GetGameObject()->SetActive(tile->actualGroup == open);
    if (tile->actualGroup != nullptr) tile->actualGroup->IncreaseElementsCount(true);
    ++results;
  }
  RecalculateActiveButtonsAndSize();
  MyCustomElementUI* selected = SelectedTile();
  if (selected != nullptr) selectedElementPos = selected->elementPos;
  centerGroupsButton = MiddleOf(ActiveGroupCount());
  if (searchNumResults != nullptr) {
    if (text.empty()) {
      searchNumResults->text = "";
    } else if (results == 1) {
      searchNumResults->text = "1 result";
    } else if (results == 0) {
      searchNumResults->text = "No results";
      SetStripX(0);
    } else {
      searchNumResults->text = fmt::format("{0} results", results);
    }
  }
  if (text != lastText) {
    lastText = text;
    if (selected != nullptr) {
      if (selected->GetGameObject()->ActiveSelf()) {
        if (selected->actualGroup == open) RestartCentring();
      } else {
        SetStripX(0);
      }
    }
  }
  ShowVisibleActiveButtons();
}

void Vantrelle_Scroll::OrderBy_Click() {
  if (buttons.empty()) {
    engine::Log::Info("No buttons to Order");
    return;
  }
  const int value = OrderByDropDown != nullptr ? OrderByDropDown->Value() : 0;
  if (value != 0 && value != 1) return;
  // The order is kept apart from `elements`, which stays indexed by elementID.
  std::vector<MyCustomElementUI*> order;
  // The comparisons below read myCustomData without a check, so tiles that have none are left out.
  for (MyCustomElementUI* tile : elements) {
    if (tile->myCustomData != nullptr) order.push_back(tile);
  }
  if (value == 0) {
    engine::Log::Info("Ordering by Title");
    // A stable sort leaves tiles with equal keys in the order of `elements`, so repeated ordering
    // gives the same strip.
    std::stable_sort(order.begin(), order.end(), [](MyCustomElementUI* a, MyCustomElementUI* b) {
      return Compare(a->myCustomData->levelData, b->myCustomData->levelData) < 0;
    });
  } else {
    engine::Log::Info("Ordering by Version");
    std::stable_sort(order.begin(), order.end(), [](MyCustomElementUI* a, MyCustomElementUI* b) {
      const int by_version = Compare(a->myCustomData->versionData, b->myCustomData->versionData);
      // The title decides only between equal versions: ("b", version 1) comes after ("a", version
      // 1) but before ("a", version 2).
      if (by_version != 0) return by_version < 0;
      return Compare(a->myCustomData->levelData, b->myCustomData->levelData) < 0;
    });
  }
  // Hidden tiles are numbered too at this point. For A, B (hidden) and C the positions are 0, 1,
  // 2; the recalculation below then counts the shown tiles alone and moves C to 1.
  for (size_t j = 0; j < order.size(); ++j) {
    order[j]->elementPos = static_cast<int>(j);
    order[j]->GetGameObject()->SetSiblingIndex(static_cast<int>(j));
  }
  // The tiles have just taken the indexes from 0, so the end buttons are put back on the outside.
  if (engine::GameObject* left = leftButton.Get()) left->SetAsFirstSibling();
  if (engine::GameObject* right = rightButton.Get()) {
    right->SetSiblingIndex(static_cast<int>(right->Parent()->Children().size()) - 1);
  }
  // While the group list is on screen its buttons belong there, so any that stood at the strip's
  // ends are returned.
  if (panelGroups != nullptr && panelGroups->GetGameObject()->ActiveInHierarchy()) PutGroupsBack();
  RecalculateActiveButtonsAndSize();
  engine::GameObject* selected = SelectedButton();
  if (selected != nullptr) {
    // Ordering keeps the selection by id; only its place in the strip has to be read anew.
    selectedElementPos = TileOf(selected)->elementPos;
    if (selected->ActiveSelf()) {
      RestartCentring();
    } else {
      SetStripX(0);
    }
  }
  ShowVisibleActiveButtons();
}

std::string Vantrelle_Scroll::DescribeFields() const {
  return fmt::format(
      "selectedElementID={} selectedElementPos={} buttons={} activeButtons={} centerButton={} "
      "active={}",
      selectedElementID, selectedElementPos, buttons.size(), activeButtons.size(), centerButton, active);
}

}  // namespace kiosk
