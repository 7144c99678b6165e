#include "platform/language/translate.h"

#include <memory>
#include <mutex>

#include "platform/language/ui_language.h"
#include "platform/text/text_scan.h"

namespace crl::platform {
namespace {

struct TranslatorSlot {
  std::mutex mutex;
  std::shared_ptr<const Translator> translator;
};

TranslatorSlot& Slot() {
  // Never destroyed, like the language state it serves.
  static TranslatorSlot* const slot = new TranslatorSlot();
  return *slot;
}

std::shared_ptr<const Translator> InstalledTranslator() {
  TranslatorSlot& slot = Slot();
  std::lock_guard lock(slot.mutex);
  return slot.translator;
}

// The length of the label's core: what remains once a count tail ("Clips  (12)") or a sort
// arrow ("Name ▲") is set aside.
size_t CoreLength(std::u16string_view label) {
  if (label.size() >= 3) {
    const size_t p = label.find(u"  (");
    if (p != std::u16string_view::npos && p + 3 < label.size() && text_scan::IsAsciiDigit(label[p + 3])) {
      return p;
    }
  }
  if (label.size() >= 2 && label[label.size() - 2] == u' ' &&
      (label.back() == u'\u25B2' || label.back() == u'\u25BC')) {
    return label.size() - 2;
  }
  return label.size();
}

}  // namespace

std::u16string Translate(std::u16string_view text) {
  if (text.empty()) return {};
  if (CurrentLanguage() == u"en") return std::u16string(text);

  const size_t tab = text.find(u'\t');
  std::u16string_view label = text.substr(0, tab);
  const std::u16string_view shortcut =
      tab == std::u16string_view::npos ? std::u16string_view() : text.substr(tab);

  const bool accelerator = !label.empty() && label.front() == u'&';
  if (accelerator) label.remove_prefix(1);

  const size_t coreLength = CoreLength(label);
  const std::u16string_view core = label.substr(0, coreLength);
  const std::u16string_view tail = label.substr(coreLength);

  const std::shared_ptr<const Translator> translator = InstalledTranslator();
  const std::u16string translated =
      translator && *translator ? (*translator)(core) : std::u16string(core);

  std::u16string result;
  result.reserve(1 + translated.size() + tail.size() + shortcut.size());
  if (accelerator) result += u'&';
  result += translated;
  result += tail;
  result += shortcut;
  return result;
}

void SetTranslator(Translator translator) {
  auto installed = std::make_shared<const Translator>(std::move(translator));
  {
    TranslatorSlot& slot = Slot();
    std::lock_guard lock(slot.mutex);
    slot.translator = std::move(installed);
  }
  NotifyLanguageChanged();
}

}  // namespace crl::platform
