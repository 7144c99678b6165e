#include "speech/recognition/whisper_run.h"

#include <atomic>
#include <charconv>
#include <cmath>
#include <system_error>

#include "platform/json/json_file.h"
#include "platform/system/child_process.h"
#include "platform/text/text_conversion.h"
#include "speech/recognition/transcribe_folders.h"

namespace rhv::media::whisper {
namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kRunTimeLimitMs = 43200000;  // 12 hours
constexpr double kLongestTimeMs = 8640000000.0;     // 100 days
constexpr std::size_t kLongestUnfinishedLine = 4096;
constexpr char kNotInstalled[] =
    "Offline Speech is not installed. Choose Set Up Offline Speech, then try again.";
constexpr char kCouldNotTranscribe[] =
    "The offline speech engine could not transcribe this audio. Try another language or audio "
    "clip.";

std::atomic<std::uint64_t> gOutputCounter{0};

bool IsUnicodeWhiteSpace(char16_t c) {
  return (c >= 0x0009 && c <= 0x000D) || c == 0x0020 || c == 0x0085 || c == 0x00A0 ||
         c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 ||
         c == 0x202F || c == 0x205F || c == 0x3000;
}

// The length of the well-formed UTF-8 sequence at `at`, or 0 for a malformed one; `incomplete`
// tells a sequence cut short by the end of the text from one that is wrong.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t at, bool& incomplete) {
  incomplete = false;
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // no over-long forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    return 0;
  }
  for (std::size_t k = 1; k < length; ++k) {
    if (at + k >= text.size()) {
      incomplete = true;
      return 0;
    }
    const unsigned char c = byte(at + k);
    const unsigned char min = k == 1 ? low : 0x80;
    const unsigned char max = k == 1 ? high : 0xBF;
    if (c < min || c > max) return 0;
  }
  return length;
}

// Splits off an unfinished character at the end of the text (whisper cuts segments between the
// bytes of one character); false when a byte stays malformed.
bool SplitUtf8(std::string_view text, std::string& whole, std::string& tail) {
  whole.clear();
  tail.clear();
  std::size_t at = 0;
  while (at < text.size()) {
    bool incomplete = false;
    const std::size_t length = Utf8SequenceLength(text, at, incomplete);
    if (length == 0) {
      if (!incomplete) return false;
      tail.assign(text.substr(at));
      return true;
    }
    whole.append(text.substr(at, length));
    at += length;
  }
  return true;
}

// A pair of times in milliseconds from an object, or false when it is not there whole.
bool ReadTimes(const crl::platform::Json& holder, const char* fromKey, const char* toKey,
               double& from, double& to) {
  const auto isNumber = [](const crl::platform::Json& value) {
    const crl::platform::JsonKind kind = value.Kind();
    return kind == crl::platform::JsonKind::kInt || kind == crl::platform::JsonKind::kUnsigned ||
           kind == crl::platform::JsonKind::kDouble;
  };
  if (!holder.Contains(fromKey) || !holder.Contains(toKey)) return false;
  const crl::platform::Json& a = holder.Member(fromKey);
  const crl::platform::Json& b = holder.Member(toKey);
  if (!isNumber(a) || !isNumber(b)) return false;
  from = a.DoubleOr(NAN);
  to = b.DoubleOr(NAN);
  return true;
}

// The times of a segment by the first source that applies.
bool SegmentTimes(const crl::platform::Json& segment, double& from, double& to) {
  const crl::platform::Json& stamps = segment.Member("timestamps");
  if (stamps.Contains("from_ms") || stamps.Contains("to_ms")) {
    return stamps.Contains("from_ms") && ReadTimes(stamps, "from_ms", "to_ms", from, to);
  }
  if (segment.Contains("from_ms") || segment.Contains("to_ms")) {
    return segment.Contains("from_ms") && ReadTimes(segment, "from_ms", "to_ms", from, to);
  }
  return ReadTimes(segment.Member("offsets"), "from", "to", from, to);
}

void SetError(std::string* error, std::string_view text) {
  if (error != nullptr) *error = text;
}

}  // namespace

std::string EngineLanguageArgument(std::string_view tag) {
  const std::size_t cut = tag.find_first_of("-_");
  const std::string_view primary = tag.substr(0, cut);
  return primary.empty() ? std::string("auto") : std::string(primary);
}

fs::path NextOutputBase(const SpeechInstallation& installation) {
  const fs::path run = TranscribeRunFolder(installation);
  if (run.empty()) return {};
  return run / ("whisper-" + std::to_string(++gOutputCounter));
}

