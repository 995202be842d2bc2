// Input field editing: focus, filtered insertion, caret keys, composition display, submit and end of editing.
#include "engine/ui/InputField.h"

#include "engine/core/Engine.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RichTextEscape.h"
#include "engine/ui/UiSystem.h"
#include "engine/core/Utf8.h"

#include <cmath>

namespace qb::ui {

namespace {

// The start of the code point before `pos`.
std::size_t PreviousBoundary(const std::string& text, std::size_t pos) {
  // Byte pos - 1 belongs to the previous code point but may be in its middle, so the start of its
  // sequence is the boundary. In "aé" the é takes bytes 1 and 2, so position 3 leads to 1.
  return pos == 0 ? 0 : utf8::SequenceStart(text, pos - 1);
}

std::size_t NextBoundary(const std::string& text, std::size_t pos) {
  if (pos >= text.size()) return text.size();
  utf8::DecodeNext(text, pos);
  return pos;
}

} // namespace

InputRules InputField::Rules() const {
  // A negative limit is passed as 0, since a direct cast would turn -1 into a huge size.
  return {contentType, multiLine, characterLimit > 0 ? static_cast<std::size_t>(characterLimit) : 0};
}

void InputField::Set(std::string_view text, bool sendCallback) {
  std::string filtered = FilterText(text, Rules());
  // The comparison follows the filtering, so input that filters down to the current text neither
  // moves the caret nor raises anything.
  if (filtered == text_) return;
  text_ = std::move(filtered);
  // The old byte offset could lie past the new text or inside one of its code points.
  caret_ = text_.size();
  UpdateDisplay();
  if (sendCallback) onValueChanged.Raise(text_);
}

void InputField::ActivateInputField() {
  // Going through the dispatcher deselects the previously focused control and comes back to
  // OnSelect; without a dispatcher the field selects itself.
  if (EventSystem* events = EventSystem::current()) events->SetFocus(this);
  else OnSelect();
}

void InputField::DeactivateInputField() {
  if (!focused_) return;
  EventSystem* events = EventSystem::current();
  // The focus is released only if this field holds it, so another control's focus is left alone.
  if (events && events->focused() == this) events->SetFocus(nullptr);
  else OnDeselect();
}

void InputField::OnSelect() {
  if (focused_ || !IsInteractable()) return;
  focused_ = true;
  caret_ = text_.size();
  composition_.clear();
  // Restarting the blink makes the caret visible at once.
  blinkStart_ = Engine::Current().Time().unscaledTime;
  if (TextInput* input = Engine::Current().System<UiSystem>().textInput) {
    RectF caret{0, 0, 1, 1};
    if (auto* rect = gameObject().GetComponent<RectTransform>()) caret = rect->ScreenRect();
    input->StartTextInput(caret);
  }
  UpdateDisplay();
}

void InputField::OnDeselect() {
  if (!focused_) return;
  // Cleared before onEndEdit is raised, so a listener that calls DeactivateInputField returns at
  // once instead of ending the edit twice.
  focused_ = false;
  composition_.clear();
  if (TextInput* input = Engine::Current().System<UiSystem>().textInput) input->StopTextInput();
  UpdateDisplay();
  onEndEdit.Raise(text_);
}

void InputField::OnDisable() {
  Selectable::OnDisable();
  DeactivateInputField();
}

void InputField::Insert(std::string_view typed) {
  if (!focused_ || !IsInteractable()) return;
  const std::string before = text_;
  caret_ = InsertFiltered(text_, caret_, typed, Rules());
  UpdateDisplay();
  // The rules may reject all that was typed, so the event depends on a real change of the text.
  if (text_ != before) onValueChanged.Raise(text_);
}

void InputField::OnTextInput(std::string_view text) {
  // Committed text takes the place of the composition, which would otherwise be displayed beside
  // it.
  composition_.clear();
  Insert(text);
}

void InputField::OnTextEditing(const TextEditingEvent& event) {
  if (!focused_) return;
  composition_ = event.composition;
  UpdateDisplay();
}

void InputField::OnKey(const KeyEvent& event) {
  if (!focused_ || !event.down || !IsInteractable()) return;
  // While the input method composes, it owns the editing keys.
  if (!composition_.empty()) return;
  blinkStart_ = Engine::Current().Time().unscaledTime;
  switch (event.key) {
  case Key::Backspace:
    if (caret_ > 0) {
      // Deletion works on whole code points: removing é takes both of its bytes, keeping the text
      // valid UTF-8.
      const std::size_t from = PreviousBoundary(text_, caret_);
      text_.erase(from, caret_ - from);
      caret_ = from;
      onValueChanged.Raise(text_);
    }
    break;
  case Key::Delete:
    if (caret_ < text_.size()) {
      text_.erase(caret_, NextBoundary(text_, caret_) - caret_);
      onValueChanged.Raise(text_);
    }
    break;
  case Key::Left: caret_ = PreviousBoundary(text_, caret_); break;
  case Key::Right: caret_ = NextBoundary(text_, caret_); break;
  case Key::Home: caret_ = 0; break;
  case Key::End: caret_ = text_.size(); break;
  case Key::Enter:
    if (multiLine) {
      // Insert applies the rules, redraws and raises the event itself, so this case returns
      // without reaching the redraw below.
      Insert("\n");
    } else {
      // Submitting comes before deactivation, so onSubmit is raised ahead of onEndEdit.
      onSubmit.Raise(text_);
      DeactivateInputField();
    }
    return;
  case Key::Escape: DeactivateInputField(); return;
  case Key::V:
    // Pasted text takes the same path as typed text, so the content rules and the limit apply to
    // it too.
    if (event.modifiers.control) Insert(Engine::Current().Platform().GetClipboardText());
    return;
  case Key::C:
    if (event.modifiers.control) Engine::Current().Platform().SetClipboardText(text_);
    return;
  default: return;
  }
  UpdateDisplay();
}

void InputField::LateUpdate() {
  if (!focused_) return;
  // The caret blinks twice a second.
  const double t = Engine::Current().Time().unscaledTime - blinkStart_;
  // Visible during the first half of each second since blinkStart_: shown at 0.3, hidden at 0.7,
  // shown again at 1.2.
  const bool visible = std::fmod(t, 1.0) < 0.5;
  // The label text is rebuilt only when the visibility flips, not on each frame.
  if (visible != caretVisible_) UpdateDisplay();
}

void InputField::UpdateDisplay() {
  const double t = Engine::Current().Time().unscaledTime - blinkStart_;
  caretVisible_ = focused_ && std::fmod(t, 1.0) < 0.5;
  if (Label* label = textComponent.Get()) {
    display_.clear();
    const std::string_view all = text_;
    // Escaping makes tags typed by the user appear as plain characters instead of acting as
    // markup.
    AppendEscapedRichText(display_, all.substr(0, caret_));
    if (!composition_.empty()) {
      // The composition is shown in the secondary colour, underlined by nothing but its colour.
      display_ += "<color=#4C9AFF>";
      AppendEscapedRichText(display_, composition_);
      display_ += "</color>";
    }
    // In its hidden phase the caret is still inserted, fully transparent, so the text after it
    // does not shift as it blinks.
    if (focused_) display_ += caretVisible_ ? "<color=#FF7A59>|</color>" : "<color=#FF7A5900>|</color>";
    // substr throws when its start lies past the end, so code that shortens text_ must correct
    // caret_ before calling this.
    AppendEscapedRichText(display_, all.substr(caret_));
    label->SetText(display_);
  }
  // The hint also gives way to a composition, which is on screen before any of it reaches text_.
  if (Label* hint = placeholder.Get()) hint->SetEnabled(text_.empty() && composition_.empty() && !focused_);
}

} // namespace qb::ui
