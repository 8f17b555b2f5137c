// The carousel on the scene the kiosk builds ("browse"): strip, centring, moves, drag and snap,
// selection visuals, preview timing, grouping, search and ordering, long strips (what is shown
// of them, their build over several frames), on virtual time.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "carousel/MyCustomData.h"
#include "carousel/MyCustomElementUI.h"
#include "carousel/RendererExtensions.h"
#include "carousel/ShowUIWhenIsVisible.h"
#include "carousel/Vantrelle_Group.h"
#include "carousel/Vantrelle_Scroll.h"
#include "engine/engine.h"
#include "engine/media/animation.h"
#include "engine/media/audio.h"
#include "engine/platform/host_activity.h"
#include "engine/testing/log_capture.h"
#include "engine/testing/test_engine.h"
#include "engine/ui/camera.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_dropdown.h"
#include "engine/ui/ui_image.h"
#include "engine/ui/ui_input_field.h"
#include "engine/ui/ui_layout.h"
#include "engine/ui/ui_pointer.h"
#include "engine/ui/ui_text.h"
#include "kiosk/GameNetwork.h"
#include "kiosk/GameTypeList.h"
#include "kiosk/GetMD5.h"
#include "relays/JoystickInput.h"
#include "scenes/KioskScenes.h"

namespace kiosk {
namespace {

using engine::LogType;

// Runs the carousel inside the real "browse" scene instead of a hand-made one. The fixture
// publishes a list of games in the static state of GameNetwork, loads the scene, lets virtual time
// pass and keeps a pointer to the carousel. Tests then act through the carousel's methods, its
// widgets or simulated pointer events, advance the clock, and read back fields, logs and played
// sounds. Build or BuildGames has to run before any helper that uses the carousel, and each
// further build replaces the scene and every tile pointer taken before.
constexpr engine::Color kGrey{0.5f, 0.5f, 0.5f, 1};
constexpr engine::Color kWhite{1, 1, 1, 1};

// Makes a distinct game for each number, so that a wrong tile shows up in any compared field. An
// empty name falls back to "Game i", so a test that wants a nameless game must clear the field
// afterwards.
GameTypeList Game(int i, std::string name = {}) {
  GameTypeList g;
  g.index = std::to_string(1000 + i);
  g.name = name.empty() ? "Game " + std::to_string(i) : name;
  g.path = "com.example.game" + std::to_string(i);
  g.bigpic = "Title " + std::to_string(i);
  // Even games get the label prefix 双人 and odd ones 单人: Game(0) is shown as "双人-Title 0" and
  // Game(1) as "单人-Title 1".
  g.doubles = i % 2 == 0 ? "0:1:5" : "0:5";
  g.smallpic = "pic" + std::to_string(i) + ".png";
  g.gamevideo = "https://media.test/v/full" + std::to_string(i) + ".mp4";
  g.smallgamevideo = "https://media.test/v/short" + std::to_string(i) + ".mp4";
  return g;
}

// GoogleTest makes a new fixture for each test, so the engine and its clock start afresh; the
// static lists, icons and video path in GameNetwork do not, and need an explicit reset.
class CarouselSceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Done here as well as in TearDown, so a test neither inherits state from earlier tests nor
    // leaves its own behind.
    GameNetwork::ResetSharedStateForTesting();
    // Scenes have to be registered before LoadScene can find "browse" by name.
    scenes::RegisterKioskScenes(engine(), "kiosk");
  }
  void TearDown() override { GameNetwork::ResetSharedStateForTesting(); }

  engine::Engine& engine() { return *test_engine_; }

  // Publishes `games` as category 0 (with icons unless told otherwise), loads "browse" and
  // lets the build and the first centring finish.
  void Build(std::vector<GameTypeList> games, bool icons = true) {
    if (icons) {
      for (const GameTypeList& g : games) {
        // The key must equal the game's smallpic, which is how a tile finds its picture.
        GameNetwork::myICON[g.smallpic] = std::make_shared<engine::Sprite>(
            std::make_shared<engine::Texture>(4, 4, g.smallpic));
      }
    }
    // The list must be in place before the scene loads, because the carousel builds its tiles from
    // it. The games are moved away here, so the icon loop above has to come first.
    GameNetwork::myCustomGameTypeList[0] = std::make_shared<GameList>(std::move(games));
    engine().LoadScene("browse");
    // One frame for the scene to come up; only then is the shared instance read.
    engine().Step();
    carousel_ = Vantrelle_Scroll::instance.Get();
    ASSERT_NE(carousel_, nullptr);
    engine().Advance(1.0);
  }
  // May be called repeatedly within one test; the scene is loaded anew and carousel_ points to the
  // new carousel.
  void BuildGames(int count) {
    std::vector<GameTypeList> games;
    for (int i = 0; i < count; ++i) games.push_back(Game(i));
    Build(std::move(games));
  }

  // The id is the index in elements, which stays fixed when the visible order changes, so Tile(2)
  // remains Game(2) after sorting. There is no range check: the id must belong to a built tile.
  MyCustomElementUI* Tile(int id) { return carousel_->elements[static_cast<size_t>(id)]; }
  float StripX() { return carousel_->parentImagesList->anchoredPosition.x; }
  engine::GameObject* ScrollView() { return carousel_->scrollRect->GetGameObject(); }
  // Compares final colours and scale, so call it only after enough time has passed for the fades
  // to end.
  void ExpectSelectedLook(int id, bool selected) {
    SCOPED_TRACE("tile " + std::to_string(id));
    MyCustomElementUI* tile = Tile(id);
    const engine::Color want = selected ? kWhite : kGrey;
    EXPECT_EQ(tile->image->color, want);
    EXPECT_EQ(tile->title->color, want);
    EXPECT_EQ(engine::GetTransform(*tile->GetGameObject()).localScale,
              selected ? carousel_->selectedScale : carousel_->normalScale);
  }

  // Declared by value, so it lives as long as the fixture; carousel_ only borrows an object of the
  // loaded scene.
  engine::testing::TestEngine test_engine_;
  Vantrelle_Scroll* carousel_ = nullptr;
};

