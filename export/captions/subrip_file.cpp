#include "export/captions/subrip_file.h"

#include <fcntl.h>

#include <algorithm>
#include <charconv>
#include <limits>
#include <system_error>

#include "export/captions/caption_text.h"
#include "export/captions/subrip_time.h"
#include "platform/files/atomic_publish.h"
#include "platform/files/posix_file.h"
#include "platform/text/fail_with.h"
#include "platform/text/text_conversion.h"

namespace rhv::exporting {

using crl::platform::FailWith;

namespace {

constexpr std::uintmax_t kLargestFileBytes = 16 * 1024 * 1024;
constexpr std::size_t kNoLine = std::string_view::npos;

constexpr std::string_view kMissingFile = "The SubRip caption file does not exist.";
constexpr std::string_view kWebVtt = "WebVTT is not supported. Use SRT.";
constexpr std::string_view kBadSize = "The SubRip caption file is empty or larger than 16 MiB.";
constexpr std::string_view kCannotOpen = "The SubRip caption file could not be opened.";
constexpr std::string_view kCannotRead = "The SubRip caption file could not be read.";
constexpr std::string_view kNoDestination = "The caption destination is unavailable.";
constexpr std::string_view kNotText = "The SubRip file must use UTF-8 or UTF-16 text.";
constexpr std::string_view kNoCues = "The SubRip file contains no caption cues.";
constexpr std::string_view kBadRange = "The caption export range is invalid.";
constexpr std::string_view kNothingInRange = "No caption cues intersect the exported range.";

bool IsBlank(std::string_view line) {
  return TrimSpacesAndTabs(line).empty();
}

bool IsWhiteSpaceOnly(std::u16string_view text) {
  return std::all_of(text.begin(), text.end(), [](char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
  });
}

bool LooksLikeUtf16(std::string_view bytes) {
  if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) return true;
  if (bytes.size() < 4) return false;
  const std::string_view head = bytes.substr(0, 512);
  const auto zeros = std::count(head.begin(), head.end(), '\0');
  return static_cast<std::size_t>(zeros) * 3 > head.size();
}

bool IsWebVttText(std::string_view text) {
  while (!text.empty() && IsSpaceOrTab(text.front()))
    text.remove_prefix(1);
  return text.starts_with("WEBVTT") || text.starts_with("webvtt");
}

// A position in the text's lines: where a line starts (kNoLine past the last one) and its
// 1-based number.
struct Cursor {
  std::size_t position = 0;
  int64_t number = 1;
};

// One line without its line feed and a single carriage return before it. The last line is the
// text after the last line feed, possibly empty.
struct Line {
  std::string_view text;
  Cursor next;
};

Line LineAt(std::string_view text, Cursor at) {
  const std::size_t feed = text.find('\n', at.position);
  const std::size_t end = feed == kNoLine ? text.size() : feed;
  std::string_view line = text.substr(at.position, end - at.position);
  if (line.ends_with('\r')) line.remove_suffix(1);
  return {line, {feed == kNoLine ? kNoLine : feed + 1, at.number + 1}};
}

// A line trimmed of spaces and tabs that is at least 3 bytes long and holds "-->".
bool IsTimingCandidate(std::string_view line) {
  line = TrimSpacesAndTabs(line);
  return line.size() >= 3 && line.find("-->") != std::string_view::npos;
}

bool IsIndexLine(std::string_view line) {
  line = TrimSpacesAndTabs(line);
  return !line.empty() &&
         std::all_of(line.begin(), line.end(), [](char c) { return c >= '0' && c <= '9'; });
}

class SubRipParser {
 public:
  explicit SubRipParser(std::string_view text) : text_(text) {}

  void Run() {
    Cursor at;
    while (at.position != kNoLine) {
      const Line line = LineAt(text_, at);
      if (IsBlank(line.text)) {
        at = line.next;
      } else {
        at = ReadBlock(line, at.number);
      }
    }
  }

  std::vector<CaptionCue>& cues() { return cues_; }
  const SubRipReadStats& stats() const { return stats_; }

