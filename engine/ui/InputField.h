// A text entry: a click focuses it and switches the platform's text input (with its input method) on; typed and
// pasted text passes the content filter and the character limit (counted in UTF-16 units); the input method's
// composition shows at the caret until it is committed. Enter submits a single-line field (onSubmit, then
// onEndEdit as editing ends); losing the focus ends editing (onEndEdit). The shown text is escaped, so typed tags
// never style it.
#pragma once

#include "engine/core/Handle.h"
#include "engine/core/Signal.h"
#include "engine/ui/InputFilter.h"
#include "engine/ui/Label.h"
#include "engine/ui/Selectable.h"

#include <string>

namespace qb::ui {

class InputField : public Selectable, public IKeyboardHandler {
public:
  Handle<Label> textComponent;
  Handle<Label> placeholder;
  // 0: no limit.
  int characterLimit = 0;
  ContentType contentType = ContentType::Standard;
  bool multiLine = false;
  Signal<const std::string&> onValueChanged;
  Signal<const std::string&> onSubmit;
  Signal<const std::string&> onEndEdit;

  const std::string& text() const { return text_; }
  // The rules apply to text set by code too; onValueChanged is raised when the text changes.
  void SetText(std::string_view text) { Set(text, true); }
  void SetTextWithoutNotify(std::string_view text) { Set(text, false); }
  const std::string& compositionString() const { return composition_; }
  bool isFocused() const { return focused_; }

  void ActivateInputField();
  void DeactivateInputField();

  void OnSelect() override;
  void OnDeselect() override;
  void OnKey(const KeyEvent& event) override;
  void OnTextInput(std::string_view text) override;
  void OnTextEditing(const TextEditingEvent& event) override;

protected:
  void OnEnable() override { UpdateDisplay(); }
  void OnDisable() override;
  void LateUpdate() override;

private:
  InputRules Rules() const;
  void Set(std::string_view text, bool sendCallback);
  void Insert(std::string_view typed);
  void UpdateDisplay();

  std::string text_;
  std::string composition_;
  std::string display_;
  std::size_t caret_ = 0;  // byte offset in text_
  bool focused_ = false;
  bool caretVisible_ = false;
  double blinkStart_ = 0;
};

} // namespace qb::ui
