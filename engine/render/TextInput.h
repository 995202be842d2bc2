// Switching the platform's text entry (with its input method) on and off for a focused input field.
#pragma once

#include "engine/render/RectF.h"

namespace qb {

class TextInput {
public:
  virtual ~TextInput() = default;
  // Starts delivering TextInputEvent/TextEditingEvent; `caret` (canvas units) places the input method's window.
  virtual void StartTextInput(const RectF& caret) = 0;
  virtual void StopTextInput() = 0;
  virtual bool IsTextInputActive() const = 0;
};

} // namespace qb
