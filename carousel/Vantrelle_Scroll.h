// The carousel controller of a carousel scene: builds the strip of game tiles for the selected
// category, keeps the selected tile in the middle of the view, moves the selection left and
// right with wrap-around, snaps to the nearest tile after a drag, shows the selection (tile
// fades, info texts, background cross-fade, delayed preview video) and groups, searches and
// orders the tiles.
//
//   // scene builder, inside a CreationBatch
//   auto* carousel = holder->AddComponent<kiosk::Vantrelle_Scroll>();
//   carousel->imageElementUI = "CarouselTile";          // template names
//   carousel->parentImagesList = strip_rect;  ...       // the other scene references
//   // the gamepad relay
//   if (auto* c = kiosk::Vantrelle_Scroll::instance.Get()) c->SelectUpOrRightButton_Click();
//   // a category change
//   c->selectRandomAtStart = false;
//   c->ClearButtons();
//   c->LerpToNearestButton();
//   relay->StartRoutine(c->Restart());
//
// The strip is the children of `parentImagesList`, laid out in a row by its horizontal layout
// group; its anchored x is the scroll offset. `buttons` / `elements` hold every tile (index =
// elementID), `activeButtons` the visible ones in strip order (index = elementPos). Motion and
// fades run on unscaled frame time.
//
// Cost follows the screen: a refresh of the visible tiles looks at the tiles that were shown
// and at the run of tiles on screen now (found by a search along the strip) with one
// neighbour at each end, not at the whole strip; a category of more than kTilesPerFrame games
// is made over several frames with its tiles kept hidden until the strip is complete, and is
// then laid out, selected and centred as a strip made in one frame.
//
// Lifetime and threading: a scene component, one per scene, main thread only. `instance` is a
// weak reference to the controller made last, so it reads null once that scene is gone. The
// scene references (rectangles, panels, widgets) belong to the same scene and outlive the
// controller; the tiles are its strip's children and are destroyed by ClearButtons or with the
// scene. Routines started on another component (Restart on the relay) check that the
// controller still lives at each step.
#pragma once

#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/routine.h"

namespace engine {
class Animation;
class AudioClip;
class AudioSource;
class Camera;
class GameObject;
class RectTransform;
namespace ui {
class Dropdown;
class InputField;
class ScrollRect;
class Text;
}  // namespace ui
}  // namespace engine

namespace kiosk {

class FadeCanvas;
class GameNetwork;
class MyCustomElementUI;
class Vantrelle_Group;
struct GameTypeList;

class Vantrelle_Scroll : public engine::Component {
 public:
  static inline engine::WeakRef<Vantrelle_Scroll> instance;

  engine::Animation* animButton = nullptr;
  engine::AudioSource* audioSource = nullptr;
  std::shared_ptr<engine::AudioClip> audioClipStart;

  std::vector<engine::GameObject*> buttons;
  std::vector<engine::GameObject*> activeButtons;
  std::vector<MyCustomElementUI*> elements;
  std::vector<Vantrelle_Group*> groups;

  bool vertical = false;
  bool startOnGroup = false;
  int groupDropdownStartValue = 1;
  bool selectRandomAtStart = true;
  MyCustomElementUI* selectedElementAtStart = nullptr;

  float buttonsFadeTime = 0.35f;
  float transitionTime = 0.5f;
  float backgroundFadeTime = 0.35f;
  float onPanelChangeFadeTime = 0.2f;
  float imagesSeparation = 100;
  float groupsSeparation = 50;
  float elementsHorizontalSize = 240;
  float elementsVerticalSize = 135;
  glm::vec3 normalScale{1, 1, 1};
  glm::vec3 selectedScale{1.25f, 1.25f, 1};

  int selectedElementID = -1;
  int selectedElementPos = -1;

  engine::RectTransform* center = nullptr;
  engine::ui::ScrollRect* scrollRect = nullptr;
  engine::RectTransform* viewport = nullptr;
  // Template names (engine resources).
  std::string imageElementUI;
  std::string btnReturn;
  std::string btnGroup;
  FadeCanvas* imagesFadeCanvas = nullptr;
  engine::RectTransform* panelImages = nullptr;
  engine::RectTransform* parentImagesList = nullptr;
  FadeCanvas* groupsFadeCanvas = nullptr;
  engine::RectTransform* panelGroups = nullptr;
  engine::RectTransform* parentGroupsList = nullptr;
  engine::ui::InputField* searchInputField = nullptr;
  engine::ui::Text* searchNumResults = nullptr;
  engine::ui::Dropdown* OrderByDropDown = nullptr;
  engine::ui::Dropdown* GroupByDropDown = nullptr;
  engine::ui::Text* elementTitle = nullptr;
  engine::ui::Text* elementVersion = nullptr;

