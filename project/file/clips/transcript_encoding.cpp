#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "project/file/clips/clip_encoding.h"
#include "project/file/name_tables.h"
#include "project/file/values/read_failure.h"

namespace rhv::project {
namespace {

using crl::platform::Json;
using crl::platform::JsonKind;

constexpr std::array<std::string_view, 5> kOriginKeys{"manual", "imported", "osApple", "osWindows",
                                                      "whisper"};
constexpr std::array<std::string_view, 6> kCuePresetKeys{"inherit",  "broadcast",  "openCaption",
                                                         "newsroom", "boldSocial", "minimal"};
constexpr std::array<std::string_view, 4> kCueAlignKeys{"inherit", "left", "center", "right"};

// A list member may be absent or null; anything else but an array is a damaged record.
bool IsListOrAbsent(const Json& value) {
  return value.Kind() == JsonKind::kNull || value.Kind() == JsonKind::kArray;
}

// An empty text names the first entry, which is what an absent member means.
int KeyIndex(const auto& keys, const Json& member) {
  const std::string text = member.StringOr(std::string());
  return text.empty() ? 0 : NameIndex(keys, text);
}

bool ReadWords(const Json& value, std::vector<TranscriptWord>* out, std::string* message) {
  if (!IsListOrAbsent(value)) return FailWith(message, "Transcript words must be an array.");
  out->reserve(value.Size());
  for (const Json& item : value.ArrayItems()) {
    if (item.Kind() != JsonKind::kObject)
      return FailWith(message, "A transcript word must be an object.");
    TranscriptWord word;
    word.sourceStart = item.Member("sourceStart").IntOr(0);
    word.sourceEnd = item.Member("sourceEnd").IntOr(0);
    word.text = item.Member("text").WideStringOr(std::u16string());
    word.confidence = static_cast<float>(item.Member("confidence").DoubleOr(1.0));
    word.timeInterpolated = item.Member("timeInterpolated").BoolOr(false);
    out->push_back(std::move(word));
  }
  return true;
}

bool ReadOverride(const Json& item, TranscriptCueStyleOverride* out, std::string* message) {
  if (item.Kind() != JsonKind::kObject)
    return FailWith(message, "A transcript cue style override must be an object.");
  TranscriptCueStyleOverride cue;
  cue.sourceStart = item.Member("sourceStart").IntOr(0);
  const int preset = KeyIndex(kCuePresetKeys, item.Member("preset"));
  if (preset < 0) return FailWith(message, "A transcript cue style has an invalid preset.");
  cue.preset = static_cast<std::uint8_t>(preset);
  if (item.Member("bold").Kind() != JsonKind::kNull) {
    cue.hasBold = true;
    cue.bold = item.Member("bold").BoolOr(false);
  }
  if (item.Member("italic").Kind() != JsonKind::kNull) {
    cue.hasItalic = true;
    cue.italic = item.Member("italic").BoolOr(false);
  }
  const int align = KeyIndex(kCueAlignKeys, item.Member("align"));
  if (align < 0) return FailWith(message, "A transcript cue style has an invalid alignment.");
  cue.align = static_cast<std::uint8_t>(align);
  *out = cue;
  return true;
}

}  // namespace

std::string_view TranscriptOriginKey(TranscriptOrigin origin) {
  return NameOfValue(kOriginKeys, origin, 0);
}

std::string_view CuePresetKey(std::uint8_t preset) {
  return NameOfValue(kCuePresetKeys, preset, 0);
}

std::string_view CueAlignKey(std::uint8_t align) {
  return NameOfValue(kCueAlignKeys, align, 0);
}

Json WriteTranscript(const Transcript& transcript) {
  Json object = Json::MakeObject();
  if (!transcript.locale.empty()) object.Set("locale", Json(transcript.locale));
  if (transcript.origin != TranscriptOrigin::Manual)
    object.Set("origin", std::string(TranscriptOriginKey(transcript.origin)));
  if (transcript.userEdited) object.Set("userEdited", true);
  Json words = Json::MakeArray();
  for (const TranscriptWord& word : transcript.words) {
    Json item = Json::MakeObject();
    item.Set("sourceStart", word.sourceStart);
    item.Set("sourceEnd", word.sourceEnd);
    item.Set("text", Json(word.text));
    if (word.confidence != 1.0f) item.Set("confidence", static_cast<double>(word.confidence));
    if (word.timeInterpolated) item.Set("timeInterpolated", true);
    words.Append(std::move(item));
  }
  object.Set("words", std::move(words));
  if (!transcript.breakTicks.empty()) {
    Json ticks = Json::MakeArray();
    for (const std::int64_t tick : transcript.breakTicks)
      ticks.Append(tick);
    object.Set("breakTicks", std::move(ticks));
  }
  Json overrides = Json::MakeArray();
  for (const TranscriptCueStyleOverride& cue : transcript.cueStyleOverrides) {
    if (cue.IsEmpty()) continue;
    Json item = Json::MakeObject();
    item.Set("sourceStart", cue.sourceStart);
    if (cue.preset != 0) item.Set("preset", std::string(CuePresetKey(cue.preset)));
    if (cue.hasBold) item.Set("bold", cue.bold);
    if (cue.hasItalic) item.Set("italic", cue.italic);
    if (cue.align != 0) item.Set("align", std::string(CueAlignKey(cue.align)));
    overrides.Append(std::move(item));
  }
  if (overrides.Size() > 0) object.Set("cueStyleOverrides", std::move(overrides));
  return object;
}

bool ReadTranscript(const Json& value, Transcript* out, std::string* message) {
  if (out == nullptr || value.Kind() != JsonKind::kObject)
    return FailWith(message, "Expected a transcript object.");
  Transcript transcript;
  transcript.locale = value.Member("locale").WideStringOr(std::u16string());
  const int origin = KeyIndex(kOriginKeys, value.Member("origin"));
  if (origin < 0) return FailWith(message, "A transcript has an invalid origin.");
  transcript.origin = static_cast<TranscriptOrigin>(origin);
  transcript.userEdited = value.Member("userEdited").BoolOr(false);
  if (!ReadWords(value.Member("words"), &transcript.words, message)) return false;

  const Json& breaks = value.Member("breakTicks");
  if (!IsListOrAbsent(breaks)) return FailWith(message, "Transcript break ticks must be an array.");
  transcript.breakTicks.reserve(breaks.Size());
  for (const Json& tick : breaks.ArrayItems())
    transcript.breakTicks.push_back(tick.IntOr(0));

  const Json& overrides = value.Member("cueStyleOverrides");
  if (!IsListOrAbsent(overrides))
    return FailWith(message, "Transcript cue style overrides must be an array.");
  for (const Json& item : overrides.ArrayItems()) {
    TranscriptCueStyleOverride cue;
    if (!ReadOverride(item, &cue, message)) return false;
    if (!cue.IsEmpty()) transcript.cueStyleOverrides.push_back(cue);
  }
  std::stable_sort(transcript.cueStyleOverrides.begin(), transcript.cueStyleOverrides.end(),
                   [](const TranscriptCueStyleOverride& a, const TranscriptCueStyleOverride& b) {
                     return a.sourceStart < b.sourceStart;
                   });
  NormalizeWordTimes(transcript.words);
  *out = std::move(transcript);
  return true;
}

}  // namespace rhv::project
