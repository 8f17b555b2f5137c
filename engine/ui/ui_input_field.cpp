#include "engine/ui/ui_input_field.h"

#include <fmt/format.h>

#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/utf8.h"
#include "engine/ui/ui_canvas_group.h"
#include "engine/ui/ui_text.h"

namespace engine::ui {
namespace {

// Held by handle: a field destroyed with its scene resolves to null.
WeakRef<InputField>& FocusedRef() {
  static WeakRef<InputField> focused;
  return focused;
}

std::string EncodeAll(const std::vector<char32_t>& chars) {
  std::string out;
  for (char32_t c : chars) AppendUtf8(c, out);
  return out;
}

}  // namespace

bool InputField::Accepts(char32_t c) const {
  // Control characters are refused for every content type, so a typed tab or line break is
  // dropped.
  if (c < 0x20 || c == 0x7F) return false;
  switch (contentType) {
    case ContentType::kIntegerNumber:
      return c >= '0' && c <= '9';
    case ContentType::kAlphanumeric:
      return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    case ContentType::kStandard:
      return true;
  }
  return false;
}

void InputField::SetText(std::string_view value) {
  // The comparison comes after the limit is applied: at limit 3, setting "abcd" over "abc" raises
  // no event.
  const std::string before = text_;
  SetTextWithoutNotify(value);
  if (text_ != before) onValueChanged.Invoke(text_);
}

void InputField::SetTextWithoutNotify(std::string_view value) {
  std::vector<char32_t> chars = DecodeUtf8(value);
  if (characterLimit > 0 && chars.size() > static_cast<size_t>(characterLimit)) {
    chars.resize(static_cast<size_t>(characterLimit));
  }
  text_ = EncodeAll(chars);
  // Keeps the caret within the text, which the insert and erase positions rely on; a longer text
  // leaves it where it was.
  if (caret_ > chars.size()) caret_ = chars.size();
  Changed(false);
}

bool InputField::IsUsable() const {
  return interactable && IsActiveAndEnabled() && !IsDestroyPending() &&
         CanvasGroup::AllowsInteraction(*GetGameObject());
}

InputField* InputField::Focused() { return FocusedRef().Get(); }

void InputField::ActivateInputField() {
  if (focused_ || !IsUsable()) return;
  if (InputField* other = Focused(); other != nullptr && other != this) other->DeactivateInputField();
  focused_ = true;
  FocusedRef() = GetWeakRef<InputField>();
  caret_ = DecodeUtf8(text_).size();
  onSelect.Invoke(text_);
}

void InputField::DeactivateInputField() {
  if (!focused_) return;
  focused_ = false;
  if (Focused() == this) FocusedRef() = {};
  onEndEdit.Invoke(text_);
  onDeselect.Invoke(text_);
}

bool InputField::AppendText(std::string_view typed) {
  if (!focused_ || readOnly || !IsUsable()) return false;
  std::vector<char32_t> chars = DecodeUtf8(text_);
  bool any = false;
  for (char32_t c : DecodeUtf8(typed)) {
    // Refused characters are skipped before the limit is checked. In an integer field with limit 4
    // holding "12", typing "3a45" at the end gives "1234".
    if (!Accepts(c)) continue;
    if (characterLimit > 0 && chars.size() >= static_cast<size_t>(characterLimit)) break;
    chars.insert(chars.begin() + static_cast<std::ptrdiff_t>(caret_), c);
    ++caret_;
    any = true;
  }
  if (!any) return false;
  text_ = EncodeAll(chars);
  Changed(true);
  return true;
}

void InputField::Backspace() {
  if (!focused_ || readOnly || caret_ == 0) return;
  std::vector<char32_t> chars = DecodeUtf8(text_);
  // Removes a whole code point, even one that takes several bytes in the stored text.
  chars.erase(chars.begin() + static_cast<std::ptrdiff_t>(caret_ - 1));
  --caret_;
  text_ = EncodeAll(chars);
  Changed(true);
}

void InputField::MoveCaret(int by) {
  const auto size = static_cast<long>(DecodeUtf8(text_).size());
  // Signed arithmetic lets a move past the start go negative and be caught below instead of
  // wrapping.
  long next = static_cast<long>(caret_) + by;
  if (next < 0) next = 0;
  if (next > size) next = size;
  caret_ = static_cast<size_t>(next);
}

void InputField::Submit() {
  if (!focused_) return;
  // Submit listeners run while the field is still focused; the end-edit and deselect events
  // follow.
  onSubmit.Invoke(text_);
  DeactivateInputField();
}

void InputField::OnPointerClick(const PointerEventData& data) {
  if (data.button == PointerButton::kLeft) ActivateInputField();
}

void InputField::OnDisable() {
  // A hidden field keeps no focus, so keys do not land in a field nobody sees.
  DeactivateInputField();
}

void InputField::Changed(bool notify) {
  // The display is updated first, so listeners already find the new text shown.
  if (textComponent != nullptr) textComponent->text = text_;
  if (placeholder != nullptr) placeholder->SetEnabled(text_.empty());
  if (notify) onValueChanged.Invoke(text_);
}

std::string InputField::DescribeFields() const {
  std::string quoted;
  for (char c : text_) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return fmt::format("text=\"{}\" focused={} interactable={} limit={}", quoted, focused_,
                     interactable, characterLimit);
}

}  // namespace engine::ui
