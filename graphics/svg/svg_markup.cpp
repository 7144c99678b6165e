#include "graphics/svg/svg_markup.h"

#include <cstring>
#include <string_view>
#include <vector>

namespace rhv::media {

namespace {

constexpr std::size_t kMaxElementAttributes = 127;

bool IsMarkupSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

void ReadContent(char* s, SvgParser& parser) {
  while (*s != '\0' && IsMarkupSpace(*s)) ++s;
  if (*s != '\0') parser.Content(s);
}

void ReadTag(char* s, SvgParser& parser, std::vector<SvgAttribute>& attributes) {
  while (*s != '\0' && IsMarkupSpace(*s)) ++s;
  bool isEnd = false;
  bool selfClosing = false;
  if (*s == '/') {
    ++s;
    isEnd = true;
  }
  if (*s == '\0' || *s == '?' || *s == '!') return;
  const char* name = s;
  while (*s != '\0' && !IsMarkupSpace(*s)) ++s;
  if (*s != '\0') *s++ = '\0';

  attributes.clear();
  while (!isEnd && *s != '\0') {
    while (*s != '\0' && IsMarkupSpace(*s)) ++s;
    if (*s == '\0') break;
    if (*s == '/') {
      selfClosing = true;
      break;
    }
    const char* attributeName = s;
    while (*s != '\0' && !IsMarkupSpace(*s) && *s != '=') ++s;
    if (*s != '\0') *s++ = '\0';
    while (*s != '\0' && *s != '"' && *s != '\'') ++s;
    if (*s == '\0') break;
    const char quote = *s++;
    const char* value = s;
    while (*s != '\0' && *s != quote) ++s;
    if (*s != '\0') *s++ = '\0';
    if (attributes.size() < kMaxElementAttributes) {
      attributes.push_back({attributeName, value});
    }
  }

  if (isEnd) {
    parser.EndElement(name);
    return;
  }
  parser.StartElement(name, attributes);
  if (selfClosing) parser.EndElement(name);
}

}  // namespace

void ReadSvgMarkup(char* text, SvgParser& parser) {
  std::vector<SvgAttribute> attributes;
  char* mark = text;
  bool inTag = false;
  for (char* s = text; *s != '\0'; ++s) {
    if (*s == '<' && !inTag) {
      *s = '\0';
      ReadContent(mark, parser);
      mark = s + 1;
      inTag = true;
    } else if (*s == '>' && inTag) {
      *s = '\0';
      ReadTag(mark, parser, attributes);
      mark = s + 1;
      inTag = false;
    }
  }
}

}  // namespace rhv::media
