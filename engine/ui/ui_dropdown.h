// Dropdown widget: a list of options, the chosen one's index, and an event when it changes.
//
//   auto* order = object->AddComponent<engine::ui::Dropdown>();
//   order->options = {{"Title"}, {"Version"}};
//   order->captionText = caption;                  // shows the chosen option (may stay null)
//   order->onValueChanged.AddListener([this](int) { OrderBy_Click(); });
//   order->SetValue(1);                            // caption "Version", listeners called
//   order->SetValueWithoutNotify(0);               // caption "Title", nobody told
//
// The value stays within the options (0 while there are none). Opening the list is the screen
// front end's part: it shows the options and calls SetValue with the one picked.
//
// Lifetime and threading: a component, main thread only. `captionText` is a scene reference
// that must outlive it.
#pragma once

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/ui/ui_event.h"

namespace engine::ui {

class Text;

class Dropdown : public Component {
 public:
  struct OptionData {
    std::string text;
  };

  std::vector<OptionData> options;
  Text* captionText = nullptr;
  bool interactable = true;
  Event<int> onValueChanged;

  int Value() const { return value_; }
  // Clamped to the options; listeners are called when the value changes.
  void SetValue(int value);
  void SetValueWithoutNotify(int value);
  // The caption shows the chosen option again (after `options` changed).
  void RefreshShownValue();

  std::string DescribeFields() const override;

 private:
  int Clamp(int value) const;

  int value_ = 0;
};

}  // namespace engine::ui