void ReadProgress(ProgressReader& reader, std::string_view chunk, const ProgressCallback& progress) {
  if (chunk.empty()) return;
  if (reader.skipping) {
    const std::size_t end = chunk.find_first_of("\r\n");
    if (end == std::string_view::npos) return;
    reader.skipping = false;
    chunk.remove_prefix(end);  // the line end itself closes the dropped line
  }
  reader.buffer.append(chunk);
  while (reader.offset < reader.buffer.size()) {
    const std::size_t end = reader.buffer.find_first_of("\r\n", reader.offset);
    if (end == std::string::npos) break;
    const std::string_view line(reader.buffer.data() + reader.offset, end - reader.offset);
    const std::size_t marker = line.find("progress =");
    if (marker != std::string_view::npos) {
      std::size_t at = marker + 10;
      while (at < line.size() && line[at] == ' ') ++at;
      std::int64_t value = -1;
      const auto [stop, failure] = std::from_chars(line.data() + at, line.data() + line.size(), value);
      (void)stop;
      if (failure == std::errc() && value >= 0 && value <= 100 && value > reader.highest) {
        reader.highest = static_cast<std::int32_t>(value);
        if (progress) progress(static_cast<float>(value) / 100.0f);
      }
    }
    std::size_t next = end + 1;
    if (reader.buffer[end] == '\r' && next < reader.buffer.size() && reader.buffer[next] == '\n') ++next;
    reader.offset = next;
  }
  if (reader.offset > 8192 && reader.buffer.size() > 16384) {
    reader.buffer.erase(0, reader.offset);
    reader.offset = 0;
  }
  // An unfinished line that never ends must not grow without bound over a long run.
  if (reader.buffer.size() - reader.offset > kLongestUnfinishedLine) {
    reader.buffer.clear();
    reader.offset = 0;
    reader.skipping = true;
  }
}

std::u16string TrimWhiteSpace(std::u16string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && IsUnicodeWhiteSpace(text[begin])) ++begin;
  while (end > begin && IsUnicodeWhiteSpace(text[end - 1])) --end;
  return std::u16string(text.substr(begin, end - begin));
}

bool IsNonSpeechMarker(std::u16string_view text) {
  if (text.size() > 3 && text.starts_with(u"<|") && text.ends_with(u"|>")) return true;
  if (text.size() < 3 || text.front() != u'[' || text.back() != u']') return false;
  std::u16string inside;
  bool space = false;
  for (char16_t c : text.substr(1, text.size() - 2)) {
    if (c == u' ' || c == u'-' || c == u'_') {
      space = true;
      continue;
    }
    if (space && !inside.empty()) inside += u' ';
    space = false;
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    inside += c;
  }
  return inside == u"blank audio" || inside == u"silence" || inside == u"no speech" ||
         inside == u"music" || inside == u"applause" || inside == u"laughter";
}

float SegmentConfidence(const crl::platform::Json& segment) {
  const crl::platform::Json& tokens = segment.Member("tokens");
  if (tokens.Kind() != crl::platform::JsonKind::kArray || tokens.Size() == 0) return 1.0f;
  double sum = 0.0;
  std::size_t count = 0;
  for (const crl::platform::Json& token : tokens.ArrayItems()) {
    if (token.Kind() != crl::platform::JsonKind::kObject) continue;
    const crl::platform::Json& p = token.Member("p");
    const crl::platform::JsonKind kind = p.Kind();
    if (kind != crl::platform::JsonKind::kInt && kind != crl::platform::JsonKind::kUnsigned &&
        kind != crl::platform::JsonKind::kDouble) {
      continue;
    }
    const std::string text = token.Member("text").StringOr("");
    if (text.size() >= 4 && text.starts_with("[_") && text.ends_with("]")) continue;
    const double value = p.DoubleOr(NAN);
    if (!std::isfinite(value) || value < 0.0 || value > 1.0) continue;
    sum += value;
    ++count;
  }
  return count == 0 ? 1.0f : static_cast<float>(sum / static_cast<double>(count));
}