TEST_F(CarouselSceneTest, BuildMakesOneTilePerGameAndSelectsTheFirst) {
  engine::testing::LogCapture log;
  std::vector<GameTypeList> games{Game(0), Game(1), Game(2)};
  games[1].smallpic = "missing.png";
  // With no icons at all, both a normal and an unknown picture name take the path without a
  // picture.
  GameNetwork::myICON.clear();
  Build(games, /*icons=*/false);
  // Fatal, because the checks below index the tiles directly.
  ASSERT_EQ(carousel_->buttons.size(), 3u);
  EXPECT_EQ(carousel_->selectedElementID, 0);
  EXPECT_EQ(Tile(0)->showText, "双人-Title 0");
  EXPECT_EQ(Tile(1)->showText, "单人-Title 1");
  EXPECT_EQ(Tile(1)->title->text, "单人-Title 1");
  EXPECT_EQ(Tile(1)->version->text, "Game 1");
  EXPECT_EQ(Tile(2)->path, "com.example.game2");
  EXPECT_EQ(Tile(2)->index, "1002");
  EXPECT_EQ(Tile(0)->image->sprite, nullptr);  // no picture yet: requested, not waited for
  // Tile 0 had two fade-ins and a fade-out of itself: it still ends selected.
  ExpectSelectedLook(0, true);
  ExpectSelectedLook(1, false);
  // The first key is still empty at this stage; the launch test shows it filled after a game has
  // been started. The visible version text is the game's name.
  EXPECT_EQ(carousel_->elementTitle->text, "");
  EXPECT_EQ(carousel_->elementVersion->text, "Game 0");
  EXPECT_EQ(log.Count(LogType::kInfo, "Showing element data"), 2u);
}

// Tiles are 340 apart. With four, the row's middle lies at 1.5, so tile 0 is centred at 1.5 * 340
// = 510; with five it is 2 * 340 = 680. The limits match half the tile count, rounded down, times
// 340: 680 for four and five, 0 for one.
TEST_F(CarouselSceneTest, CentringTargetsAndClampForFiveAndFourTiles) {
  struct Case {
    int tiles;
    int center;
    float first_x;
    float limit;
  };
  for (const Case& c : {Case{5, 2, 680, 680}, Case{4, 1, 510, 680}, Case{1, 0, 0, 0}}) {
    SCOPED_TRACE(c.tiles);
    BuildGames(c.tiles);
    // For an even count the middle button is the lower of the two: tile 1 of four.
    EXPECT_EQ(carousel_->CenterButton(), c.center);
    EXPECT_FLOAT_EQ(StripX(), c.first_x);  // tile 0 centred
    EXPECT_TRUE(carousel_->scrollRect->horizontal);
    // Far outside the range on purpose: a single frame must bring the strip back to the limit.
    carousel_->parentImagesList->anchoredPosition.x = 5000;
    engine().Step();
    EXPECT_FLOAT_EQ(StripX(), c.limit);
    carousel_->parentImagesList->anchoredPosition.x = -5000;
    engine().Step();
    EXPECT_FLOAT_EQ(StripX(), -c.limit);
  }
}

// Compares world positions, so the tile's place in the row and the strip's offset must cancel out.
// Tile 4 of six stands 1.5 steps, or 510, right of the middle, and the strip has to move to -510.
TEST_F(CarouselSceneTest, CentredTileStandsOnTheCentreMarker) {
  BuildGames(6);
  carousel_->SelectButtonByID_Click(4);
  engine().Advance(1.0);
  engine().Step();
  const glm::vec3 tile = engine::GetTransform(*Tile(4)->GetGameObject()).Position();
  EXPECT_NEAR(tile.x, carousel_->center->Position().x, 1e-3);
}

TEST_F(CarouselSceneTest, MovesWrapAroundAndStartFromTheEndsWithoutSelection) {
  BuildGames(4);
  carousel_->SelectDownOrLeftButton_Click();
  EXPECT_EQ(carousel_->selectedElementID, 3);  // left from the first: the last
  carousel_->SelectUpOrRightButton_Click();
  EXPECT_EQ(carousel_->selectedElementID, 0);  // right from the last: the first
  carousel_->SelectUpOrRightButton_Click();
  EXPECT_EQ(carousel_->selectedElementID, 1);

  // The selection is held as an id and as a position among the visible tiles; clearing it means
  // setting both to -1. A move must then start from an end instead of counting on from -1.
  carousel_->selectedElementID = -1;
  carousel_->selectedElementPos = -1;
  carousel_->SelectUpOrRightButton_Click();
  EXPECT_EQ(carousel_->selectedElementID, 0);
  carousel_->selectedElementID = -1;
  carousel_->selectedElementPos = -1;
  carousel_->SelectDownOrLeftButton_Click();
  EXPECT_EQ(carousel_->selectedElementID, 3);
}

// With one tile a move leads back to the same tile. Sound and animation still answer the key
// press, but the element data is not shown again.
TEST_F(CarouselSceneTest, OneVisibleTileStaysSelectedButSoundsAndAnimates) {
  BuildGames(1);
  engine::testing::LogCapture log;
  // Counts are taken after the build, which has already played things of its own, so only the two
  // moves are measured.
  const int plays = carousel_->animButton->PlayCount();
  const size_t sounds = engine::AudioJournal::Entries().size();
  carousel_->SelectUpOrRightButton_Click();
  carousel_->animButton->Stop();
  carousel_->SelectDownOrLeftButton_Click();
  EXPECT_EQ(carousel_->selectedElementID, 0);
  EXPECT_EQ(carousel_->animButton->PlayCount(), plays + 2);
  EXPECT_EQ(engine::AudioJournal::Entries().size(), sounds + 2);
  EXPECT_FALSE(log.Contains(LogType::kInfo, "Showing element data"));
  EXPECT_TRUE(log.Contains(LogType::kInfo, "selectedElementPos =0"));
}

