#include "export/captions/caption_text.h"

#include <array>

#include "export/captions/subrip_time.h"
#include "platform/text/text_conversion.h"

namespace rhv::exporting {
namespace {

struct Entity {
  std::string_view text;
  char character;
};

constexpr std::array<Entity, 4> kEntities = {{
    {"&amp;", '&'},
    {"&lt;", '<'},
    {"&gt;", '>'},
    {"&quot;", '"'},
}};

// The entity that starts at `position`, or null.
const Entity* EntityAt(std::string_view line, std::size_t position) {
  const std::string_view rest = line.substr(position);
  for (const Entity& entity : kEntities) {
    if (rest.starts_with(entity.text)) return &entity;
  }
  return nullptr;
}

bool IsAsciiLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char LowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsFormattingTagName(std::string_view name) {
  static constexpr std::array<std::string_view, 5> kNames = {"b", "i", "u", "s", "font"};
  for (std::string_view known : kNames) {
    if (known.size() != name.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < name.size() && same; ++i)
      same = LowerAscii(name[i]) == known[i];
    if (same) return true;
  }
  return false;
}

// Whether the "<" at `position` starts a formatting tag, given `close`, the first ">" after it.
bool IsTagUpTo(std::string_view line, std::size_t position, std::size_t close) {
  if (close == std::string_view::npos || close <= position + 1) return false;
  std::size_t at = position + 1;
  if (line[at] == '/') ++at;
  const std::size_t nameStart = at;
  while (at < close && IsAsciiLetter(line[at]))
    ++at;
  if (at == nameStart) return false;
  if (at != close && line[at] != ' ' && line[at] != '\t') return false;
  return IsFormattingTagName(line.substr(nameStart, at - nameStart));
}

// The first ">" after a position, for positions visited left to right. Searching afresh from
// every "<" would make a long line of them quadratic; this searches each stretch once.
class ClosingBracket {
 public:
  explicit ClosingBracket(std::string_view line) : line_(line) {}

  std::size_t After(std::size_t position) {
    if (!searched_ || (found_ != std::string_view::npos && found_ <= position)) {
      found_ = line_.find('>', position + 1);
      searched_ = true;
    }
    return found_;
  }

 private:
  std::string_view line_;
  std::size_t found_ = std::string_view::npos;
  bool searched_ = false;
};

// SubRip escaping as our reader needs it: entities and formatting tags that are part of the text
// must not be decoded or dropped.
std::string EscapeForSubRip(std::string_view line) {
  std::string out;
  out.reserve(line.size() + 8);
  ClosingBracket closing(line);
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '&' && EntityAt(line, i) != nullptr) {
      out += "&amp;";
    } else if (c == '<' && IsTagUpTo(line, i, closing.After(i))) {
      out += "&lt;";
    } else {
      out.push_back(c);
    }
  }
  // A text line that reads as a timing line would end the cue and start a new one on reading
  // (the reader's cure for a missing blank line). Its arrows are written with "&gt;", which
  // decodes back to ">".
  if (ReadSubRipTimingLine(out, nullptr, nullptr)) {
    std::string guarded;
    guarded.reserve(out.size() + 8);
    for (std::size_t i = 0; i < out.size(); ++i) {
      if (out.compare(i, 3, "-->") == 0) {
        guarded += "--&gt;";
        i += 2;
      } else {
        guarded.push_back(out[i]);
      }
    }
    return guarded;
  }
  return out;
}

std::string EscapeForWebVtt(std::string_view line) {
  std::string out;
  out.reserve(line.size() + 8);
  for (char c : line) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      default:
        out.push_back(c);
    }
  }
  return out;
}

void AppendLine(std::string_view line, CaptionEscape mode, std::vector<std::string>& lines) {
  while (!line.empty() && (line.back() == ' ' || line.back() == '\t'))
    line.remove_suffix(1);
  if (!line.empty()) lines.push_back(EscapeCaptionLine(line, mode));
}

}  // namespace

bool IsCaptionFormattingTag(std::string_view line, std::size_t position, std::size_t* closing) {
  if (position >= line.size() || line[position] != '<') return false;
  const std::size_t close = line.find('>', position + 1);
  if (!IsTagUpTo(line, position, close)) return false;
  if (closing != nullptr) *closing = close;
  return true;
}

std::u16string DecodeCaptionLine(std::string_view line) {
  std::string decoded;
  decoded.reserve(line.size());
  ClosingBracket closing(line);
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '<' && IsTagUpTo(line, i, closing.After(i))) {
      i = closing.After(i);
    } else if (const Entity* entity = c == '&' ? EntityAt(line, i) : nullptr) {
      decoded.push_back(entity->character);
      i += entity->text.size() - 1;
    } else {
      decoded.push_back(c);
    }
  }
  return crl::platform::WidenText(decoded);
}

std::string EscapeCaptionLine(std::string_view line, CaptionEscape mode) {
  return mode == CaptionEscape::WebVtt ? EscapeForWebVtt(line) : EscapeForSubRip(line);
}

std::vector<std::string> CaptionTextLines(std::u16string_view text, CaptionEscape mode) {
  std::string utf8 = crl::platform::NarrowText(text);
  std::erase(utf8, '\0');
  std::vector<std::string> lines;
  const std::string_view view = utf8;
  std::size_t lineStart = 0;
  for (std::size_t i = 0; i < view.size(); ++i) {
    if (view[i] != '\r' && view[i] != '\n') continue;
    AppendLine(view.substr(lineStart, i - lineStart), mode, lines);
    if (view[i] == '\r' && i + 1 < view.size() && view[i + 1] == '\n') ++i;
    lineStart = i + 1;
  }
  AppendLine(view.substr(lineStart), mode, lines);
  return lines;
}

}  // namespace rhv::exporting