 private:
  // Reads the block whose first non-blank line is `first`; answers where the walk goes on.
  Cursor ReadBlock(const Line& first, int64_t blockLine) {
    Line timing = first;
    if (!IsTimingCandidate(first.text)) {
      // An index line, whatever it holds; the timing line must follow it.
      if (first.next.position == kNoLine) {
        Skip(blockLine);
        return first.next;
      }
      timing = LineAt(text_, first.next);
      if (!IsTimingCandidate(timing.text)) {
        Skip(blockLine);
        return PassOver(first.next);
      }
    }
    int64_t start = 0;
    int64_t end = 0;
    if (!ReadSubRipTimingLine(timing.text, &start, &end)) {
      Skip(blockLine);
      return PassOver(timing.next);
    }
    std::u16string text;
    Cursor at = timing.next;
    bool firstLine = true;
    while (at.position != kNoLine) {
      const Line line = LineAt(text_, at);
      if (IsBlank(line.text) || StartsBlock(line)) break;
      if (!firstLine) text.push_back(u'\n');
      text += DecodeCaptionLine(line.text);
      firstLine = false;
      at = line.next;
    }
    if (IsWhiteSpaceOnly(text)) {
      Skip(blockLine);
    } else {
      cues_.push_back({start, end, std::move(text)});
    }
    return at;
  }

  // A block that follows the previous one without the blank line between them: a readable
  // timing line, or a line of digits (its index) directly before one. Only a whole, valid
  // timing line counts, so ordinary text is never split.
  bool StartsBlock(const Line& line) const {
    if (ReadSubRipTimingLine(line.text, nullptr, nullptr)) return true;
    if (!IsIndexLine(line.text) || line.next.position == kNoLine) return false;
    return ReadSubRipTimingLine(LineAt(text_, line.next).text, nullptr, nullptr);
  }

  // Passes over the non-blank lines from `at` (those of a block being skipped).
  Cursor PassOver(Cursor at) const {
    while (at.position != kNoLine) {
      const Line line = LineAt(text_, at);
      if (IsBlank(line.text) || StartsBlock(line)) break;
      at = line.next;
    }
    return at;
  }

  void Skip(int64_t blockLine) {
    if (stats_.skippedCues < std::numeric_limits<int32_t>::max()) ++stats_.skippedCues;
    if (stats_.firstSkippedLine == 0) {
      stats_.firstSkippedLine =
          static_cast<int32_t>(std::min<int64_t>(blockLine, std::numeric_limits<int32_t>::max()));
    }
  }

  std::string_view text_;
  std::vector<CaptionCue> cues_;
  SubRipReadStats stats_;
};

void AppendLineEnd(std::string& out) {
  out += "\r\n";
}

}  // namespace

bool ParseSubRip(std::string_view bytes, CaptionTrack* out, std::string* error,
                 SubRipReadStats* stats) {
  if (stats != nullptr) *stats = {};
  if (out == nullptr) return FailWith(error, kNoDestination);
  std::string converted;
  std::string_view text = bytes;
  if (LooksLikeUtf16(bytes)) {
    converted = Utf16BytesToUtf8(bytes);
    text = converted;
  }
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  if (IsWebVttText(text)) return FailWith(error, kWebVtt);
  if (text.find('\0') != std::string_view::npos) return FailWith(error, kNotText);

  SubRipParser parser(text);
  parser.Run();
  if (stats != nullptr) *stats = parser.stats();
  std::vector<CaptionCue>& cues = parser.cues();
  if (cues.empty()) return FailWith(error, kNoCues);
  std::stable_sort(cues.begin(), cues.end(),
                   [](const CaptionCue& a, const CaptionCue& b) { return a.start < b.start; });
  out->cues = std::move(cues);
  return true;
}

bool ReadSubRipFile(const std::filesystem::path& path, CaptionTrack* out, std::string* error,
                    SubRipReadStats* stats) {
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  if (ec || !std::filesystem::is_regular_file(status)) return FailWith(error, kMissingFile);
  if (HasWebVttExtension(path)) return FailWith(error, kWebVtt);
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec || size < 1 || size > kLargestFileBytes) return FailWith(error, kBadSize);
  crl::platform::UniqueFd file = crl::platform::OpenRegularFile(path, O_RDONLY);
  if (!file.valid()) return FailWith(error, kCannotOpen);
  std::string bytes(static_cast<std::size_t>(size), '\0');
  const auto read = crl::platform::ReadUpTo(file.get(), bytes.data(), bytes.size());
  if (!read || *read != bytes.size()) return FailWith(error, kCannotRead);
  return ParseSubRip(bytes, out, error, stats);
}

bool HasWebVttExtension(const std::filesystem::path& path) {
  std::string extension = path.extension().string();
  for (char& c : extension) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return extension == ".vtt";
}