TEST_F(CarouselSceneTest, DragReleasedBetweenTwoTilesSnapsToTheLaterOne) {
  BuildGames(5);
  engine::ui::PointerEventData data;
  // The same event object serves for the whole gesture, since the drag only needs its delta
  // changed.
  engine::ui::SendBeginDrag(*ScrollView(), data);
  EXPECT_TRUE(carousel_->center->GetComponent<engine::ui::Image>()->Enabled());
  // Tile k is centred at x = 340 * (2 - k): 170 is halfway between tiles 1 and 2.
  data.delta = {170 - StripX(), 0};
  // The strip starts at 680 with tile 0 centred, so the delta is -510. Tile 1 would be centred at
  // 340 and tile 2 at 0, which leaves both exactly 170 away.
  engine::ui::SendDrag(*ScrollView(), data);
  // Fatal, because without an exact tie the snap below would prove nothing about how ties are
  // decided.
  ASSERT_FLOAT_EQ(StripX(), 170);
  engine::ui::SendEndDrag(*ScrollView(), data);
  EXPECT_EQ(carousel_->selectedElementID, 2);
  EXPECT_FALSE(carousel_->center->GetComponent<engine::ui::Image>()->Enabled());
  engine().Advance(1.0);
  EXPECT_FLOAT_EQ(StripX(), 0);
}

// Covers a category without a list, then a strip emptied by hand and rebuilt. In both empty states
// nothing may be selected, and centring must do nothing.
TEST_F(CarouselSceneTest, EmptyCategoryAndClearedStripStayEmptyAndQuiet) {
  GameNetwork::myCustomGameTypeList.clear();  // no list for the category yet
  engine().LoadScene("browse");
  engine().Advance(1.0);
  carousel_ = Vantrelle_Scroll::instance.Get();
  ASSERT_NE(carousel_, nullptr);
  EXPECT_TRUE(carousel_->buttons.empty());
  EXPECT_EQ(carousel_->selectedElementID, -1);

  BuildGames(3);
  engine::testing::LogCapture log;
  // Keeps Restart from selecting a tile, which is why the id is still -1 after the rebuild.
  carousel_->selectRandomAtStart = false;
  carousel_->ClearButtons();
  carousel_->LerpToNearestButton();
  EXPECT_EQ(log.Entries().size(), 1u);  // "Buttons cleared" only
  carousel_->StartRoutine(carousel_->Restart());
  engine().Advance(1.0);
  EXPECT_EQ(carousel_->buttons.size(), 3u);  // rebuilt, old tiles gone
  EXPECT_EQ(carousel_->selectedElementID, -1);
  carousel_->SelectUpOrRightButton_Click();  // the relay selects later
  EXPECT_EQ(carousel_->selectedElementID, 0);
}

// The moves come two frames apart, so a tile loses the selection while its fade-in is still
// running. The later fade-out must win, or a passed tile would stay white.
TEST_F(CarouselSceneTest, QuickMovesLeaveEveryPassedTileGreyAndTheLastWhite) {
  BuildGames(6);
  for (int i = 0; i < 4; ++i) {
    carousel_->SelectUpOrRightButton_Click();
    engine().RunFrames(2);
  }
  engine().Advance(1.0);
  EXPECT_EQ(carousel_->selectedElementID, 4);
  for (int id = 0; id < 6; ++id) ExpectSelectedLook(id, id == 4);
}

TEST_F(CarouselSceneTest, PreviewStartsAboutOnePointSevenSecondsAfterAChange) {
  BuildGames(4);
  ASSERT_NE(engine().FindObject("Background"), nullptr);
  // Lets the preview of the first selection run before the path is cleared; otherwise it could
  // fill the path and hide a wrong delay.
  engine().Advance(2.0);
  GameNetwork::videopath.clear();
  carousel_->SelectUpOrRightButton_Click();
  // The two steps bracket the delay: nothing at 1.6 seconds, the preview by 1.8.
  engine().Advance(1.6);
  EXPECT_EQ(GameNetwork::videopath, "");
  engine().Advance(0.2);
  // No downloaded copy of the full preview: the small one plays.
  EXPECT_EQ(GameNetwork::videopath, Tile(1)->smallgamevideo);
}

// The first change schedules a preview for about 1.7 seconds later. Tile 3 is selected at 1.2, so
// at 1.8 only the older call has come due, and it must read the current selection instead of the
// tile it was started for.
TEST_F(CarouselSceneTest, PreviewBelongsToTheTileSelectedWhenItRuns) {
  BuildGames(4);
  engine().Advance(2.0);
  carousel_->SelectUpOrRightButton_Click();
  engine().Advance(1.2);  // background settled, preview pending
  carousel_->SelectButtonByID_Click(3);
  engine().Advance(0.6);  // the older call fires now
  EXPECT_EQ(GameNetwork::videopath, Tile(3)->smallgamevideo);
}

TEST_F(CarouselSceneTest, ReturnFromAGameReplaysTheSelectedTilesPreview) {
  BuildGames(4);
  carousel_->SelectUpOrRightButton_Click();
  engine().Advance(2.0);
  ASSERT_EQ(GameNetwork::videopath, Tile(1)->smallgamevideo);
  // The launch takes the background away; the host's return message brings it back and
  // replays the preview the carousel recorded: the selected tile's.
  engine().Destroy(engine().FindObject("Background"));
  // A frame for the destruction to take effect, so the message really finds no background.
  engine().Step();
  engine::testing::LogCapture log;
  // The checks follow without any time passing, so the replay has to happen within the message
  // itself and not through the delayed path.
  engine().FindObject(engine::HostBridge::kCallbackObjectName)->SendMessage("GetAndroidCallBack", "0");
  EXPECT_NE(engine().FindObject("Background"), nullptr);
  EXPECT_EQ(GameNetwork::videopath, Tile(1)->smallgamevideo);
  EXPECT_FALSE(log.Contains(LogType::kInfo, "gameVideo is null"));
  // The next change cross-fades the new background and previews the new tile.
  carousel_->SelectUpOrRightButton_Click();
  engine().Advance(2.0);
  EXPECT_EQ(GameNetwork::videopath, Tile(2)->smallgamevideo);
}

