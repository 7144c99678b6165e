#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace crl::platform {

// The numbers are fixed: callers pass icons as plain numbers (0 information ... 3 question).
enum class MessageBoxButtons : std::int32_t { Ok = 0, YesNo = 1, YesNoCancel = 2, OkCancel = 3 };
enum class MessageBoxIcon : std::int32_t { Information = 0, Warning = 1, Error = 2, Question = 3 };
enum class MessageBoxResult : std::int32_t { None = 0, Ok = 1, Yes = 2, No = 3, Cancel = 4 };

// An opaque native window id (an X11 window id once the window layer exists). 0 means no owner:
// the box is shown as a top-level window of its own.
using NativeWindowHandle = std::uintptr_t;
inline constexpr NativeWindowHandle kNoOwnerWindow = 0;

struct MessageBoxRequest {
  std::u16string title;
  std::u16string text;
  MessageBoxButtons buttons = MessageBoxButtons::Ok;
  MessageBoxIcon icon = MessageBoxIcon::Information;
  // Zero-based position of the default button.
  std::int32_t defaultButton = 0;
  // One caption per button, in the order of the button set; empty means the standard captions.
  std::vector<std::u16string> buttonLabels;

  bool operator==(const MessageBoxRequest&) const = default;
};

// The answers of a button set's buttons, in order; empty for a value outside the four sets.
std::vector<MessageBoxResult> MessageBoxButtonResults(MessageBoxButtons buttons);

// What a dialog window shows for a request, worked out once so that every backend applies the
// same rules.
struct MessageBoxLayout {
  // One answer per button, in order. A value outside the four sets is shown as the Ok set.
  std::vector<MessageBoxResult> results;
  // The caller's captions, exactly one per button, or empty when the standard captions are shown:
  // custom captions are used only when there is one for every button (extra ones are dropped).
  std::vector<std::u16string> labels;
  // Always a valid index into results; an out-of-range request falls back to the first button.
  std::size_t defaultButton = 0;
  // The answer when the box is closed with Escape or its close button: Ok for a box whose only
  // button is OK, Cancel for every other set, even one without a Cancel button.
  MessageBoxResult dismissResult = MessageBoxResult::Ok;
};

MessageBoxLayout LayOutMessageBox(const MessageBoxRequest& request);

// Shows a message box. The window layer installs the real dialog later; tests install a scripted
// one. Implementations may block until the user answers and may be called from any thread.
class MessageBoxBackend {
 public:
  virtual ~MessageBoxBackend() = default;
  virtual MessageBoxResult Show(NativeWindowHandle owner, const MessageBoxRequest& request) = 0;
};

// Used while no display or window layer exists: answers None at once, never the default button,
// so nobody mistakes a box that was never seen for a user's choice.
class UnavailableMessageBoxBackend final : public MessageBoxBackend {
 public:
  MessageBoxResult Show(NativeWindowHandle owner, const MessageBoxRequest& request) override;
};

// Installs the process-wide backend and returns the previous one so that callers (tests above
// all) can put it back. A null backend installs the unavailable one.
std::shared_ptr<MessageBoxBackend> SetMessageBoxBackend(std::shared_ptr<MessageBoxBackend> backend);

// Shows the box through the installed backend and returns the user's answer, or None when the box
// could not be shown.
MessageBoxResult ShowMessageBox(NativeWindowHandle owner, const MessageBoxRequest& request);

// A plain alert with one OK button, the first button as default and the standard caption; returns
// once the box is closed (at once when no box can be shown).
void ShowAlert(NativeWindowHandle owner, std::u16string title, std::u16string text,
               MessageBoxIcon icon);

}  // namespace crl::platform
