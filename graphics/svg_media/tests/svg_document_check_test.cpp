#include "graphics/svg_media/svg_document_check.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace rhv::media {
namespace {

struct Checked {
  bool passed = false;
  std::string text;
  std::vector<std::string> features;
  std::string error;
};

Checked Check(std::string text) {
  Checked out;
  out.text = std::move(text);
  out.passed = CheckSvgDocument(out.text, out.features, out.error);
  return out;
}

std::string Nested(int depth) {
  std::string text = "<svg>";
  for (int i = 1; i < depth; ++i) text += "<g>";
  for (int i = 1; i < depth; ++i) text += "</g>";
  return text + "</svg>";
}

std::string Siblings(int elements) {
  std::string text = "<svg>";
  for (int i = 1; i < elements; ++i) text += "<g/>";
  return text + "</svg>";
}

std::string Attributes(int count) {
  std::string text = "<svg";
  for (int i = 0; i < count; ++i) text += " a" + std::to_string(i) + "=\"1\"";
  return text + "/>";
}

TEST(SvgDocumentCheckTest, RefusesWithTheFirstRuleBroken) {
  struct Case {
    std::string text;
    std::string error;
  } const cases[] = {
      {"<svg><g></svg>",
       "The SVG XML is invalid at byte 10: Start-end tags mismatch"},
      {"", "The SVG XML is invalid at byte 0: No document element found"},
      {"<svg/><svg/>", "The SVG XML contains more than one document root."},
      {"<svg:svg/>", "The document root is not an SVG element."},
      {"<html/>", "The document root is not an SVG element."},
      {"<svg xmlns=\"urn:other\"/>", "The document root is not an SVG element."},
      {Nested(129), "The SVG exceeds the element or nesting limit."},
      {Siblings(20001), "The SVG exceeds the element or nesting limit."},
      {Attributes(257), "An SVG element exceeds the attribute limit."},
  };
  for (const Case& c : cases) {
    const Checked checked = Check(c.text);
    EXPECT_FALSE(checked.passed) << c.error;
    EXPECT_EQ(checked.error, c.error);
    EXPECT_EQ(checked.text, c.text) << "a refused document is left as it was";
  }
  for (const std::string& text : {Nested(128), Siblings(20000), Attributes(256)}) {
    EXPECT_TRUE(Check(text).passed);
  }
}

TEST(SvgDocumentCheckTest, NormalisesNamespacesAndDropsWhatIsNotDrawn) {
  const Checked prefixed = Check(
      "<?xml version=\"1.0\"?><!-- note --><svg:svg xmlns:svg=\"http://www.w3.org/2000/svg\">"
      "<svg:rect width=\"1\"/></svg:svg>");
  ASSERT_TRUE(prefixed.passed) << prefixed.error;
  EXPECT_EQ(prefixed.text,
            "<svg xmlns:svg=\"http://www.w3.org/2000/svg\" "
            "xmlns=\"http://www.w3.org/2000/svg\"><rect width=\"1\" "
            "xmlns=\"http://www.w3.org/2000/svg\"/></svg>");

  const Checked dropped = Check(
      "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:x=\"urn:x\"><title>T<g/></title>"
      "<desc>D</desc><metadata><rdf/></metadata><x:thing/>"
      "<foreignObject><div xmlns=\"http://www.w3.org/1999/xhtml\">hi</div></foreignObject>"
      "<rect a=\"&amp;&lt;\"/>\n  </svg>");
  ASSERT_TRUE(dropped.passed) << dropped.error;
  EXPECT_EQ(dropped.text,
            "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:x=\"urn:x\"><foreignObject/>"
            "<rect a=\"&amp;&lt;\"/></svg>");
  EXPECT_EQ(dropped.features, std::vector<std::string>{"HTML foreign objects"});

  // A bare svg root is lenient: its unprefixed descendants count as SVG.
  const Checked lenient = Check("<svg><g><rect/></g></svg>");
  ASSERT_TRUE(lenient.passed);
  EXPECT_EQ(lenient.text, "<svg><g><rect/></g></svg>");
}

TEST(SvgDocumentCheckTest, ListsUnsupportedFeaturesOnceInOrder) {
  const Checked checked = Check(
      "<svg onload=\"x()\" on=\"1\" ONCLICK=\"1\"><text>a<tspan>b</tspan></text><filter/>"
      "<image/><use/><set/><animate/><script/><style>@keyframes k{}</style>"
      "<rect style=\"animation:k 1s\" onclick=\"y()\"/><text/><title><image/></title></svg>");
  ASSERT_TRUE(checked.passed) << checked.error;
  EXPECT_EQ(checked.features,
            (std::vector<std::string>{"SVG scripts", "text", "filters", "embedded images",
                                      "symbol reuse", "SVG animation (SMIL)",
                                      "SVG animation (CSS)"}));
  const Checked quiet = Check("<svg><style>/* @keyframes */ .a{fill:red}</style></svg>");
  EXPECT_TRUE(quiet.features.empty());
}

TEST(SvgDocumentCheckTest, NamesAndNamespaces) {
  EXPECT_EQ(SvgLocalName("svg:rect"), "rect");
  EXPECT_EQ(SvgLocalName("a:b:c"), "b:c");
  EXPECT_EQ(SvgLocalName("rect"), "rect");
  pugi::xml_document document;
  ASSERT_TRUE(document.load_string(
      "<a xmlns=\"urn:default\" xmlns:p=\"urn:p\"><p:b><c/><q:d/></p:b></a>"));
  const pugi::xml_node b = document.document_element().first_child();
  EXPECT_EQ(SvgNamespaceUri(b), "urn:p");
  EXPECT_EQ(SvgNamespaceUri(b.first_child()), "urn:default");
  EXPECT_EQ(SvgNamespaceUri(b.last_child()), "");
}

}  // namespace
}  // namespace rhv::media
