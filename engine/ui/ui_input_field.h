// Input field widget: a line of text that a person types into, with focus, a character limit,
// a content type, and events for each change, the end of editing and submission.
//
//   auto* code = object->AddComponent<engine::ui::InputField>();
//   code->textComponent = shown_text;             // mirrors `text` (may stay null)
//   code->placeholder = hint_text;                // shown while empty (may stay null)
//   code->contentType = engine::ui::InputField::ContentType::kIntegerNumber;
//   code->characterLimit = 8;
//   code->onSubmit.AddListener([this](const std::string& text) { Check(text); });
//   code->ActivateInputField();                   // focus: typed text now lands here
//   code->AppendText("12ab34");                   // "1234": letters refused in a number field
//   code->Backspace();                            // "123"
//   code->Submit();                               // onSubmit("123"), onEndEdit("123"), focus off
//
// Text is UTF-8; the limit and the caret count characters (code points), not bytes. Typing and
// focus need the field to be interactable, active and enabled; setting `SetText` from a script
// works at any time and fires onValueChanged when the text changes (SetTextWithoutNotify
// does not). Focusing fires onSelect; losing focus fires onEndEdit, then onDeselect. One field
// has the focus at a time (Focused()): focusing another ends the edit of the one before.
//
// Lifetime and threading: a component, main thread only. The text widgets it mirrors into are
// scene references that must outlive it. Nothing is drawn here; the screen front end draws
// `textComponent` and `placeholder` and feeds typed text and keys while the field has focus.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "engine/core/component.h"
#include "engine/ui/ui_event.h"
#include "engine/ui/ui_pointer.h"

namespace engine {
class RectTransform;
}  // namespace engine

namespace engine::ui {

class Text;

class InputField : public Component, public IPointerClickHandler {
 public:
  enum class ContentType { kStandard, kIntegerNumber, kAlphanumeric };

  Text* textComponent = nullptr;
  Text* placeholder = nullptr;
  // The caret's rectangle, for the screen front end (may stay null).
  RectTransform* caretRectTrans = nullptr;
  ContentType contentType = ContentType::kStandard;
  int characterLimit = 0;  // 0: no limit
  bool interactable = true;
  bool readOnly = false;

  Event<const std::string&> onValueChanged;
  Event<const std::string&> onEndEdit;
  Event<const std::string&> onSubmit;
  Event<const std::string&> onSelect;
  Event<const std::string&> onDeselect;

  const std::string& text() const { return text_; }
  void SetText(std::string_view value);
  void SetTextWithoutNotify(std::string_view value);

  bool IsFocused() const { return focused_; }
  // The field typed text goes to, or null.
  static InputField* Focused();
  // Focus; the caret goes to the end. Nothing while the field cannot be used.
  void ActivateInputField();
  // Focus off: onEndEdit, onDeselect. Nothing without focus.
  void DeactivateInputField();

  // Typing while focused: each character that the content type allows goes in at the caret,
  // up to the limit. Line breaks and other control characters are refused. Returns whether
  // anything went in.
  bool AppendText(std::string_view typed);
  // Deletes the character before the caret.
  void Backspace();
  void MoveCaret(int by);
  size_t CaretPosition() const { return caret_; }
  // The Enter key while focused: onSubmit with the text, then focus off (onEndEdit).
  void Submit();

  // A primary click focuses the field.
  void OnPointerClick(const PointerEventData& data) override;
  void OnDisable() override;

  bool IsUsable() const;
  std::string DescribeFields() const override;

 private:
  // Mirrors the text into the text widgets and fires onValueChanged when asked.
  void Changed(bool notify);
  bool Accepts(char32_t c) const;

  std::string text_;
  size_t caret_ = 0;  // in characters
  bool focused_ = false;
};

}  // namespace engine::ui
