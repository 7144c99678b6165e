#include "export/side_files/xmp_packet.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/testing/run_tool.h"
#include "platform/testing/temp_folder.h"

namespace rhv::exporting {
namespace {

const char* const kXmpHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"Orvento\">\n"
    " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
    "  <rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
    "xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmp:CreatorTool=\"Orvento\">\n";
const char* const kXmpTail =
    "  </rdf:Description>\n"
    " </rdf:RDF>\n"
    "</x:xmpmeta>\n"
    "<?xpacket end=\"w\"?>\n";

TEST(XmpPacketTest, PacketLinesForEachField) {
  struct Case {
    const char* name;
    ExportMetadata metadata;
    std::string body;
  };
  ExportMetadata full;
  full.title = u"Tom & Jerry's";
  full.creator = u"Ann <A>";
  full.description = u"Say \"hi\"";
  full.rights = u"\u00a9 2026";
  full.date = u"2026-12-17";
  full.keywords = u"travel; city ,, night";
  ExportMetadata separators;
  separators.keywords = u" ,; ";
  const Case cases[] = {
      {"empty", {}, ""},
      {"every field", full,
       "   <dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">Tom &amp; Jerry&apos;s</rdf:li>"
       "</rdf:Alt></dc:title>\n"
       "   <dc:creator><rdf:Seq><rdf:li>Ann &lt;A&gt;</rdf:li></rdf:Seq></dc:creator>\n"
       "   <dc:description><rdf:Alt><rdf:li xml:lang=\"x-default\">Say &quot;hi&quot;</rdf:li>"
       "</rdf:Alt></dc:description>\n"
       "   <dc:rights><rdf:Alt><rdf:li xml:lang=\"x-default\">\xC2\xA9 2026</rdf:li></rdf:Alt>"
       "</dc:rights>\n"
       "   <dc:date><rdf:Seq><rdf:li>2026-12-17</rdf:li></rdf:Seq></dc:date>\n"
       "   <dc:subject><rdf:Bag><rdf:li>travel</rdf:li><rdf:li>city</rdf:li><rdf:li>night</rdf:li>"
       "</rdf:Bag></dc:subject>\n"},
      {"separators only", separators, "   <dc:subject><rdf:Bag></rdf:Bag></dc:subject>\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BuildXmpPacket(c.metadata), std::string(kXmpHead) + c.body + kXmpTail) << c.name;
  }

  // xmllint reads the packet with every field as well-formed XML, the values intact.
  crl::platform::testing::TempFolder folder("rhv-xmp");
  const auto path = XmpSidecarPath(folder.path() / "clip.mp4");
  std::ofstream(path, std::ios::binary) << BuildXmpPacket(full);
  const auto run = crl::platform::testing::RunTool(
      {"xmllint", "--xpath", "string(//*[local-name()='title']//*[local-name()='li'])",
       path.string()});
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_EQ(run.output, "Tom & Jerry's\n");

  // exiftool, a reader of XMP in its own right, takes every field back as written.
  const auto exif = crl::platform::testing::RunTool(
      {"exiftool", "-S", "-XMP-dc:Title", "-XMP-dc:Creator", "-XMP-dc:Description",
       "-XMP-dc:Rights", "-XMP-dc:Date", "-XMP-dc:Subject", "-XMP-xmp:CreatorTool",
       path.string()});
  EXPECT_EQ(exif.exit_code, 0) << exif.output;
  EXPECT_EQ(exif.output,
            "Title: Tom & Jerry's\n"
            "Creator: Ann <A>\n"
            "Description: Say \"hi\"\n"
            "Rights: \xC2\xA9 2026\n"
            "Date: 2026:12:17\n"
            "Subject: travel, city, night\n"
            "CreatorTool: Orvento\n");
}

TEST(XmpPacketTest, SidecarNamesAndEscaping) {
  EXPECT_EQ(XmpSidecarPath("/v/clip.mp4"), "/v/clip.xmp");
  EXPECT_EQ(XmpSidecarPath("/v/Master"), "/v/Master.xmp");
  EXPECT_EQ(XmpSidecarPath("/v/a.b.mov"), "/v/a.b.xmp");
  EXPECT_EQ(EscapeXmlText(u"<\"&'>\n\u00e9"), "&lt;&quot;&amp;&apos;&gt;\n\xC3\xA9");
}

}  // namespace
}  // namespace rhv::exporting