  // --- build ---
  engine::Routine Restart();
  void ClearButtons();
  void Initiate();
  void UpdateAll();
  void RecalculateActiveButtonsAndSize();
  std::vector<engine::GameObject*> CalculateActiveButtons();
  void ShowVisibleActiveButtons();
  // Tiles (one routine per game; the first step makes the tile).
  engine::Routine AddItem(GameTypeList gameTypeList);
  MyCustomElementUI* ShowLocalImage(engine::GameObject* newButton, const std::string& smallpicUrl);

  // --- selection and motion ---
  void LerpToNearestButton();
  void SelectDownOrLeftButton_Click();
  void SelectUpOrRightButton_Click();
  void SelectButtonByID_Click(int elementID);
  void SelectRandom();
  void StartSelectRandom();
  void StartDrag();
  void EndDrag();
  void OnScroll();
  engine::Routine IE_LerpToSelectedButton();

  // --- selection visuals ---
  void ShowElementDataNow();
  engine::Routine IE_FadeOutPreviousButton();
  engine::Routine IE_FadeIn();
  engine::Routine ChangeBackgroundSprite();
  void PlayMp4();
  engine::Routine IE_InitializeWithElement();

  // --- grouping, search, ordering ---
  void CreateGroups();
  void GroupBy_Click();
  void AssignToGroup(MyCustomElementUI* elementData, engine::GameObject* buttonObject);
  void ShowElementsFromGroup(Vantrelle_Group* group);
  void DestroyReturnButtons();
  void SearchElements_Click();
  void OrderBy_Click();

  // Read-outs for the scene dump and tests.
  int CenterButton() const { return centerButton; }
  bool IsActive() const { return active; }
  float StripStep() const { return elementsHorizontalSize + imagesSeparation; }
  float GroupStep() const { return elementsHorizontalSize + groupsSeparation; }
  engine::GameObject* LeftEndButton() const { return leftButton.Get(); }
  engine::GameObject* RightEndButton() const { return rightButton.Get(); }
  Vantrelle_Group* ActualDisplayingGroup() const;
  // While the tiles of a build are made: the session object, found once for all of them (the
  // lookup walks every component of the scene).
  bool Building() const { return building_; }
  GameNetwork* BuildSessionObject() const;
  // While a build spread over frames is under way its tiles stay hidden (their content off).
  bool Staging() const { return staging_; }
  // A tile whose content its own refresh switched on: the next refresh of the visible tiles
  // looks at it again.
  void NoteShown(MyCustomElementUI* tile);
  // How often the visible tiles were refreshed.
  int VisibilityRefreshCount() const { return visibility_refreshes_; }
  // Tiles made per frame by a build; a category up to this size is made in one frame.
  static constexpr size_t kTilesPerFrame = 200;

  void OnCreate() override;
  void OnFirstFrame() override;
  void OnFrame() override;
  void OnDestroyed() override;
  std::string DescribeFields() const override;

 private:
  void RestartCentring();
  void LeaveGrouping();
  void OnSelectionChange();
  // (n * 0.5 rounded, halves away from zero) - 1.
  static int MiddleOf(int count);
  void SetStripX(float x);
  float StripX() const;
  // The selected tile, or null while nothing (valid) is selected.
  MyCustomElementUI* SelectedTile() const;
  engine::GameObject* SelectedButton() const;
  void PutGroupsBack();
  int ActiveGroupCount() const;
  engine::GameObject* MakeReturnButton(bool first);
  void EndBuild();
  // Step 1 and 2 of AddItem: one tile for `game` at the end of the strip.
  void MakeTile(const GameTypeList& game);
  // Refreshes activeButtons[k] once per refresh pass; true when it is on screen.
  bool RefreshTileAt(size_t k, const engine::Camera* camera);
  // The position in activeButtons of the visible tile with this elementPos, or -1.
  int ActivePositionOf(int elementPos) const;

  int centerButton = 0;
  bool active = false;
  int previous = -1;
  int previousSelectedButton = -2;
  float minDistance = 2147483648.0f;
  int centerGroupsButton = 0;
  engine::WeakRef<engine::GameObject> leftButton;
  engine::WeakRef<engine::GameObject> rightButton;
  engine::WeakRef<engine::Component> actualDisplayingGroup;
  std::string lastText;
  bool updateVisibleObjects = false;
  bool caret_listener_added_ = false;
  int builds_started_ = 0;
  int visibility_refreshes_ = 0;
  bool building_ = false;
  bool staging_ = false;
  engine::WeakRef<GameNetwork> build_network_;
  // Bumped by ClearButtons and each build: a build spread over frames stops when it is stale.
  unsigned build_generation_ = 0;
  // Tiles whose content may be on: with the run on screen, what a refresh looks at.
  std::vector<engine::WeakRef<MyCustomElementUI>> shown_;
  // Per position in activeButtons: the pass that last refreshed it and what it found.
  std::vector<unsigned> refreshed_in_;
  std::vector<char> refreshed_visible_;
  unsigned refresh_pass_ = 0;
  std::vector<size_t> refreshed_;  // scratch of one pass
};

}  // namespace kiosk