TEST_F(CarouselSceneTest, DownloadedFullPreviewPlaysOnlyWhenItsHeaderIsAVideo) {
  struct Case {
    const char* name;
    std::string bytes;
    bool full;
  };
  // An MP4 file carries the type "ftyp" in bytes 4 to 7, after a four-byte size. Replacing four
  // characters by four keeps the length at 32.
  std::string mp4(32, '\0');
  mp4.replace(4, 4, "ftyp");
  const Case cases[] = {
      {"valid header", mp4, true},
      {"shorter than the header", mp4.substr(0, 10), false},
      {"not a video", std::string(32, 'x'), false},
  };
  BuildGames(3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string url = Tile(0)->gamevideo;
    // The cached copy is found by a name derived from the URL: the cleaned URL plus its extension.
    // Each round overwrites the same file, and the temporary stream closes at the end of the
    // statement, so the bytes are on disk before PlayMp4 looks.
    std::ofstream(test_engine_.DataFolder() / (GetMD5::RemoveSpecialCharacters(url) +
                                               GameNetwork::GetFileExtension(url)),
                  std::ios::binary)
        << c.bytes;
    // Called directly to skip the delay; tile 0 is the one selected after the build.
    carousel_->PlayMp4();
    // Even when the downloaded copy is accepted, the recorded path is the full preview's URL, not
    // the file's name.
    EXPECT_EQ(GameNetwork::videopath, c.full ? url : Tile(0)->smallgamevideo);
  }
}

// A click on an unselected tile selects it, and a click on the selected one launches. The launch
// locks both the button and the tile's own handler.
TEST_F(CarouselSceneTest, SecondClickLaunchesOnceAndLocksForTenSeconds) {
  BuildGames(3);
  engine::testing::LogCapture log;
  engine::ui::PointerEventData left;
  engine::ui::SendPointerClick(*Tile(1)->GetGameObject(), left);
  EXPECT_EQ(carousel_->selectedElementID, 1);  // first click: only selection
  EXPECT_FALSE(log.Contains(LogType::kInfo, "id: "));
  engine::ui::SendPointerClick(*Tile(1)->GetGameObject(), left);
  EXPECT_TRUE(log.Contains(LogType::kInfo, "Selected again, button deactivated"));
  EXPECT_TRUE(log.Contains(LogType::kInfo, "id: com.example.game1, name: 1001"));
  EXPECT_FALSE(Tile(1)->button->interactable);
  // This call does not pass through the button, so interactable alone cannot stop it; the handler
  // has to refuse by itself, and the log count stays at one.
  Tile(1)->SelectThis_Click();  // the gamepad's confirm, past the locked button
  EXPECT_EQ(log.Count(LogType::kInfo, "id: com.example.game1"), 1u);
  engine().Advance(10.5);
  EXPECT_TRUE(Tile(1)->button->interactable);

  // The keys now hold the launch data; a right click selects without launching.
  engine::ui::PointerEventData right;
  right.button = engine::ui::PointerButton::kRight;
  // Moves the selection away, so the first right click has something to select and the second
  // meets an already selected tile, where a left click would launch.
  carousel_->SelectButtonByID_Click(0);
  engine::ui::SendPointerClick(*Tile(1)->GetGameObject(), right);
  engine::ui::SendPointerClick(*Tile(1)->GetGameObject(), right);
  EXPECT_EQ(carousel_->selectedElementID, 1);
  EXPECT_EQ(carousel_->elementTitle->text, "com.example.game1");
  EXPECT_EQ(carousel_->elementVersion->text, "1001");
  EXPECT_EQ(log.Count(LogType::kInfo, "id: com.example.game1"), 1u);
}

// The groups are 0-9 at index 0, A to N at 1 to 14, Ñ at 15, O to Z at 16 to 27 and Others at 28,
// which makes 29. Lower-case ñ finds its group, while É is not treated as E and goes to Others.
TEST_F(CarouselSceneTest, GroupingByVersionMakesTwentyNineGroupsWithEnyeAndOthers) {
  std::vector<GameTypeList> games{Game(0, "Zelda"), Game(1, "ñandu"), Game(2, "3D Tetris"),
                                  Game(3, "Éclair"), Game(4, " ")};
  // Game() would replace an empty name by its default, hence the blank above that is emptied here.
  games[4].name = "";
  Build(games);
  ASSERT_EQ(carousel_->groups.size(), 29u);
  EXPECT_EQ(carousel_->groups[15]->GroupName(), "Ñ");
  EXPECT_EQ(carousel_->groups[28]->GroupName(), "Others");
  carousel_->GroupByDropDown->SetValue(2);
  const char* expected[] = {"Z", "Ñ", "0-9", "Others", "Others"};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Tile(i)->actualGroup->GroupName(), expected[i]) << i;
  EXPECT_EQ(carousel_->groups[28]->groupElementsCount->text, "2 elements");
  // Index 27 is Z, with Zelda alone; it also checks the singular form of the label.
  EXPECT_EQ(carousel_->groups[27]->groupElementsCount->text, "1 element");
  EXPECT_EQ(carousel_->groups[1]->groupElementsCount->text, "0 elements");

  carousel_->GroupByDropDown->SetValue(1);  // titles begin with 双人 / 单人
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Tile(i)->actualGroup->GroupName(), "Others");
}

TEST_F(CarouselSceneTest, OpeningAGroupPutsNeighbourOrReturnButtonsAtTheEnds) {
  Build({Game(0, "Alpha"), Game(1, "Ceres"), Game(2, "Zelda"), Game(3, "Éclair")});
  carousel_->GroupByDropDown->SetValue(2);
  engine().Advance(0.5);
  auto group = [&](const std::string& name) {
    for (Vantrelle_Group* g : carousel_->groups) {
      if (g->GroupName() == name) return g;
    }
    return static_cast<Vantrelle_Group*>(nullptr);
  };
  struct Case {
    const char* open;
    const char* left;   // "返回" for a return button
    const char* right;
    int visible;
  };
  const Case cases[] = {{"A", "返回", "C", 1}, {"Z", "C", "返回", 1}, {"Others", "Z", "返回", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.open);
    group(c.open)->OpenGroup_Click();
    engine().Step();
    ASSERT_NE(carousel_->LeftEndButton(), nullptr);
    ASSERT_NE(carousel_->RightEndButton(), nullptr);
    EXPECT_EQ(carousel_->LeftEndButton()->GetComponent<Vantrelle_Group>()->GroupName(), c.left);
    EXPECT_EQ(carousel_->RightEndButton()->GetComponent<Vantrelle_Group>()->GroupName(), c.right);
    EXPECT_EQ(carousel_->activeButtons.size(), static_cast<size_t>(c.visible));
    const auto& strip = carousel_->parentImagesList->GetGameObject()->Children();
    EXPECT_EQ(strip.front().get(), carousel_->LeftEndButton());
  }
  // The return button leads back to the group list.
  carousel_->RightEndButton()->GetComponent<Vantrelle_Group>()->OpenGroup_Click();
  engine().Advance(0.5);
  EXPECT_FALSE(carousel_->panelImages->GetGameObject()->ActiveSelf());
  EXPECT_TRUE(carousel_->panelGroups->GetGameObject()->ActiveSelf());
}