std::filesystem::path SubRipSidecarPath(const std::filesystem::path& path) {
  std::filesystem::path sidecar = path;
  sidecar.replace_extension(".srt");
  return sidecar;
}

std::string SubRipFileText(const std::vector<CaptionCue>& cues) {
  std::string out;
  int64_t number = 0;
  for (const CaptionCue& cue : cues) {
    const std::vector<std::string> lines = CaptionTextLines(cue.text, CaptionEscape::SubRip);
    if (lines.empty()) continue;
    char digits[24];
    const auto written = std::to_chars(digits, digits + sizeof digits, ++number);
    out.append(digits, written.ptr);
    AppendLineEnd(out);
    out += FormatSubRipTime(cue.start);
    out += " --> ";
    out += FormatSubRipTime(cue.end);
    AppendLineEnd(out);
    for (const std::string& line : lines) {
      out += line;
      AppendLineEnd(out);
    }
    AppendLineEnd(out);
  }
  return out;
}

bool WriteCaptionSidecar(const std::filesystem::path& exportPath, const CaptionTrack& track,
                         int64_t rangeStart, int64_t rangeEnd, std::string* error) {
  if (rangeStart >= rangeEnd) return FailWith(error, kBadRange);
  const std::string text = SubRipFileText(ClipCaptionTrack(track, rangeStart, rangeEnd));
  if (text.empty()) return FailWith(error, kNothingInRange);
  // Without a file name there is nothing to put the extension on: "" would become ".srt" in
  // the working folder.
  if (!exportPath.has_filename()) {
    return FailWith(
        error, SubRipInstallError(static_cast<int>(crl::platform::PublishResult::InvalidTarget)));
  }
  const crl::platform::PublishResult result = crl::platform::PublishFileAtomically(
      SubRipSidecarPath(exportPath), [&text](const std::filesystem::path& temporary) {
        crl::platform::UniqueFd file = crl::platform::CreateFileReplacingName(temporary);
        return file.valid() && crl::platform::WriteAll(file.get(), text) && file.Close();
      });
  const int code = static_cast<int>(result);
  if (code != 0) return FailWith(error, SubRipInstallError(code));
  return true;
}

std::string SubRipInstallError(int code) {
  switch (code) {
    case 0:
      return {};
    case 1:
      return "The SubRip destination path is invalid.";
    case 2:
      return "The SubRip destination folder is unavailable.";
    case 3:
      return "The temporary SubRip file could not be written.";
    case 4:
      return "The SubRip destination is in use by another application.";
    case 5:
      return "The SubRip destination changed while the export was being prepared. Try again.";
    case 6:
      return "The SubRip file was written, but it could not replace the destination.";
    default:
      return "The SubRip caption sidecar could not be installed.";
  }
}

std::string Utf16BytesToUtf8(std::string_view bytes) {
  bool bigEndian = false;
  std::size_t begin = 0;
  if (bytes.starts_with("\xFF\xFE")) {
    begin = 2;
  } else if (bytes.starts_with("\xFE\xFF")) {
    bigEndian = true;
    begin = 2;
  } else {
    // ASCII text has its zero bytes first in big-endian and second in little-endian units.
    const std::string_view head = bytes.substr(0, 512);
    std::size_t evenZeros = 0;
    std::size_t oddZeros = 0;
    for (std::size_t i = 0; i < head.size(); ++i) {
      if (head[i] == '\0') ++(i % 2 == 0 ? evenZeros : oddZeros);
    }
    bigEndian = evenZeros > oddZeros;
  }
  std::u16string units;
  units.reserve((bytes.size() - begin) / 2);
  for (std::size_t i = begin; i + 1 < bytes.size(); i += 2) {
    const auto first = static_cast<unsigned char>(bytes[i]);
    const auto second = static_cast<unsigned char>(bytes[i + 1]);
    units.push_back(
        static_cast<char16_t>(bigEndian ? (first << 8) | second : (second << 8) | first));
  }
  ReplaceUnpairedSurrogates(units);
  return crl::platform::NarrowText(units);
}

void ReplaceUnpairedSurrogates(std::u16string& text) {
  const auto isHigh = [](char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; };
  const auto isLow = [](char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; };
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (isHigh(text[i]) && i + 1 < text.size() && isLow(text[i + 1])) {
      ++i;
    } else if (isHigh(text[i]) || isLow(text[i])) {
      text[i] = u'\uFFFD';
    }
  }
}

}  // namespace rhv::exporting
