/*
 * Keeps the chosen index inside the option list and the caption in step with it. Each change of
 * value runs through the clamp and the caption refresh; only SetValue() goes on to call listeners.
 */
#include "engine/ui/ui_dropdown.h"

#include <fmt/format.h>

#include "engine/ui/ui_text.h"

namespace engine::ui {

int Dropdown::Clamp(int value) const {
  // With three options, 7 becomes 2 and -1 becomes 0.
  if (options.empty() || value < 0) return 0;
  const int last = static_cast<int>(options.size()) - 1;
  return value > last ? last : value;
}

void Dropdown::SetValue(int value) {
  const int next = Clamp(value);
  const bool changed = next != value_;
  SetValueWithoutNotify(next);
  if (changed) onValueChanged.Invoke(value_);
}

void Dropdown::SetValueWithoutNotify(int value) {
  value_ = Clamp(value);
  RefreshShownValue();
}

void Dropdown::RefreshShownValue() {
  // The options may have shrunk since the value was set, so clamp before indexing.
  value_ = Clamp(value_);
  if (captionText == nullptr) return;
  captionText->text = options.empty() ? std::string() : options[static_cast<size_t>(value_)].text;
}

std::string Dropdown::DescribeFields() const {
  return fmt::format("value={} options={} interactable={}", value_, options.size(), interactable);
}

}  // namespace engine::ui
