// A drop-down choice: a caption showing the chosen option; a click opens the list of options over everything
// else, and picking one sets `value` (raising onValueChanged when it changes) and closes the list. A click beside
// the list closes it unchanged.
#pragma once

#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"
#include "engine/core/Signal.h"
#include "engine/ui/Label.h"
#include "engine/ui/Selectable.h"

#include <string>
#include <vector>

namespace qb::ui {

class Dropdown : public Selectable, public IPointerClickHandler {
public:
  struct OptionData {
    std::string text;
  };

  std::vector<OptionData> options;
  Handle<Label> captionText;
  Signal<int> onValueChanged;
  float itemHeight = 110;

  int value() const { return value_; }
  // Clamped to the options; raises onValueChanged when the value changes.
  void SetValue(int value) { Set(value, true); }
  void SetValueWithoutNotify(int value) { Set(value, false); }
  void AddOptions(const std::vector<std::string>& texts);
  void ClearOptions();
  // Shows the chosen option's text in the caption (after options were changed in place).
  void RefreshShownValue();

  bool IsExpanded() const { return static_cast<bool>(list_); }
  void Show();
  void Hide();

  void OnPointerClick(const PointerEventData& event) override;

protected:
  void OnEnable() override { RefreshShownValue(); }
  void OnDisable() override;

private:
  friend class DropdownItem;
  void Set(int value, bool sendCallback);
  void Pick(int index);

  int value_ = 0;
  Handle<GameObject> list_;
};

} // namespace qb::ui