TEST_F(CarouselSceneTest, SearchIgnoresCaseAndSurvivesBadPatterns) {
  // The third name is a long run of a's closed by a b, the kind of text on which nested
  // repetitions make a backtracking matcher try a huge number of splits before it fails.
  Build({Game(0, "Super Mario"), Game(1, "Zelda"), Game(2, std::string(40, 'a') + "b")});
  struct Case {
    const char* text;
    const char* results;
    size_t visible;
  };
  // The "e" row also shows what is searched: every title label contains an e through "Title", yet
  // only Super Mario and Zelda match, so the name decides. Invalid patterns count as no match, and
  // an empty text shows all tiles with no result line.
  const Case cases[] = {
      {"MARIO", "1 result", 1},
      {"(", "No results", 0},                     // not a valid expression
      {"[z-a]", "No results", 0},
      {"^(a+)+$", "No results", 0},               // catastrophic for a backtracking matcher
      {"(a|aa)*c", "No results", 0},
      {"a{2000}", "No results", 0},               // over RE2's repeat bound: invalid
      {"e", "2 results", 2},
      {"", "", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Setting the text raises onValueChanged, so the search has finished when the next line reads
    // the results.
    carousel_->searchInputField->SetText(c.text);
    EXPECT_EQ(carousel_->searchNumResults->text, c.results);
    EXPECT_EQ(carousel_->activeButtons.size(), c.visible);
  }
  // The same text again does not restart the centring.
  carousel_->searchInputField->SetText("zelda");
  carousel_->SelectButtonByID_Click(1);
  engine().Advance(1.0);
  carousel_->parentImagesList->anchoredPosition.x = 0;  // within the clamp for one tile
  carousel_->SearchElements_Click();
  engine().Advance(1.0);
  EXPECT_FLOAT_EQ(StripX(), 0);
}

// Sorting the names b, a, b, a puts tiles 1 and 3 before 0 and 2; equal names keep their catalogue
// order.
TEST_F(CarouselSceneTest, OrderingIsStableAndKeepsIdsAndSelection) {
  Build({Game(0, "b"), Game(1, "a"), Game(2, "b"), Game(3, "a")});
  carousel_->SelectButtonByID_Click(2);
  carousel_->OrderByDropDown->SetValue(1);  // by name, ties by the first key ("")
  std::vector<int> order;
  for (engine::GameObject* b : carousel_->activeButtons) {
    order.push_back(b->GetComponent<MyCustomElementUI>()->elementID);
  }
  EXPECT_EQ(order, (std::vector<int>{1, 3, 0, 2}));
  EXPECT_EQ(carousel_->selectedElementID, 2);
  // The selected id stays 2 while its position becomes 3, the last place in the new order.
  EXPECT_EQ(carousel_->selectedElementPos, 3);
  EXPECT_EQ(Tile(2)->elementID, 2);  // ids and `elements` unchanged

  // Every first key is "": the stable order is the catalogue's again.
  carousel_->OrderByDropDown->SetValue(0);
  order.clear();
  for (engine::GameObject* b : carousel_->activeButtons) {
    order.push_back(b->GetComponent<MyCustomElementUI>()->elementID);
  }
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
}

TEST_F(CarouselSceneTest, InitializeWithElementShowsTheVersionLabelAndClearingForgetsIt) {
  BuildGames(3);
  carousel_->selectedElementAtStart = Tile(1);
  carousel_->StartRoutine(carousel_->IE_InitializeWithElement());
  // Checked without a frame in between, so the routine must select before its first wait.
  EXPECT_EQ(carousel_->selectedElementID, 1);
  // This start path adds the prefix "Version: ", which ordinary selection does not.
  EXPECT_EQ(carousel_->elementVersion->text, "Version: Game 1");
  engine().Advance(1.0);
  ExpectSelectedLook(1, true);
  carousel_->ClearButtons();
  // The field points at a tile that clearing destroys, so it must not keep the old address.
  EXPECT_EQ(carousel_->selectedElementAtStart, nullptr);
}

TEST_F(CarouselSceneTest, GamepadRelayDrivesThisScenesCarousel) {
  BuildGames(3);
  auto* relay = engine().FindComponent<JoystickInput>();
  ASSERT_NE(relay, nullptr);
  // The relay must hold the carousel of the scene just loaded, or its moves would go to another
  // one.
  EXPECT_EQ(relay->vantrelle_Scroll, carousel_);
  relay->OnClickRp();
  EXPECT_EQ(carousel_->selectedElementID, 1);
  relay->OnClickLp();
  relay->OnClickLp();
  EXPECT_EQ(carousel_->selectedElementID, 2);  // wrapped from the first to the last
}

// The viewport turns by +90 degrees and each tile by -90, so the two cancel and the pictures stay
// upright while the strip runs vertically.
TEST_F(CarouselSceneTest, VerticalStripTurnsEveryTileUpright) {
  BuildGames(2);
  carousel_->vertical = true;
  carousel_->selectRandomAtStart = true;
  // The tiles are rebuilt because the flag was set after the first build had already placed them.
  carousel_->ClearButtons();
  carousel_->StartRoutine(carousel_->Restart());
  engine().Advance(0.5);
  const glm::quat turned = glm::angleAxis(glm::radians(-90.0f), glm::vec3(0, 0, 1));
  for (engine::GameObject* b : carousel_->buttons) {
    const glm::quat q = engine::GetTransform(*b).localRotation;
    // For unit quaternions a dot product of 1 means the same rotation.
    EXPECT_NEAR(glm::dot(q, turned), 1.0f, 1e-5);
  }
  EXPECT_NEAR(glm::dot(carousel_->viewport->localRotation,
                       glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 0, 1))),
              1.0f, 1e-5);
}


// --- the strip under quick, awkward input ---

// `count` games named "<prefix> 0", "<prefix> 1", ... with ids from `first`.
std::vector<GameTypeList> Category(const std::string& prefix, int count, int first) {
  std::vector<GameTypeList> games;
  for (int i = 0; i < count; ++i) games.push_back(Game(first + i, prefix + " " + std::to_string(i)));
  return games;
}

