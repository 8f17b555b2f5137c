#include "engine/ui/ui_input_field.h"

#include <fmt/format.h>

#include <vector>

#include "engine/core/game_object.h"
#include "engine/ui/ui_canvas_group.h"
#include "engine/ui/ui_text.h"

namespace engine::ui {
namespace {

// UTF-8 <-> code points. A malformed byte becomes U+FFFD, so no input is lost silently
// and nothing reads past the end.
std::vector<char32_t> Decode(std::string_view s) {
  std::vector<char32_t> out;
  size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      out.push_back(b);
      ++i;
      continue;
    }
    const size_t extra = (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : 0;
    bool ok = extra > 0 && i + extra < s.size();
    char32_t c = b & (0x3F >> extra);
    for (size_t k = 1; ok && k <= extra; ++k) {
      const auto n = static_cast<unsigned char>(s[i + k]);
      ok = (n & 0xC0) == 0x80;
      c = (c << 6) | (n & 0x3F);
    }
    if (!ok) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    out.push_back(c);
    i += extra + 1;
  }
  return out;
}

void Encode(char32_t c, std::string& out) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string EncodeAll(const std::vector<char32_t>& chars) {
  std::string out;
  for (char32_t c : chars) Encode(c, out);
  return out;
}

}  // namespace

bool InputField::Accepts(char32_t c) const {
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
  const std::string before = text_;
  SetTextWithoutNotify(value);
  if (text_ != before) onValueChanged.Invoke(text_);
}

void InputField::SetTextWithoutNotify(std::string_view value) {
  std::vector<char32_t> chars = Decode(value);
  if (characterLimit > 0 && chars.size() > static_cast<size_t>(characterLimit)) {
    chars.resize(static_cast<size_t>(characterLimit));
  }
  text_ = EncodeAll(chars);
  if (caret_ > chars.size()) caret_ = chars.size();
  Changed(false);
}

bool InputField::IsUsable() const {
  return interactable && IsActiveAndEnabled() && !IsDestroyPending() &&
         CanvasGroup::AllowsInteraction(*GetGameObject());
}

void InputField::ActivateInputField() {
  if (focused_ || !IsUsable()) return;
  focused_ = true;
  caret_ = Decode(text_).size();
  onSelect.Invoke(text_);
}

void InputField::DeactivateInputField() {
  if (!focused_) return;
  focused_ = false;
  onEndEdit.Invoke(text_);
  onDeselect.Invoke(text_);
}

bool InputField::AppendText(std::string_view typed) {
  if (!focused_ || readOnly || !IsUsable()) return false;
  std::vector<char32_t> chars = Decode(text_);
  bool any = false;
  for (char32_t c : Decode(typed)) {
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
  std::vector<char32_t> chars = Decode(text_);
  chars.erase(chars.begin() + static_cast<std::ptrdiff_t>(caret_ - 1));
  --caret_;
  text_ = EncodeAll(chars);
  Changed(true);
}

void InputField::MoveCaret(int by) {
  const auto size = static_cast<long>(Decode(text_).size());
  long next = static_cast<long>(caret_) + by;
  if (next < 0) next = 0;
  if (next > size) next = size;
  caret_ = static_cast<size_t>(next);
}

void InputField::Submit() {
  if (!focused_) return;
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
