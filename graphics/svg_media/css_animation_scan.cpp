#include "graphics/svg_media/css_animation_scan.h"

#include <string>

namespace rhv::media {

namespace {

bool IsCssLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsCssDigit(char c) { return c >= '0' && c <= '9'; }
bool IsCssSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool IsAnimationProperty(std::string_view name) {
  for (const std::string_view base : {std::string_view("animation"),
                                      std::string_view("-webkit-animation")}) {
    if (name == base) return true;
    if (name.size() > base.size() && name.starts_with(base) && name[base.size()] == '-') {
      return true;
    }
  }
  return false;
}

}  // namespace

bool ContainsCssAnimation(std::string_view css) {
  std::size_t at = 0;
  while (at < css.size()) {
    const char c = css[at];
    if (c == '"' || c == '\'') {
      ++at;
      while (at < css.size() && css[at] != c) at += css[at] == '\\' ? 2 : 1;
      if (at >= css.size()) return false;
      ++at;
    } else if (c == '/' && at + 1 < css.size() && css[at + 1] == '*') {
      const std::size_t end = css.find("*/", at + 2);
      if (end == std::string_view::npos) return false;
      at = end + 2;
    } else if (IsCssLetter(c) || c == '-') {
      const std::size_t start = at;
      while (at < css.size() &&
             (IsCssLetter(css[at]) || IsCssDigit(css[at]) || css[at] == '-' || css[at] == '_')) {
        ++at;
      }
      std::string name(css.substr(start, at - start));
      for (char& ch : name) {
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
      }
      if (start > 0 && css[start - 1] == '@' &&
          (name == "keyframes" || name == "-webkit-keyframes")) {
        return true;
      }
      std::size_t next = at;
      while (next < css.size() && IsCssSpace(css[next])) ++next;
      if (next < css.size() && css[next] == ':' && IsAnimationProperty(name)) return true;
    } else {
      ++at;
    }
  }
  return false;
}

}  // namespace rhv::media
