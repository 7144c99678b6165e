#include "export/side_files/xmp_packet.h"

#include <cwctype>
#include <vector>

#include "platform/text/text_conversion.h"

namespace rhv::exporting {

namespace {

std::string XmpAlt(std::string_view name, std::u16string_view value) {
  const std::string tag(name);
  return "   <dc:" + tag + "><rdf:Alt><rdf:li xml:lang=\"x-default\">" + EscapeXmlText(value) +
         "</rdf:li></rdf:Alt></dc:" + tag + ">\n";
}

std::vector<std::u16string> XmpKeywordItems(std::u16string_view keywords) {
  std::vector<std::u16string> items;
  std::size_t start = 0;
  while (start <= keywords.size()) {
    std::size_t end = keywords.find_first_of(u",;", start);
    if (end == std::u16string_view::npos) end = keywords.size();
    std::u16string_view piece = keywords.substr(start, end - start);
    auto blank = [](char16_t c) { return std::iswspace(static_cast<wint_t>(c)) != 0; };
    while (!piece.empty() && blank(piece.front()))
      piece.remove_prefix(1);
    while (!piece.empty() && blank(piece.back()))
      piece.remove_suffix(1);
    if (!piece.empty()) items.emplace_back(piece);
    start = end + 1;
  }
  return items;
}

}  // namespace

std::string EscapeXmlText(std::u16string_view text) {
  const std::string utf8 = crl::platform::NarrowText(text);
  std::string out;
  out.reserve(utf8.size());
  for (char c : utf8) {
    switch (c) {
      case '"':
        out += "&quot;";
        break;
      case '&':
        out += "&amp;";
        break;
      case '\'':
        out += "&apos;";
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

std::string BuildXmpPacket(const ExportMetadata& m) {
  std::string x;
  x += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  x += "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n";
  x += "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"Orvento\">\n";
  x += " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n";
  x += "  <rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
       "xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmp:CreatorTool=\"Orvento\">\n";
  if (!m.title.empty()) x += XmpAlt("title", m.title);
  if (!m.creator.empty()) {
    x += "   <dc:creator><rdf:Seq><rdf:li>" + EscapeXmlText(m.creator) +
         "</rdf:li></rdf:Seq></dc:creator>\n";
  }
  if (!m.description.empty()) x += XmpAlt("description", m.description);
  if (!m.rights.empty()) x += XmpAlt("rights", m.rights);
  if (!m.date.empty()) {
    x +=
        "   <dc:date><rdf:Seq><rdf:li>" + EscapeXmlText(m.date) + "</rdf:li></rdf:Seq></dc:date>\n";
  }
  if (!m.keywords.empty()) {
    x += "   <dc:subject><rdf:Bag>";
    for (const std::u16string& item : XmpKeywordItems(m.keywords)) {
      x += "<rdf:li>" + EscapeXmlText(item) + "</rdf:li>";
    }
    x += "</rdf:Bag></dc:subject>\n";
  }
  x += "  </rdf:Description>\n";
  x += " </rdf:RDF>\n";
  x += "</x:xmpmeta>\n";
  x += "<?xpacket end=\"w\"?>\n";
  return x;
}

std::filesystem::path XmpSidecarPath(const std::filesystem::path& outputPath) {
  std::filesystem::path sidecar = outputPath;
  return sidecar.replace_extension(".xmp");
}

}  // namespace rhv::exporting