bool ParseTranscriptDocument(const crl::platform::Json& document, std::vector<RecognizerWord>* words,
                             std::string* error, const std::function<bool()>& cancel) {
  if (words != nullptr) words->clear();
  const crl::platform::Json& segments = document.Member("transcription");
  if (document.Kind() != crl::platform::JsonKind::kObject ||
      segments.Kind() != crl::platform::JsonKind::kArray) {
    SetError(error, kInvalidTranscript);
    return false;
  }
  std::vector<RecognizerWord> entries;
  entries.reserve(segments.Size());
  double previousStart = 0.0;
  std::string carried;  // the unfinished character the previous segment ended in
  for (const crl::platform::Json& segment : segments.ArrayItems()) {
    if (cancel && cancel()) {
      SetError(error, kInvalidTranscript);
      return false;
    }
    double from = 0.0;
    double to = 0.0;
    const bool shaped = segment.Kind() == crl::platform::JsonKind::kObject &&
                        segment.Member("text").Kind() == crl::platform::JsonKind::kString &&
                        SegmentTimes(segment, from, to);
    const bool timed = shaped && std::isfinite(from) && std::isfinite(to) && from >= 0.0 &&
                       from <= to && from <= kLongestTimeMs && to <= kLongestTimeMs &&
                       from / 1000.0 >= previousStart;
    if (!timed) {
      SetError(error, kInvalidTranscript);
      return false;
    }
    previousStart = from / 1000.0;
    std::string whole;
    std::string tail;
    if (!SplitUtf8(carried + segment.Member("text").StringOr(""), whole, tail)) {
      SetError(error, kInvalidTranscript);
      return false;
    }
    carried = tail;
    const std::u16string text = TrimWhiteSpace(crl::platform::WidenText(whole));
    if (text.empty() || IsNonSpeechMarker(text)) continue;
    entries.push_back({from / 1000.0, to / 1000.0, text, SegmentConfidence(segment), true});
  }
  if (!carried.empty()) {
    // The last segment ended inside a character that never came.
    SetError(error, kInvalidTranscript);
    return false;
  }
  if (words != nullptr) *words = std::move(entries);
  return true;
}

bool ParseTranscript(const fs::path& path, std::vector<RecognizerWord>* words, std::string* error,
                     const std::function<bool()>& cancel) {
  if (words != nullptr) words->clear();
  if (error != nullptr) error->clear();
  crl::platform::Json document;
  if (!crl::platform::ParseJsonFile(path, &document, nullptr, cancel)) {
    SetError(error, kInvalidTranscript);
    return false;
  }
  return ParseTranscriptDocument(document, words, error, cancel);
}

void Recognize(const SpeechInstallation& installation, const fs::path& wav, std::string_view language,
               const std::atomic<bool>& cancel, const ProgressCallback& progress,
               std::vector<RecognizerWord>* words, std::string* error) {
  if (words != nullptr) words->clear();
  if (error != nullptr) error->clear();
  if (!IsSpeechRuntimePresent(installation, {}) || !IsSpeechModelPresent(installation, {})) {
    SetError(error, kNotInstalled);
    return;
  }
  if (cancel) return;
  const fs::path base = NextOutputBase(installation);
  if (base.empty()) {
    SetError(error, crl::platform::NarrowText(kTranscribeFolderFailure));
    return;
  }
  fs::path transcript = base;
  transcript += ".json";
  const fs::path runtime = SpeechRuntimeFolder(installation, {});
  crl::platform::ChildProcessRequest request;
  request.program = WhisperCliPath(installation, {}).u16string();
  request.arguments = {u"--model", SpeechModelPath(installation, {}).u16string(),
                       u"--file", wav.u16string(),
                       u"--language", crl::platform::WidenText(EngineLanguageArgument(language)),
                       u"--output-json-full",
                       u"--output-file", base.u16string(),
                       u"--print-progress"};
  request.workingDirectory = runtime.u16string();
  request.shouldCancel = [&cancel] { return cancel.load(); };
  request.timeoutMs = kRunTimeLimitMs;
  ProgressReader reader;
  request.onOutputChunk = [&reader, &progress](const char* bytes, std::size_t count) {
    ReadProgress(reader, std::string_view(bytes, count), progress);
  };
  const crl::platform::ChildProcessResult result = crl::platform::RunChildProcess(request);
  const auto removeTranscript = [&transcript] {
    std::error_code ignored;
    fs::remove(transcript, ignored);
  };
  if (result.canceled || cancel) {
    removeTranscript();
    return;
  }
  if (!result.started || result.timedOut || result.exitCode != 0) {
    SetError(error, kCouldNotTranscribe);
    removeTranscript();
    return;
  }
  const bool parsed = ParseTranscript(transcript, words, error, [&cancel] { return cancel.load(); });
  if (cancel) {
    if (error != nullptr) error->clear();
    if (words != nullptr) words->clear();
  } else if (parsed && progress) {
    progress(1.0f);
  }
  removeTranscript();
}

}  // namespace rhv::media::whisper
