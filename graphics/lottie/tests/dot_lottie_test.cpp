#include "graphics/lottie/dot_lottie.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>


namespace rhv::media {
namespace {

struct Entry {
  std::string name;
  std::string data;
  bool deflate = false;
  std::uint16_t flags = 0;          // bit 3: sizes in a data descriptor after the data
  bool descriptorSignature = true;  // with bit 3
  std::int64_t crcChange = 0;       // added to the stored CRC-32, to damage it
  std::uint32_t declaredSize = 0;   // when set, the uncompressed size the headers claim
};

void Put16(std::string& out, std::uint32_t value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>(value >> 8 & 0xFF));
}
void Put32(std::string& out, std::uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

std::string RawDeflate(const std::string& data) {
  z_stream stream{};
  deflateInit2(&stream, 1, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&stream, data.size()), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

// A ZIP archive as the tests need it, written field by field so that single fields can be wrong.
std::string Zip(const std::vector<Entry>& entries, const std::string& comment = {}) {
  std::string out;
  std::string directory;
  for (const Entry& e : entries) {
    const std::string body = e.deflate ? RawDeflate(e.data) : e.data;
    const auto crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(e.data.data()), static_cast<uInt>(e.data.size())) +
        e.crcChange);
    const bool later = (e.flags & 8) != 0;
    const auto local = static_cast<std::uint32_t>(out.size());
    Put32(out, 0x04034B50);
    Put16(out, 20);
    Put16(out, e.flags);
    Put16(out, e.deflate ? 8 : 0);
    Put32(out, 0);
    Put32(out, later ? 0 : crc);
    Put32(out, later ? 0 : static_cast<std::uint32_t>(body.size()));
    const std::uint32_t declared =
        e.declaredSize != 0 ? e.declaredSize : static_cast<std::uint32_t>(e.data.size());
    Put32(out, later ? 0 : declared);
    Put16(out, static_cast<std::uint32_t>(e.name.size()));
    Put16(out, 0);
    out += e.name + body;
    if (later) {
      if (e.descriptorSignature) Put32(out, 0x08074B50);
      Put32(out, crc);
      Put32(out, static_cast<std::uint32_t>(body.size()));
      Put32(out, declared);
    }
    Put32(directory, 0x02014B50);
    Put16(directory, 20);
    Put16(directory, 20);
    Put16(directory, e.flags);
    Put16(directory, e.deflate ? 8 : 0);
    Put32(directory, 0);
    Put32(directory, crc);
    Put32(directory, static_cast<std::uint32_t>(body.size()));
    Put32(directory, declared);
    Put16(directory, static_cast<std::uint32_t>(e.name.size()));
    Put16(directory, 0);
    Put16(directory, 0);
    Put16(directory, 0);
    Put16(directory, 0);
    Put32(directory, 0);
    Put32(directory, local);
    directory += e.name;
  }
  const auto directoryOffset = static_cast<std::uint32_t>(out.size());
  out += directory;
  Put32(out, 0x06054B50);
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, static_cast<std::uint32_t>(entries.size()));
  Put16(out, static_cast<std::uint32_t>(entries.size()));
  Put32(out, static_cast<std::uint32_t>(directory.size()));
  Put32(out, directoryOffset);
  Put16(out, static_cast<std::uint32_t>(comment.size()));
  return out + comment;
}

const std::string kAnimation = R"({"v":"5.5.2","fr":30,"ip":0,"op":30,"w":20,"h":10,"layers":[]})";

std::string ManifestV1(const std::string& extra = {}) {
  return R"({"version":"1",)" + extra + R"("animations":[{"id":"main"},{"id":"other"}]})";
}

TEST(DotLottieTest, ReadsTheInitialAnimation) {
  struct Case {
    const char* label;
    std::string archive;
    std::string json;
  };
  const std::string intro = R"({"intro":true})";
  const Case cases[] = {
      {"version 1, first animation",
       Zip({{"manifest.json", ManifestV1()}, {"animations/main.json", kAnimation}}), kAnimation},
      {"version 1, active animation",
       Zip({{"manifest.json", ManifestV1(R"("activeAnimationId":"other",)")},
            {"animations/main.json", kAnimation},
            {"animations/other.json", intro, true}}),
       intro},
      {"version 2, deflated",
       Zip({{"manifest.json",
             R"({"version":"2.0","initial":{"animation":"intro"},"animations":[{"id":"x"},)"
             R"({"id":"intro"}]})",
             true},
            {"a/intro.json", intro, true}}),
       intro},
      {"data descriptors with and without signature",
       Zip({{"manifest.json", ManifestV1(), true, 8, true},
            {"animations/main.json", kAnimation, true, 8, false}}),
       kAnimation},
      {"names that only look odd",
       Zip({{"manifest.json", ManifestV1()},
            {"./x.json", "{}"},
            {"a..b", "{}"},
            {"animations/main.json", kAnimation}}),
       kAnimation},
      {"a long comment",
       Zip({{"manifest.json", ManifestV1()}, {"animations/main.json", kAnimation}},
           std::string(65535, 'c')),
       kAnimation},
  };
  for (const Case& c : cases) {
    std::string json;
    std::string error;
    EXPECT_TRUE(ReadDotLottie(c.archive, &json, &error)) << c.label << ": " << error;
    EXPECT_EQ(json, c.json) << c.label;
  }
}