class CarouselInputTest : public CarouselSceneTest {
 protected:
  // Categories 1 and 2 beside the strip's category 0.
  void PublishMoreCategories() {
    GameNetwork::myCustomGameTypeList[1] = std::make_shared<GameList>(Category("One", 4, 10));
    GameNetwork::myCustomGameTypeList[2] = std::make_shared<GameList>(Category("Two", 5, 20));
  }
  JoystickInput* Relay() {
    auto* relay = engine().FindComponent<JoystickInput>();
    EXPECT_NE(relay, nullptr);
    return relay;
  }
  // The tiles standing in the strip, destroyed ones left out.
  std::vector<MyCustomElementUI*> StripTiles() {
    std::vector<MyCustomElementUI*> out;
    for (const auto& child : carousel_->parentImagesList->GetGameObject()->Children()) {
      if (child->IsDestroyPending()) continue;
      if (auto* tile = child->GetComponent<MyCustomElementUI>()) out.push_back(tile);
    }
    return out;
  }
  size_t StripChildren() {
    size_t n = 0;
    for (const auto& child : carousel_->parentImagesList->GetGameObject()->Children()) {
      if (!child->IsDestroyPending()) ++n;
    }
    return n;
  }
  Vantrelle_Group* Group(const std::string& name) {
    for (Vantrelle_Group* g : carousel_->groups) {
      if (g->GroupName() == name) return g;
    }
    return nullptr;
  }
};

