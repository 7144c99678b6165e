#include <array>

#include "media/probe/stream_probe.h"
#include "platform/text/text_conversion.h"

extern "C" {
#include <libavutil/dict.h>
}

namespace rhv::media {
namespace {

constexpr size_t kLongestTag = 65536;

std::u16string FirstTag(const AVDictionary* container, const AVDictionary* stream,
                        std::initializer_list<const char*> keys) {
  for (const char* key : keys) {
    for (const AVDictionary* dictionary : {container, stream}) {
      if (dictionary == nullptr) continue;
      const AVDictionaryEntry* entry = av_dict_get(dictionary, key, nullptr, 0);
      if (entry == nullptr || entry->value == nullptr) continue;
      const std::string_view value(entry->value);
      if (!value.empty() && value.size() <= kLongestTag) return crl::platform::WidenText(value);
    }
  }
  return {};
}

}  // namespace

void ReadMediaMetadata(const AVDictionary* container, const AVDictionary* stream,
                       rhv::project::MediaMetadata& metadata) {
  metadata.title = FirstTag(container, stream, {"title"});
  metadata.creator = FirstTag(container, stream, {"artist", "author", "creator"});
  metadata.description = FirstTag(container, stream, {"description", "comment", "synopsis"});
  metadata.rights = FirstTag(container, stream, {"copyright", "rights"});
  metadata.date = FirstTag(container, stream, {"date", "creation_time", "year"});
  metadata.keywords = FirstTag(container, stream, {"keywords", "subject", "genre"});
  ReadXmpDublinCore(container, metadata);
}

void ReadXmpDublinCore(const AVDictionary* container, rhv::project::MediaMetadata& metadata) {
  if (container == nullptr) return;
  const AVDictionaryEntry* entry = av_dict_get(container, "xmp", nullptr, 0);
  if (entry == nullptr || entry->value == nullptr) return;
  const std::string_view packet(entry->value);
  const std::array<std::pair<std::u16string*, const char*>, 6> targets{{
      {&metadata.title, "title"},
      {&metadata.creator, "creator"},
      {&metadata.description, "description"},
      {&metadata.rights, "rights"},
      {&metadata.date, "date"},
      {&metadata.keywords, "subject"},
  }};
  for (const auto& [text, element] : targets) {
    if (!text->empty()) continue;
    std::u16string value = ReadXmpElement(packet, element, text == &metadata.keywords);
    if (!value.empty()) *text = std::move(value);
  }
}

std::u16string ReadXmpElement(std::string_view packet, std::string_view element, bool allItems) {
  const std::string open = "<dc:" + std::string(element);
  const std::string close = "</dc:" + std::string(element) + ">";
  const size_t start = packet.find(open);
  if (start == std::string_view::npos) return {};
  const size_t end = packet.find(close, start);
  if (end == std::string_view::npos) return {};
  std::u16string result;
  size_t position = start;
  while (position < end && packet.size() - position >= 7) {
    const size_t item = packet.find("<rdf:li", position);
    if (item == std::string_view::npos || item >= end) break;
    const size_t tagEnd = packet.find('>', item);
    if (tagEnd == std::string_view::npos) break;
    const size_t textStart = tagEnd + 1;
    if (packet.size() - textStart < 9) break;
    const size_t itemEnd = packet.find("</rdf:li>", textStart);
    if (itemEnd == std::string_view::npos || itemEnd > end) break;
    const std::u16string text = crl::platform::WidenText(
        DecodeXmlEntities(packet.substr(textStart, itemEnd - textStart)));
    if (!text.empty()) {
      if (!result.empty()) result += u", ";
      result += text;
      if (!allItems) break;
    }
    position = itemEnd + 9;
  }
  return result;
}

std::string DecodeXmlEntities(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '&') {
      out.push_back(text[i++]);
      continue;
    }
    const size_t semicolon = text.find(';', i);
    if (semicolon == std::string_view::npos) {
      out.push_back(text[i++]);
      continue;
    }
    const std::string_view entity = text.substr(i, semicolon - i + 1);
    if (entity == "&amp;") {
      out.push_back('&');
    } else if (entity == "&lt;") {
      out.push_back('<');
    } else if (entity == "&gt;") {
      out.push_back('>');
    } else if (entity == "&quot;") {
      out.push_back('"');
    } else if (entity == "&apos;") {
      out.push_back('\'');
    } else {
      out.append(entity);
    }
    i = semicolon + 1;
  }
  return out;
}

}  // namespace rhv::media
