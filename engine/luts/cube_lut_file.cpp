#include "engine/luts/cube_lut_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <charconv>
#include <cmath>
#include <optional>
#include <utility>

#include "platform/files/posix_file.h"
#include "platform/text/fail_with.h"
#include "platform/text/text_conversion.h"

namespace crl::color {
namespace {

constexpr std::string_view kTitleMessage = "TITLE must be quoted.";
constexpr std::string_view kSizeMessage = "LUT size must appear once and be from 2 through 64.";
constexpr std::string_view kDomainMinMessage =
    "DOMAIN_MIN must contain three finite values before LUT rows.";
constexpr std::string_view kDomainMaxMessage =
    "DOMAIN_MAX must contain three finite values before LUT rows.";
constexpr std::string_view kRowBeforeSizeMessage = "A LUT size must precede data rows.";
constexpr std::string_view kRowMessage = "A LUT row must contain exactly three finite values.";
constexpr std::string_view kTooManyRowsMessage =
    "The LUT contains more rows than its declared size.";
constexpr std::string_view kIncompleteMessage =
    "The LUT must contain one complete 1D or cubic 3D table with a valid domain.";

bool IsCubeSpace(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

std::string_view TrimCubeSpace(std::string_view text) {
  while (!text.empty() && IsCubeSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsCubeSpace(text.back())) text.remove_suffix(1);
  return text;
}

// The rest of the line after `keyword` when the line starts with it and white space or the end
// follows; nothing otherwise.
std::optional<std::string_view> AfterKeyword(std::string_view line, std::string_view keyword) {
  if (!line.starts_with(keyword)) return std::nullopt;
  const std::string_view rest = line.substr(keyword.size());
  if (!rest.empty() && !IsCubeSpace(rest.front())) return std::nullopt;
  return TrimCubeSpace(rest);
}

// A decimal float in the classic locale, the whole token consumed. from_chars neither reads hex
// floats nor looks at the locale, but it refuses the leading '+' that the format allows.
std::optional<float> ParseCubeNumber(std::string_view token) {
  if (token.starts_with('+')) {
    token.remove_prefix(1);
    if (token.empty() || token.front() == '-' || token.front() == '+') return std::nullopt;
  }
  const char* first = token.data();
  const char* last = first + token.size();
  float value = 0.0f;
  const auto parsed = std::from_chars(first, last, value, std::chars_format::general);
  if (parsed.ptr != last) return std::nullopt;
  if (parsed.ec == std::errc::result_out_of_range) {
    // A value too small for a float reads as the nearest float, as strtof gives it; one too
    // large for it is not finite and fails below.
    double wide = 0.0;
    const auto again = std::from_chars(first, last, wide, std::chars_format::general);
    if (again.ec != std::errc() || again.ptr != last) return std::nullopt;
    value = static_cast<float>(wide);
  } else if (parsed.ec != std::errc()) {
    return std::nullopt;
  }
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<CubeLut::Entry> ParseThreeNumbers(std::string_view text) {
  CubeLut::Entry values{};
  std::size_t count = 0;
  while (true) {
    text = TrimCubeSpace(text);
    if (text.empty()) break;
    std::size_t end = 0;
    while (end < text.size() && !IsCubeSpace(text[end])) ++end;
    if (count == values.size()) return std::nullopt;
    const auto value = ParseCubeNumber(text.substr(0, end));
    if (!value) return std::nullopt;
    values[count++] = *value;
    text.remove_prefix(end);
  }
  if (count != values.size()) return std::nullopt;
  return values;
}

// Optional '-', digits, within the signed 32-bit range, nothing else.
std::optional<std::int32_t> ParseCubeSize(std::string_view text) {
  if (text.starts_with('+')) return std::nullopt;
  std::int32_t value = 0;
  const auto parsed = std::from_chars(text.data(), text.data() + text.size(), value, 10);
  if (parsed.ec != std::errc() || parsed.ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

// Everything read so far; the destination sees it only once the whole text is usable.
class CubeLutParser {
 public:
  // The message of the line's error, or nothing when the line is accepted.
  std::optional<std::string_view> ReadLine(std::string_view line) {
    if (const auto rest = AfterKeyword(line, "TITLE")) {
      if (rest->size() < 2 || rest->front() != '"' || rest->back() != '"') return kTitleMessage;
      return std::nullopt;
    }
    for (const bool is3D : {false, true}) {
      if (const auto rest = AfterKeyword(line, is3D ? "LUT_3D_SIZE" : "LUT_1D_SIZE")) {
        return ReadSize(*rest, is3D);
      }
    }
    if (const auto rest = AfterKeyword(line, "DOMAIN_MIN")) {
      return ReadDomain(*rest, sawDomainMin_, lut_.domainMin, kDomainMinMessage);
    }
    if (const auto rest = AfterKeyword(line, "DOMAIN_MAX")) {
      return ReadDomain(*rest, sawDomainMax_, lut_.domainMax, kDomainMaxMessage);
    }
    return ReadRow(line);
  }

  CubeLut& lut() { return lut_; }

 private:
  std::optional<std::string_view> ReadSize(std::string_view rest, bool is3D) {
    if (sawSize_) return kSizeMessage;
    const auto size = ParseCubeSize(rest);
    if (!size || *size < 2 || *size > 64) return kSizeMessage;
    sawSize_ = true;
    lut_.size = *size;
    lut_.is3D = is3D;
    const auto rows = static_cast<std::size_t>(*size);
    expectedRows_ = is3D ? rows * rows * rows : rows;
    return std::nullopt;
  }

  std::optional<std::string_view> ReadDomain(std::string_view rest, bool& seen,
                                             std::array<float, 3>& domain,
                                             std::string_view message) {
    if (seen || !lut_.rows.empty()) return message;
    const auto values = ParseThreeNumbers(rest);
    if (!values) return message;
    seen = true;
    domain = *values;
    return std::nullopt;
  }

  std::optional<std::string_view> ReadRow(std::string_view line) {
    if (!sawSize_) return kRowBeforeSizeMessage;
    const auto values = ParseThreeNumbers(line);
    if (!values) return kRowMessage;
    if (lut_.rows.size() == expectedRows_) return kTooManyRowsMessage;
    lut_.rows.push_back(*values);
    return std::nullopt;
  }

  CubeLut lut_;
  bool sawSize_ = false;
  bool sawDomainMin_ = false;
  bool sawDomainMax_ = false;
  std::size_t expectedRows_ = 0;
};

// The next line of `text` without its break (CR LF, LF or a lone CR); a final break does not
// start another line.
std::string_view TakeLine(std::string_view& text) {
  std::size_t end = 0;
  while (end < text.size() && text[end] != '\n' && text[end] != '\r') ++end;
  const std::string_view line = text.substr(0, end);
  std::size_t next = end;
  if (next < text.size()) {
    next += (text[next] == '\r' && next + 1 < text.size() && text[next + 1] == '\n') ? 2 : 1;
  }
  text.remove_prefix(next);
  return line;
}

}  // namespace

bool ParseCubeLut(std::string_view text, CubeLut* destination, std::string* error) {
  if (destination == nullptr) return platform::FailWith(error, "No LUT destination was provided.");
  CubeLutParser parser;
  std::uint64_t lineNumber = 0;
  while (!text.empty()) {
    std::string_view line = TakeLine(text);
    ++lineNumber;
    if (const std::size_t hash = line.find('#'); hash != std::string_view::npos) {
      line = line.substr(0, hash);
    }
    line = TrimCubeSpace(line);
    if (line.empty()) continue;
    if (const auto message = parser.ReadLine(line)) {
      return platform::FailWith(
          error, "Line " + std::to_string(lineNumber) + ": " + std::string(*message));
    }
  }
  if (!parser.lut().IsValid()) return platform::FailWith(error, kIncompleteMessage);
  *destination = std::move(parser.lut());
  return true;
}

bool LoadCubeLutFile(std::u16string_view path, CubeLut* destination, std::string* error) {
  if (path.empty()) return platform::FailWith(error, "No LUT file was selected.");
  const std::string narrow = platform::NarrowText(path);
  // Non-blocking, so that a FIFO or a device named by the path cannot hold the caller; only a
  // regular file is read, and its size is checked before memory is committed.
  platform::UniqueFd fd(open(narrow.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd.valid()) return platform::FailWith(error, "The LUT file could not be opened.");
  struct stat status {};
  if (fstat(fd.get(), &status) != 0) {
    return platform::FailWith(error, "The LUT file could not be opened.");
  }
  if (!S_ISREG(status.st_mode)) return platform::FailWith(error, "The LUT path is not a file.");
  constexpr std::string_view kTooLarge = "The LUT file is larger than 64 MiB.";
  if (static_cast<std::uint64_t>(status.st_size) > kMaxCubeLutFileBytes) {
    return platform::FailWith(error, kTooLarge);
  }
  std::string text;
  text.reserve(static_cast<std::size_t>(status.st_size));
  // A file that grows while it is read is still held to the limit.
  char buffer[1 << 14];
  for (;;) {
    const auto read = platform::ReadUpTo(fd.get(), buffer, sizeof buffer);
    if (!read) return platform::FailWith(error, "The LUT file could not be read.");
    if (*read == 0) break;
    if (text.size() + *read > kMaxCubeLutFileBytes) return platform::FailWith(error, kTooLarge);
    text.append(buffer, *read);
  }
  return ParseCubeLut(text, destination, error);
}

}  // namespace crl::color
