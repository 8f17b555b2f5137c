// Widgets that take input: the input field, the dropdown, pointer clicks on buttons and the
// scroll view's drag and scroll events.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/testing/test_engine.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_dropdown.h"
#include "engine/ui/ui_input_field.h"
#include "engine/ui/ui_layout.h"
#include "engine/ui/ui_pointer.h"
#include "engine/ui/ui_text.h"

namespace engine::ui {
namespace {

// One input field wired to a text and a hint, with four of its events logged as "name:text" in
// firing order, so a test can compare a whole sequence. onDeselect has no listener here, so a
// finished edit closes with "end:".
struct FieldFixture {
  // Before the engine: its teardown disables the field, which ends the edit.
  std::vector<std::string> events;
  // Members are destroyed in reverse order, so an "end:" logged during engine teardown still finds
  // a live vector. The pointers below come after the engine because their initializers create
  // objects through it.
  engine::testing::TestEngine test_engine;
  GameObject* object = test_engine->CreateObject("field");
  InputField* field = object->AddComponent<InputField>();
  Text* shown = test_engine->CreateObject("text", object)->AddComponent<Text>();
  Text* hint = test_engine->CreateObject("hint", object)->AddComponent<Text>();

  FieldFixture() {
    field->textComponent = shown;
    field->placeholder = hint;
    // The listeners keep this fixture's address, so it must stay where it was constructed; the
    // tests use it as a plain local.
    field->onValueChanged.AddListener([this](const std::string& t) { events.push_back("changed:" + t); });
    field->onSubmit.AddListener([this](const std::string& t) { events.push_back("submit:" + t); });
    field->onEndEdit.AddListener([this](const std::string& t) { events.push_back("end:" + t); });
    field->onSelect.AddListener([this](const std::string& t) { events.push_back("select:" + t); });
  }
};

TEST(UiInputFieldTest, TypingNeedsFocusAndSubmitEndsEditing) {
  FieldFixture f;
  EXPECT_FALSE(f.field->AppendText("a"));  // no focus yet
  // The default button is kLeft, so an untouched event counts as a primary click.
  PointerEventData click;
  SendPointerClick(*f.object, click);
  ASSERT_TRUE(f.field->IsFocused());
  EXPECT_TRUE(f.field->AppendText("ab"));
  // "ab" becomes "a" with the caret after it, so the next "c" gives "ac".
  f.field->Backspace();
  EXPECT_TRUE(f.field->AppendText("c"));
  EXPECT_EQ(f.shown->text, "ac");
  EXPECT_FALSE(f.hint->Enabled());
  f.field->Submit();
  EXPECT_FALSE(f.field->IsFocused());
  // One AppendText call gives one change event however many characters it adds: "ab" is logged
  // once. The "a" typed before focus left no entry, and submit comes before the end of the edit.
  EXPECT_EQ(f.events, (std::vector<std::string>{"select:", "changed:ab", "changed:a", "changed:ac",
                                                "submit:ac", "end:ac"}));
}

TEST(UiInputFieldTest, ContentTypeLimitAndControlCharacters) {
  struct Case {
    InputField::ContentType type;
    int limit;
    const char* typed;
    const char* expected;
  };
  // With limit 3, the three accepted characters take 2 + 3 + 3 bytes, which shows that the limit
  // does not count bytes. The alphanumeric row refuses U+00F1, although it is a letter. In the
  // last row 0xff can never start a UTF-8 sequence and 0xe4 lacks its continuation bytes; each
  // becomes one U+FFFD and the "y" after them survives.
  const Case cases[] = {
      {InputField::ContentType::kIntegerNumber, 0, "12ab34", "1234"},
      {InputField::ContentType::kIntegerNumber, 4, "123456", "1234"},
      {InputField::ContentType::kAlphanumeric, 0, "a-b 1\u00f1", "ab1"},
      {InputField::ContentType::kStandard, 3, "\u00f1\u4e2d\u6587x", "\u00f1\u4e2d\u6587"},
      {InputField::ContentType::kStandard, 0, "a\nb\tc\x7f", "abc"},
      {InputField::ContentType::kStandard, 0, "x\xff\xe4y", "x\ufffd\ufffdy"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // A new fixture for each row keeps text and focus from carrying over.
    FieldFixture f;
    f.field->contentType = c.type;
    f.field->characterLimit = c.limit;
    f.field->ActivateInputField();
    f.field->AppendText(c.typed);
    EXPECT_EQ(f.field->text(), c.expected);
  }
}

TEST(UiInputFieldTest, DisabledOrHiddenFieldTakesNoFocus) {
  FieldFixture f;
  f.field->interactable = false;
  f.field->ActivateInputField();
  EXPECT_FALSE(f.field->IsFocused());
  f.field->interactable = true;
  f.field->ActivateInputField();
  f.object->SetActive(false);  // hiding ends the edit
  EXPECT_FALSE(f.field->IsFocused());
  // Nothing was typed, so the edit ends with an empty text after the colon.
  EXPECT_EQ(f.events.back(), "end:");
  f.field->SetText("99");  // scripts still set the text
  // The text widget is a child of the hidden object, and it still receives the mirrored value.
  EXPECT_EQ(f.shown->text, "99");
}

TEST(UiInputFieldTest, OneFieldHasTheFocusAtATime) {
  FieldFixture f;
  auto* other = f.test_engine->CreateObject("other")->AddComponent<InputField>();
  EXPECT_EQ(InputField::Focused(), nullptr);
  f.field->ActivateInputField();
  EXPECT_EQ(InputField::Focused(), f.field);
  other->ActivateInputField();  // typing moves to the other field
  EXPECT_FALSE(f.field->IsFocused());
  EXPECT_EQ(f.events.back(), "end:");
  EXPECT_EQ(InputField::Focused(), other);
  f.test_engine->Destroy(other->GetGameObject());
  f.test_engine->RunFrames(1);
  EXPECT_EQ(InputField::Focused(), nullptr) << "a destroyed field holds no focus";
  f.field->ActivateInputField();
  f.field->Submit();
  EXPECT_EQ(InputField::Focused(), nullptr);
}

TEST(UiDropdownTest, ValueStaysWithinOptionsAndNotifiesOnChange) {
  engine::testing::TestEngine test_engine;
  auto* dropdown = test_engine->CreateObject("order")->AddComponent<Dropdown>();
  auto* caption = test_engine->CreateObject("caption")->AddComponent<Text>();
  dropdown->captionText = caption;
  dropdown->options = {{"Title"}, {"Version"}};
  std::vector<int> seen;
  dropdown->onValueChanged.AddListener([&](int v) { seen.push_back(v); });
  // Only two of these calls notify: the first, with 1, and -3, which is clamped to 0. The repeated
  // 1 and the clamped 7 leave the value as it was, and the last call changes it silently.
  dropdown->SetValue(1);
  dropdown->SetValue(1);
  dropdown->SetValue(7);  // clamped to 1: no change
  dropdown->SetValue(-3);
  dropdown->SetValueWithoutNotify(1);
  EXPECT_EQ(seen, (std::vector<int>{1, 0}));
  // The caption follows the silent change too.
  EXPECT_EQ(caption->text, "Version");
}

TEST(UiPointerTest, ClicksReachButtonsByButtonAndHandlersOfActiveObjects) {
  engine::testing::TestEngine test_engine;
  GameObject* object = test_engine->CreateObject("tile");
  auto* button = object->AddComponent<Button>();
  int clicks = 0;
  button->onClick.AddListener([&] { ++clicks; });
  PointerEventData data;
  data.button = PointerButton::kRight;
  // The result counts handlers that received the event, not those that acted on it: the button
  // gets the right click and ignores it, yet the count is 1.
  EXPECT_EQ(SendPointerClick(*object, data), 1);
  EXPECT_EQ(clicks, 0);  // only the primary button clicks
  data.button = PointerButton::kLeft;
  SendPointerClick(*object, data);
  EXPECT_EQ(clicks, 1);
  object->SetActive(false);
  // An inactive object is turned away before its handlers are looked up, hence 0.
  EXPECT_EQ(SendPointerClick(*object, data), 0);
}

TEST(UiScrollRectTest, DragMovesAllowedAxesAndEventsReachListeners) {
  engine::testing::TestEngine test_engine;
  GameObject* view = test_engine->CreateObject("view");
  view->AddComponent<RectTransform>();
  GameObject* strip = test_engine->CreateObject("strip", view);
  auto* content = strip->AddComponent<RectTransform>();
  auto* scroll = view->AddComponent<ScrollRect>();
  scroll->content = content;
  scroll->vertical = false;
  std::string events;
  scroll->onBeginDrag.AddListener([&](const PointerEventData&) { events += "b"; });
  scroll->onDrag.AddListener([&](const PointerEventData&) { events += "d"; });
  scroll->onEndDrag.AddListener([&](const PointerEventData&) { events += "e"; });
  scroll->onScroll.AddListener([&](const PointerEventData&) { events += "s"; });

  PointerEventData data;
  SendDrag(*view, data);  // no drag begun: ignored
  SendBeginDrag(*view, data);
  // Only x may scroll, so the content moves by 30 and the 12 is dropped.
  data.delta = {30, 12};
  SendDrag(*view, data);
  SendEndDrag(*view, data);
  EXPECT_EQ(content->anchoredPosition, glm::vec2(30, 0));
  scroll->scrollSensitivity = 10;
  // The vertical step is the larger one, so it replaces x: -2 * 10 = -20, taking the content from
  // 30 to 10.
  data.scrollDelta = {0, -2};  // the wheel moves a sideways strip sideways
  SendScroll(*view, data);
  EXPECT_EQ(content->anchoredPosition, glm::vec2(10, 0));
  // With both axes off the content must stay at 10, although `data` still carries the delta of
  // (30, 12).
  scroll->horizontal = false;
  SendBeginDrag(*view, data);
  SendDrag(*view, data);
  EXPECT_EQ(content->anchoredPosition, glm::vec2(10, 0));  // listeners still hear it
  // The drag sent before any begin adds no letter. The second drag is never ended, so the log
  // stops at "d".
  EXPECT_EQ(events, "bdesbd");
}

}  // namespace
}  // namespace engine::ui
