#include "app/context/teleprompter.h"

#include <algorithm>
#include <cmath>
#include <cwctype>

#include "app/context/editor_context.h"

namespace rhv::app {

TeleprompterWords SplitTeleprompterWords(std::u16string_view script) {
  TeleprompterWords words;
  bool inWord = false;
  for (std::size_t i = 0; i < script.size(); ++i) {
    const bool space = std::iswspace(static_cast<wint_t>(script[i])) != 0;
    if (space && inWord) {
      words.ends.push_back(static_cast<std::int64_t>(i));
      inWord = false;
    } else if (!space && !inWord) {
      words.starts.push_back(static_cast<std::int64_t>(i));
      inWord = true;
    }
  }
  if (inWord) words.ends.push_back(static_cast<std::int64_t>(script.size()));
  return words;
}

std::uint64_t Utf8Length(std::u16string_view text) {
  std::uint64_t bytes = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    if (unit < 0x80) {
      bytes += 1;
    } else if (unit < 0x800) {
      bytes += 2;
    } else if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
               text[i + 1] <= 0xDFFF) {
      bytes += 4;
      ++i;
    } else {
      bytes += 3;
    }
  }
  return bytes;
}

bool EditorContext::SetTeleprompterScript(std::u16string text) {
  if (text == teleprompter_.script) return true;
  if (text.size() > TeleprompterState::kScriptLimit ||
      Utf8Length(text) > TeleprompterState::kScriptLimit) {
    SetStatus(u"The teleprompter script is limited to 1 MB. Shorten it and try again.");
    return false;
  }
  teleprompter_.words = SplitTeleprompterWords(text);
  teleprompter_.script = std::move(text);
  teleprompter_.position = 0.0;
  teleprompter_.running = false;
  ++teleprompter_.scriptRevision;
  ++teleprompter_.revision;
  return true;
}

bool EditorContext::SetTeleprompterFontFamily(std::u16string name) {
  if (name.size() > TeleprompterState::kFontFamilyLimit ||
      name.find_first_of(u"\t\r\n") != std::u16string::npos) {
    return false;
  }
  if (name != teleprompter_.fontFamily) {
    teleprompter_.fontFamily = std::move(name);
    ++teleprompter_.revision;
  }
  return true;
}

void EditorContext::SetTeleprompterPace(double wordsPerMinute, double fontSize, bool mirrored) {
  if (!std::isfinite(wordsPerMinute) || !std::isfinite(fontSize)) return;
  wordsPerMinute = std::clamp(wordsPerMinute, 30.0, 400.0);
  fontSize = std::clamp(fontSize, 20.0, 120.0);
  if (wordsPerMinute == teleprompter_.pace && fontSize == teleprompter_.fontSize &&
      mirrored == teleprompter_.mirrored) {
    return;
  }
  teleprompter_.pace = wordsPerMinute;
  teleprompter_.fontSize = fontSize;
  teleprompter_.mirrored = mirrored;
  ++teleprompter_.settingsRevision;
  ++teleprompter_.revision;
}

bool EditorContext::StartTeleprompter() {
  const auto count = static_cast<double>(teleprompter_.WordCount());
  if (count == 0) {
    SetStatus(u"Enter a teleprompter script first");
    return false;
  }
  if (teleprompter_.position >= count) teleprompter_.position = 0.0;
  teleprompter_.running = true;
  ++teleprompter_.revision;
  SetStatus(u"Teleprompter started");
  return true;
}

void EditorContext::PauseTeleprompter() {
  if (!teleprompter_.running) return;
  teleprompter_.running = false;
  ++teleprompter_.revision;
  SetStatus(u"Teleprompter paused");
}

void EditorContext::RestartTeleprompter(bool keepRunning) {
  teleprompter_.position = 0.0;
  teleprompter_.running = keepRunning && teleprompter_.WordCount() > 0;
  ++teleprompter_.revision;
  SetStatus(teleprompter_.running ? u"Teleprompter restarted"
                                  : u"Teleprompter returned to the beginning");
}

void EditorContext::SetTeleprompterPosition(double words) {
  if (!std::isfinite(words)) return;
  teleprompter_.position = std::clamp(words, 0.0, static_cast<double>(teleprompter_.WordCount()));
  teleprompter_.running = false;
  ++teleprompter_.revision;
}

double EditorContext::TeleprompterFraction() const {
  const auto count = static_cast<double>(teleprompter_.WordCount());
  if (count == 0) return 0.0;
  return std::clamp(teleprompter_.position / count, 0.0, 1.0);
}

void EditorContext::AdvanceTeleprompter(double seconds) {
  if (!teleprompter_.running || !std::isfinite(seconds) || !(seconds > 0.0)) return;
  const auto count = static_cast<double>(teleprompter_.WordCount());
  if (count == 0) {
    teleprompter_.running = false;
    teleprompter_.position = 0.0;
    ++teleprompter_.revision;
    return;
  }
  teleprompter_.position += seconds * teleprompter_.pace / 60.0;
  if (teleprompter_.position < count) return;
  teleprompter_.position = count;
  teleprompter_.running = false;
  ++teleprompter_.finishes;
  ++teleprompter_.revision;
  SetStatus(u"Teleprompter finished");
}

}  // namespace rhv::app