TEST(DotLottieTest, RefusesDamagedOrHostileArchives) {
  const std::string good =
      Zip({{"manifest.json", ManifestV1()}, {"animations/main.json", kAnimation}});
  std::string wrongMethod = good;
  wrongMethod[8] = 12;  // the local header's method only
  struct Case {
    const char* label;
    std::string archive;
    std::string error;
  };
  const Case cases[] = {
      {"too short", "PK", "The dotLottie ZIP directory is missing."},
      {"a byte after the end", good + "x", "The dotLottie ZIP directory is missing."},
      {"cut short", good.substr(0, good.size() - 30), "The dotLottie ZIP directory is missing."},
      {"no entries", Zip({}), "A declared dotLottie resource is missing."},
      {"encrypted", Zip({{"manifest.json", ManifestV1(), false, 1}}),
       "The dotLottie ZIP member exceeds limits or uses unsupported encoding."},
      {"climbs out", Zip({{"../x.json", "{}"}}),
       "The dotLottie ZIP contains an invalid resource path."},
      {"climbs out inside", Zip({{"a/../b", "{}"}}),
       "The dotLottie ZIP contains an invalid resource path."},
      {"drive letter", Zip({{"C:x", "{}"}}),
       "The dotLottie ZIP contains an invalid resource path."},
      {"backslash", Zip({{"dir\\x", "{}"}}),
       "The dotLottie ZIP contains an invalid resource path."},
      {"headers disagree", wrongMethod, "The dotLottie ZIP member header is inconsistent."},
      {"duplicate names", Zip({{"manifest.json", ManifestV1()}, {"manifest.json", "{}"}}),
       "The dotLottie ZIP contains duplicate resource names."},
      {"bad checksum", Zip({{"manifest.json", ManifestV1(), false, 0, true, 1}}),
       "A dotLottie resource failed its size or checksum check."},
      {"manifest not JSON", Zip({{"manifest.json", "[1,"}}),
       "The dotLottie manifest is not a JSON object."},
      {"numeric version", Zip({{"manifest.json", R"({"version":2,"animations":[{"id":"a"}]})"}}),
       "The dotLottie manifest version is unsupported."},
      {"no animations", Zip({{"manifest.json", R"({"version":"1","animations":[]})"}}),
       "The dotLottie manifest declares no animations."},
      {"state machine",
       Zip({{"manifest.json",
             R"({"version":"2","initial":{"stateMachine":"s"},"animations":[{"id":"a"}]})"}}),
       "This dotLottie starts a state machine; deterministic state-machine playback is not "
       "implemented yet."},
      {"undeclared id", Zip({{"manifest.json", ManifestV1(R"("activeAnimationId":"nope",)")}}),
       "The dotLottie initial animation is invalid or undeclared."},
      {"id that climbs", Zip({{"manifest.json", R"({"version":"1","animations":[{"id":".."}]})"}}),
       "The dotLottie initial animation is invalid or undeclared."},
      {"animation missing", Zip({{"manifest.json", ManifestV1()}}),
       "A declared dotLottie resource is missing."},
  };
  for (const Case& c : cases) {
    std::string json = "untouched";
    std::string error;
    EXPECT_FALSE(ReadDotLottie(c.archive, &json, &error)) << c.label;
    EXPECT_EQ(error, c.error) << c.label;
  }
}

TEST(DotLottieTest, LimitsAreInclusive) {
  const auto read = [](const std::string& archive) {
    std::string json, error;
    ReadDotLottie(archive, &json, &error);
    return error;
  };
  const auto withEntries = [](std::size_t count) {
    std::vector<Entry> entries = {{"manifest.json", ManifestV1()},
                                  {"animations/main.json", kAnimation}};
    while (entries.size() < count) entries.push_back({"x" + std::to_string(entries.size()), "{}"});
    return Zip(entries);
  };
  EXPECT_EQ(read(withEntries(2048)), "");
  EXPECT_EQ(read(withEntries(2049)), "The dotLottie ZIP directory is unsupported or invalid.");

  const std::string largest(16777216, '0');
  EXPECT_EQ(read(Zip({{"manifest.json", ManifestV1()}, {"animations/main.json", largest}})), "");
  // Zeros deflate to almost nothing, so the sizes can be large without a large archive.
  // Sizes past the limits are refused from the directory alone, before any data is read.
  EXPECT_EQ(read(Zip({{"manifest.json", ManifestV1()},
                      {"animations/main.json", kAnimation, false, 0, true, 0, 16777217}})),
            "The dotLottie ZIP member exceeds limits or uses unsupported encoding.");
  std::vector<Entry> five = {{"manifest.json", ManifestV1()},
                             {"animations/main.json", kAnimation}};
  for (int i = 0; i < 4; ++i) five.push_back({"m" + std::to_string(i), "0", false, 0, true, 0, 16000000});
  EXPECT_EQ(read(Zip(five)), "");
  five.push_back({"m4", "0", false, 0, true, 0, 16000000});
  EXPECT_EQ(read(Zip(five)),
            "The dotLottie ZIP member exceeds limits or uses unsupported encoding.");
}

}  // namespace
}  // namespace rhv::media
