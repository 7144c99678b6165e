#include "project/file/build_stamp.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <string>

namespace rhv::project {
namespace {

constexpr std::array<std::string_view, 12> kMonths{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

bool IsWellFormedStamp(std::string_view stamp) {
  if (stamp.size() != 19) return false;
  for (std::size_t i = 0; i < stamp.size(); ++i) {
    const char c = stamp[i];
    switch (i) {
      case 4:
      case 7:
        if (c != '-') return false;
        break;
      case 10:
        if (c != 'T') return false;
        break;
      case 13:
      case 16:
        if (c != ':') return false;
        break;
      default:
        if (c < '0' || c > '9') return false;
    }
  }
  return true;
}

// Reads the way sscanf's "%3s %d %d" and "%d:%d:%d" read: white space before a field is skipped,
// a number may carry a sign. Out-of-range numbers fail instead of overflowing.
class FieldReader {
 public:
  explicit FieldReader(std::string_view text) : text_(text) {}

  bool Word(std::string_view& out, std::size_t maxLength) {
    SkipSpace();
    std::size_t end = pos_;
    while (end < text_.size() && end - pos_ < maxLength && !IsSpace(text_[end]))
      ++end;
    if (end == pos_) return false;
    out = text_.substr(pos_, end - pos_);
    pos_ = end;
    return true;
  }

  bool Number(int& out) {
    SkipSpace();
    std::size_t start = pos_;
    if (start < text_.size() && text_[start] == '+') ++start;
    const auto [end, error] =
        std::from_chars(text_.data() + start, text_.data() + text_.size(), out);
    if (error != std::errc() || end == text_.data() + start) return false;
    pos_ = static_cast<std::size_t>(end - text_.data());
    return true;
  }

  bool Literal(char c) {
    if (pos_ >= text_.size() || text_[pos_] != c) return false;
    ++pos_;
    return true;
  }

  bool AtEnd() const { return pos_ == text_.size(); }

 private:
  static bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
  void SkipSpace() {
    while (pos_ < text_.size() && IsSpace(text_[pos_]))
      ++pos_;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace

std::string FormatBuildStamp(std::string_view date, std::string_view time) {
  std::string_view month;
  int day = 0, year = 0, hour = 0, minute = 0, second = 0;
  FieldReader dateFields(date);
  if (!dateFields.Word(month, 3) || !dateFields.Number(day) || !dateFields.Number(year) ||
      !dateFields.AtEnd())
    return {};
  FieldReader timeFields(time);
  if (!timeFields.Number(hour) || !timeFields.Literal(':') || !timeFields.Number(minute) ||
      !timeFields.Literal(':') || !timeFields.Number(second) || !timeFields.AtEnd())
    return {};
  int monthNumber = 0;
  for (std::size_t i = 0; i < kMonths.size(); ++i) {
    if (kMonths[i] == month) monthNumber = static_cast<int>(i) + 1;
  }
  if (monthNumber == 0 || day < 1 || day > 31 || year < 1970 || year > 9999 || hour < 0 ||
      hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 60)
    return {};
  char buffer[20];
  const int written = std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d", year,
                                    monthNumber, day, hour, minute, second);
  return written == 19 ? std::string(buffer, 19) : std::string();
}

std::string EditorBuildStamp() {
  static const std::string stamp = FormatBuildStamp(__DATE__, __TIME__);
  return stamp;
}

bool IsNewerBuildStamp(std::string_view a, std::string_view b) {
  return IsWellFormedStamp(a) && IsWellFormedStamp(b) && a > b;
}

std::string ReadEditorBuild(const crl::platform::Json& root) {
  return root.Member("editorBuild").StringOr(std::string());
}

}  // namespace rhv::project
