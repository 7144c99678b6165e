// Arbitrary UTF-16 through the paths that take text a user types or pastes: the paste filters
// and a text box's paste, the numeric field's number reader and the timecode field's entry.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/clipboard/clipboard.h"
#include "platform/clipboard/in_process_clipboard.h"
#include "ui/controls/fields/numeric_field.h"
#include "ui/controls/fields/timecode_field.h"
#include "ui/text_editing/text_box.h"
#include "ui/text_editing/text_words.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool clipboard = [] {
    crl::platform::SetClipboardBackend(std::make_shared<crl::platform::InProcessClipboard>());
    return true;
  }();
  (void)clipboard;
  std::u16string text(size / 2, u'\0');
  for (size_t i = 0; i + 1 < size; i += 2) {
    text[i / 2] = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
  }
  const std::u16string single = crl::ui::SingleLinePasteText(text);
  for (const char16_t u : single) {
    if (crl::ui::IsControlUnit(u)) __builtin_trap();
  }
  crl::ui::MultiLinePasteText(text);

  auto box = std::make_shared<crl::ui::TextBox>();
  box->SetText(u"ab");
  box->SetSelection(1, 1);
  crl::platform::CopyTextToClipboard(text);
  box->Paste();
  for (const char16_t u : box->text) {
    if (crl::ui::IsControlUnit(u)) __builtin_trap();
  }
  box->UndoLocal();

  crl::ui::ParseDecimalText(text);
  auto field = std::make_shared<crl::ui::TimecodeField>();
  field->SetFrameRate({30000, 1001});
  field->CommitEditorText(text, true);
  field->SetFramesMode(true);
  field->CommitEditorText(text, true);
  if (field->value < field->minimum || field->value > field->maximum) __builtin_trap();
  return 0;
}