TEST_F(CarouselInputTest, QuickCategoryStepsBuildTheLastCategoryAskedOnce) {
  struct Case {
    const char* name;
    bool during_first_build;  // the first step comes before the scene's own build has run
    double gap;               // seconds between the steps; < 0: one frame
  };
  const Case cases[] = {
      {"same frame", false, 0},
      {"one frame apart", false, -1},
      {"0.05 s apart", false, 0.05},
      {"during the scene's own build", true, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameNetwork::isDoules = 0;
    PublishMoreCategories();
    if (c.during_first_build) {
      GameNetwork::myCustomGameTypeList[0] = std::make_shared<GameList>(Category("Zero", 6, 0));
      engine().LoadScene("browse");
      engine().Step();
      carousel_ = Vantrelle_Scroll::instance.Get();
      ASSERT_NE(carousel_, nullptr);
    } else {
      Build(Category("Zero", 6, 0));
      PublishMoreCategories();
    }
    JoystickInput* relay = Relay();
    relay->OnClickDp();
    if (c.gap < 0) {
      engine().Step();
    } else if (c.gap > 0) {
      engine().Advance(c.gap);
    }
    relay->OnClickDp();
    engine().Advance(1.5);
    EXPECT_EQ(GameNetwork::isDoules, 2);
    ASSERT_EQ(carousel_->buttons.size(), 5u);
    const std::vector<MyCustomElementUI*> tiles = StripTiles();
    ASSERT_EQ(tiles.size(), 5u);
    for (MyCustomElementUI* tile : tiles) EXPECT_EQ(tile->myCustomData->versionData.rfind("Two ", 0), 0u);
  }
}

TEST_F(CarouselInputTest, CategoryChangeLeavesGroupingForTheNewStrip) {
  struct Case {
    const char* name;
    const char* open;  // the group open at the change; null: the group list is shown
  };
  for (const Case& c : {Case{"group list shown", nullptr}, Case{"group open", "A"}}) {
    SCOPED_TRACE(c.name);
    GameNetwork::isDoules = 0;
    Build({Game(0, "Alpha"), Game(1, "Ceres"), Game(2, "Zelda"), Game(3, "Éclair")});
    PublishMoreCategories();
    carousel_->GroupByDropDown->SetValue(2);
    engine().Advance(0.5);
    if (c.open != nullptr) {
      Group(c.open)->OpenGroup_Click();
      engine().Advance(0.5);
      ASSERT_NE(carousel_->LeftEndButton(), nullptr);  // a return button in the strip
    }
    Relay()->OnClickDp();
    engine().Advance(2.0);

    // Only the new category's tiles stand in the strip, ungrouped, and the controls say so.
    EXPECT_EQ(StripChildren(), 4u);
    EXPECT_EQ(StripTiles().size(), 4u);
    EXPECT_EQ(carousel_->LeftEndButton(), nullptr);
    EXPECT_EQ(carousel_->RightEndButton(), nullptr);
    EXPECT_TRUE(carousel_->panelImages->GetGameObject()->ActiveSelf());
    EXPECT_FALSE(carousel_->panelGroups->GetGameObject()->ActiveSelf());
    EXPECT_EQ(carousel_->GroupByDropDown->Value(), 0);
    EXPECT_EQ(carousel_->GroupByDropDown->captionText->text, "不分组");
    // The tile the relay picked stands on the centre marker.
    ASSERT_NE(carousel_->selectedElementID, -1);
    engine().Step();
    const glm::vec3 tile = engine::GetTransform(*Tile(carousel_->selectedElementID)->GetGameObject()).Position();
    EXPECT_NEAR(tile.x, carousel_->center->Position().x, 1e-3);
  }
}

// A category change starts the new strip unfiltered, and the search controls say so.
TEST_F(CarouselInputTest, CategoryChangeClearsTheSearchWithItsResults) {
  GameNetwork::isDoules = 0;
  Build(Category("Zero", 6, 0));
  PublishMoreCategories();
  carousel_->searchInputField->SetText("Zero 1");
  ASSERT_EQ(carousel_->searchNumResults->text, "1 result");

  Relay()->OnClickDp();
  engine().Advance(2.0);
  EXPECT_EQ(GameNetwork::isDoules, 1);
  EXPECT_EQ(carousel_->searchInputField->text(), "");
  EXPECT_TRUE(carousel_->searchInputField->placeholder->Enabled()) << "the hint shows again";
  EXPECT_EQ(carousel_->searchNumResults->text, "");
  EXPECT_EQ(carousel_->activeButtons.size(), 4u) << "every game of the new category shows";
  EXPECT_NE(carousel_->selectedElementID, -1);

  // Searching the new strip works as on a fresh one, the old text included.
  carousel_->searchInputField->SetText("Zero 1");
  EXPECT_EQ(carousel_->searchNumResults->text, "No results");
  carousel_->searchInputField->SetText("one 2");
  EXPECT_EQ(carousel_->searchNumResults->text, "1 result");
}

TEST_F(CarouselInputTest, ClearedStripWithoutRebuildStandsStill) {
  BuildGames(6);
  ASSERT_EQ(carousel_->CenterButton(), 2);
  carousel_->ClearButtons();
  std::vector<float> xs;
  for (int i = 0; i < 4; ++i) {
    engine().Step();
    xs.push_back(StripX());
  }
  EXPECT_EQ(xs, (std::vector<float>{0, 0, 0, 0}));
}

TEST_F(CarouselInputTest, SearchHidingTheSelectionLeavesOnlyVisibleTilesToMoveToAndLaunch) {
  struct Case {
    const char* name;
    const char* search;
    int move;        // +1 right, -1 left, 0 none
    int selected;    // afterwards
    bool launches;   // the confirm launches the selected game
  };
  const Case cases[] = {
      {"right goes to a visible tile", "Game [12]", +1, 1, true},
      {"left goes to a visible tile", "Game [12]", -1, 2, true},
      {"hidden selection is not launched", "Game [12]", 0, 5, false},
      {"nothing visible: nothing to move to or launch", "nothing", +1, 5, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BuildGames(6);
    JoystickInput* relay = Relay();
    carousel_->SelectButtonByID_Click(5);
    engine().Advance(1.0);
    carousel_->searchInputField->SetText(c.search);
    ASSERT_FALSE(Tile(5)->GetGameObject()->ActiveSelf());
    if (c.move > 0) relay->OnClickRp();
    if (c.move < 0) relay->OnClickLp();
    EXPECT_EQ(carousel_->selectedElementID, c.selected);
    engine::testing::LogCapture log;
    relay->OnClickStart();  // the selected tile: a launch
    EXPECT_EQ(log.Contains(LogType::kInfo, "id: "), c.launches);
    if (c.launches) {
      EXPECT_TRUE(log.Contains(LogType::kInfo, "id: " + Tile(c.selected)->path));
    }
  }
}

TEST_F(CarouselInputTest, LongSearchTextIsCutBetweenCharacters) {
  Build({Game(0, "Super Mario"), Game(1, "Zelda")});
  struct Case {
    const char* name;
    std::string text;
  };
  auto pad = [](std::string head, size_t to) {
    while (head.size() + 2 <= to) head += "b?";
    return head;
  };
  // Each text straddles the 256-byte limit with a character of 2, 3 or 4 bytes.
  const Case cases[] = {
      {"two-byte character", pad("Mario", 255) + "é" + "tail"},
      {"three-byte character", pad("ario", 254) + "马" + "tail"},
      {"four-byte character", pad("Mario", 253) + "😀" + "tail"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_GT(c.text.size(), 256u);
    carousel_->searchInputField->SetText(c.text);
    EXPECT_EQ(carousel_->searchNumResults->text, "1 result");
    ASSERT_EQ(carousel_->activeButtons.size(), 1u);
    EXPECT_EQ(carousel_->activeButtons[0], Tile(0)->GetGameObject());
  }
}

// --- A long strip: what is shown, and a build spread over frames ---

// More than one frame's share of tiles, and not a multiple of it.
constexpr int kLong = static_cast<int>(Vantrelle_Scroll::kTilesPerFrame) * 2 + 50;

std::shared_ptr<GameList> LongList(int count, const std::string& prefix) {
  auto games = std::make_shared<GameList>();
  for (int i = 0; i < count; ++i) games->push_back(Game(i, prefix + std::to_string(i)));
  return games;
}

engine::GameObject* ContentOf(engine::GameObject* button) {
  return button->GetComponent<ShowUIWhenIsVisible>()->content;
}

// What refreshing every visible tile would give: content on exactly for the tiles on screen.
void ExpectOnlyTilesOnScreenShown(engine::Engine& engine, const Vantrelle_Scroll& carousel) {
  const engine::Camera* camera = engine::Camera::Main(engine);
  ASSERT_NE(camera, nullptr);
  int shown = 0;
  for (engine::GameObject* button : carousel.activeButtons) {
    const bool on_screen = RendererExtensions::IsVisibleFrom(engine::FindRectTransform(*button), camera);
    SCOPED_TRACE("tile " + std::to_string(button->GetComponent<MyCustomElementUI>()->elementID));
    EXPECT_EQ(ContentOf(button)->ActiveSelf(), on_screen);
    if (on_screen) ++shown;
  }
  EXPECT_GT(shown, 0);
}

// Tiles drawn with their content (a hidden tile keeps its content's flag, but is not drawn).
int DrawnWithContent(const Vantrelle_Scroll& carousel) {
  int shown = 0;
  for (const auto& child : carousel.parentImagesList->GetGameObject()->Children()) {
    auto* visibility = child->GetComponent<ShowUIWhenIsVisible>();
    if (visibility != nullptr && visibility->content->ActiveInHierarchy()) ++shown;
  }
  return shown;
}

// A category change as the gamepad relay makes it.
void ChangeCategory(Vantrelle_Scroll& carousel, int category, bool select_first) {
  GameNetwork::isDoules = category;
  carousel.selectRandomAtStart = select_first;
  carousel.ClearButtons();
  carousel.LerpToNearestButton();
  carousel.StartRoutine(carousel.Restart());
}

TEST_F(CarouselSceneTest, LongStripShowsExactlyTheTilesOnScreenAfterEveryMove) {
  BuildGames(kLong);
  ASSERT_EQ(carousel_->buttons.size(), static_cast<size_t>(kLong));
  engine::ui::PointerEventData drag;
  struct Step {
    const char* what;
    std::function<void()> act;
  };
  const std::vector<Step> steps = {
      {"after the build", [] {}},
      {"three quick moves right", [&] {
         for (int i = 0; i < 3; ++i) {
           carousel_->SelectUpOrRightButton_Click();
           engine().RunFrames(2);
         }
       }},
      {"left from the first wraps to the far end", [&] {
         carousel_->SelectButtonByID_Click(0);
         engine().Advance(1.0);
         carousel_->SelectDownOrLeftButton_Click();
       }},
      {"a jump into the middle", [&] { carousel_->SelectButtonByID_Click(kLong / 2 + 1); }},
      {"a drag of three and a half tiles", [&] {
         engine::ui::SendBeginDrag(*carousel_->scrollRect->GetGameObject(), drag);
         drag.delta = {-340 * 3.5f, 0};
         engine::ui::SendDrag(*carousel_->scrollRect->GetGameObject(), drag);
         engine().RunFrames(12);
         engine::ui::SendEndDrag(*carousel_->scrollRect->GetGameObject(), drag);
       }},
      // These refresh before the row is laid out again (tiles placed as they were): the next
      // refresh, here a scroll event, puts right what is on screen.
      {"a search that keeps every tenth game or so", [&] {
         carousel_->searchInputField->SetText("Game 1");
         engine().RunFrames(1);
         carousel_->OnScroll();
       }},
      {"ordered by name", [&] {
         carousel_->OrderByDropDown->SetValue(1);
         engine().RunFrames(1);
         carousel_->OnScroll();
       }},
      {"the search cleared", [&] { carousel_->searchInputField->SetText(""); }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.act();
    engine().Advance(1.0);
    ExpectOnlyTilesOnScreenShown(engine(), *carousel_);
    // Off-screen tiles stay hidden: a handful are drawn, not the catalogue.
    EXPECT_LE(DrawnWithContent(*carousel_), 10);
  }
}

TEST_F(CarouselSceneTest, LongUprightStripShowsExactlyTheTilesOnScreen) {
  BuildGames(kLong);
  carousel_->vertical = true;
  ChangeCategory(*carousel_, 0, /*select_first=*/true);
  engine().Advance(1.5);
  ExpectOnlyTilesOnScreenShown(engine(), *carousel_);
  carousel_->SelectButtonByID_Click(kLong - 3);
  engine().Advance(1.0);
  ExpectOnlyTilesOnScreenShown(engine(), *carousel_);
}

TEST_F(CarouselSceneTest, LongCategoryIsMadeOverFramesHiddenThenSelectedAndCentred) {
  GameNetwork::myCustomGameTypeList[0] = LongList(kLong, "Game ");
  engine().LoadScene("browse");
  engine().Step();
  carousel_ = Vantrelle_Scroll::instance.Get();
  ASSERT_NE(carousel_, nullptr);
  // The first step waits 0.1 s; then a frame's share of tiles a frame, none of them shown and
  // nothing selected until the last.
  std::vector<size_t> made;
  for (int frame = 0; frame < 12 && carousel_->selectedElementID < 0; ++frame) {
    engine().Step();
    if (carousel_->selectedElementID < 0) {
      EXPECT_EQ(DrawnWithContent(*carousel_), 0) << "frame " << frame;
      if (!carousel_->buttons.empty()) made.push_back(carousel_->buttons.size());
    }
  }
  const size_t share = Vantrelle_Scroll::kTilesPerFrame;
  EXPECT_EQ(made, (std::vector<size_t>{share, 2 * share}));
  ASSERT_EQ(carousel_->buttons.size(), static_cast<size_t>(kLong));
  EXPECT_EQ(carousel_->selectedElementID, 0);
  EXPECT_EQ(carousel_->activeButtons.size(), static_cast<size_t>(kLong));
  for (int i = 0; i < kLong; ++i) {
    MyCustomElementUI* tile = carousel_->elements[static_cast<size_t>(i)];
    ASSERT_EQ(tile->elementID, i);
    ASSERT_EQ(tile->elementPos, i);
    ASSERT_EQ(tile->path, "com.example.game" + std::to_string(i));  // catalogue order
  }
  engine().Advance(1.0);
  // Centred as any strip: the first tile on the centre marker.
  const glm::vec3 first = engine::GetTransform(*carousel_->buttons[0]).Position();
  EXPECT_NEAR(first.x, carousel_->center->Position().x, 1e-2f);
  EXPECT_TRUE(carousel_->scrollRect->horizontal);
  ExpectOnlyTilesOnScreenShown(engine(), *carousel_);
}

TEST_F(CarouselSceneTest, ACategoryChangeDuringALongBuildLeavesOnlyTheNewStrip) {
  BuildGames(3);
  GameNetwork::myCustomGameTypeList[1] = LongList(kLong, "Old ");
  GameNetwork::myCustomGameTypeList[2] = LongList(kLong + 7, "New ");
  ChangeCategory(*carousel_, 1, /*select_first=*/false);
  engine().Advance(0.1);
  engine().RunFrames(1);  // part of category 1 made
  ASSERT_GT(carousel_->buttons.size(), 0u);
  ASSERT_LT(carousel_->buttons.size(), static_cast<size_t>(kLong));
  ChangeCategory(*carousel_, 2, /*select_first=*/true);
  engine().Advance(1.5);
  ASSERT_EQ(carousel_->buttons.size(), static_cast<size_t>(kLong + 7));
  EXPECT_EQ(carousel_->parentImagesList->GetGameObject()->Children().size(), static_cast<size_t>(kLong + 7));
  for (MyCustomElementUI* tile : carousel_->elements) {
    ASSERT_EQ(tile->myCustomData->versionData.rfind("New ", 0), 0u) << tile->myCustomData->versionData;
  }
  EXPECT_EQ(carousel_->selectedElementID, 0);
  ExpectOnlyTilesOnScreenShown(engine(), *carousel_);

  // To a category without a list while a long one is being made: an empty strip.
  ChangeCategory(*carousel_, 1, /*select_first=*/true);
  engine().Advance(0.1);
  engine().RunFrames(1);
  ChangeCategory(*carousel_, 13, /*select_first=*/true);
  engine().Advance(1.5);
  EXPECT_TRUE(carousel_->buttons.empty());
  EXPECT_EQ(carousel_->parentImagesList->GetGameObject()->Children().size(), 0u);
  EXPECT_EQ(carousel_->selectedElementID, -1);

  // Leaving the scene half-way through a long build.
  ChangeCategory(*carousel_, 1, /*select_first=*/true);
  engine().Advance(0.1);
  engine().RunFrames(1);
  engine().LoadScene("Main");
  engine().Advance(1.0);
  EXPECT_EQ(engine().ActiveSceneName(), "Main");
}

}  // namespace
}  // namespace kiosk
