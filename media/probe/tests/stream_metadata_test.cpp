#include <gtest/gtest.h>

#include "media/probe/stream_probe.h"

extern "C" {
#include <libavutil/dict.h>
}

namespace rhv::media {
namespace {

struct Dict {
  AVDictionary* d = nullptr;
  ~Dict() { av_dict_free(&d); }
  Dict& Set(const char* key, const std::string& value) {
    av_dict_set(&d, key, value.c_str(), 0);
    return *this;
  }
};

TEST(StreamMetadataTest, ContainerWinsPerKeyThenStreamThenLaterKeys) {
  Dict container, stream;
  container.Set("author", "Container Author").Set("title", std::string(70000, 'x'));
  stream.Set("ARTIST", "Stream Artist").Set("title", "Short").Set("genre", "Drama");
  rhv::project::MediaMetadata metadata;
  ReadMediaMetadata(container.d, stream.d, metadata);
  EXPECT_EQ(metadata.creator, u"Stream Artist");
  EXPECT_EQ(metadata.title, u"Short");
  EXPECT_EQ(metadata.keywords, u"Drama");
  EXPECT_EQ(metadata.rights, u"");
}

TEST(StreamMetadataTest, XmpFillsOnlyWhatTagsLeftEmpty) {
  Dict container;
  container.Set("title", "Tag Title")
      .Set("xmp",
           "<x:xmpmeta><dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">Xmp Title</rdf:li>"
           "</rdf:Alt></dc:title><dc:subject><rdf:Bag><rdf:li>a</rdf:li><rdf:li></rdf:li>"
           "<rdf:li>b &amp; c</rdf:li></rdf:Bag></dc:subject><dc:rights><rdf:Alt>"
           "<rdf:li>Main</rdf:li><rdf:li>Principal</rdf:li></rdf:Alt></dc:rights></x:xmpmeta>");
  rhv::project::MediaMetadata metadata;
  ReadMediaMetadata(container.d, nullptr, metadata);
  EXPECT_EQ(metadata.title, u"Tag Title");
  EXPECT_EQ(metadata.keywords, u"a, b & c");
  EXPECT_EQ(metadata.rights, u"Main");
}

TEST(StreamMetadataTest, ElementReading) {
  EXPECT_EQ(ReadXmpElement("<dc:creator><rdf:Seq><rdf:li>Ann</rdf:li>", "creator", false), u"");
  EXPECT_EQ(ReadXmpElement("<dc:creator>Plain text</dc:creator>", "creator", false), u"");
  EXPECT_EQ(ReadXmpElement("", "creator", true), u"");
}

struct EntityCase {
  const char* in;
  const char* out;
};
class EntityTest : public ::testing::TestWithParam<EntityCase> {};
TEST_P(EntityTest, Decodes) { EXPECT_EQ(DecodeXmlEntities(GetParam().in), GetParam().out); }
INSTANTIATE_TEST_SUITE_P(Cases, EntityTest,
                         ::testing::Values(EntityCase{"a &amp; b", "a & b"},
                                           EntityCase{"&lt;&gt;&quot;&apos;", "<>\"'"},
                                           EntityCase{"&#169; 2024", "&#169; 2024"},
                                           EntityCase{"end &", "end &"},
                                           EntityCase{"&unknown; x", "&unknown; x"}));

}  // namespace
}  // namespace rhv::media
