#include "platform/encoding/base64.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace crl::platform {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes BytesOf(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

struct Rfc4648Case {
  const char* text;
  const char* encoded;
};

constexpr Rfc4648Case kRfc4648[] = {
    {"", ""},
    {"f", "Zg=="},
    {"fo", "Zm8="},
    {"foo", "Zm9v"},
    {"foob", "Zm9vYg=="},
    {"fooba", "Zm9vYmE="},
    {"foobar", "Zm9vYmFy"},
};

TEST(Base64Test, Rfc4648VectorsBothWays) {
  for (const auto& c : kRfc4648) {
    const Bytes bytes = BytesOf(c.text);
    EXPECT_EQ(Base64Encode(bytes), c.encoded) << c.text;
    EXPECT_EQ(Base64Encode(bytes.data(), bytes.size()), c.encoded) << c.text;

    Bytes decoded = {0xEE};  // stale content must not survive
    EXPECT_TRUE(Base64Decode(c.encoded, decoded)) << c.encoded;
    EXPECT_EQ(decoded, bytes) << c.encoded;
    EXPECT_EQ(Base64DecodeLenient(c.encoded), bytes) << c.encoded;
  }
}

TEST(Base64Test, EncodesPartialGroupsWithPadding) {
  struct Case {
    Bytes bytes;
    const char* encoded;
  };
  const Case cases[] = {
      {{0x00, 0x10, 0x83}, "ABCD"},
      {{0x00, 0x10}, "ABA="},
      {{0x00}, "AA=="},
      {{0xFB, 0xFF, 0xBF}, "+/+/"},
      {{}, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Base64Encode(c.bytes), c.encoded);
  }
  EXPECT_EQ(Base64Encode(nullptr, 5), "");
  // No line breaks however long the input.
  EXPECT_EQ(Base64Encode(Bytes(300, 0)).find_first_of("\r\n"), std::string::npos);
}

TEST(Base64Test, StrictDecoderRefusesAnythingButCanonicalGroups) {
  using namespace std::string_view_literals;
  const std::string_view refused[] = {
      "ABA"sv,       // not whole groups
      "ABCDE"sv,     // not whole groups
      "AB=A"sv,      // "=" not at the end
      "A==="sv,      // too much padding
      "===="sv,      // padding only
      "AB A"sv,      // whitespace
      "ABC\n"sv,     // whitespace
      "ABA=ABCD"sv,  // "=" inside the text
      "AB-_"sv,      // URL-safe alphabet
      "AB\x80="sv,   // byte outside ASCII
      "ABC\0"sv,     // NUL
  };
  for (const std::string_view text : refused) {
    Bytes out = {1, 2, 3};
    EXPECT_FALSE(Base64Decode(text, out)) << text;
    EXPECT_TRUE(out.empty()) << text;
  }
}

TEST(Base64Test, StrictDecoderIgnoresBitsBelowTheLastByteOfAPaddedGroup) {
  Bytes out;
  ASSERT_TRUE(Base64Decode("ABB=", out));
  EXPECT_EQ(out, (Bytes{0x00, 0x10}));
  ASSERT_TRUE(Base64Decode("AB==", out));
  EXPECT_EQ(out, (Bytes{0x00}));
}

TEST(Base64Test, LenientDecoderSkipsSpacesAndStopsAtPadding) {
  struct Case {
    const char* name;
    std::string_view text;
    std::optional<Bytes> expected;
  };
  const Case cases[] = {
      {"line break inside", "AB\r\nCD", Bytes{0x00, 0x10, 0x83}},
      {"every C space", " A\tB\vC\fD\r\n", Bytes{0x00, 0x10, 0x83}},
      {"no padding", "ABA", Bytes{0x00, 0x10}},
      {"anything after padding", "ABA=%%not base64!!", Bytes{0x00, 0x10}},
      {"padding first", "=ABCD", Bytes{}},
      {"six leftover bits dropped", "ABCDA", Bytes{0x00, 0x10, 0x83}},
      {"empty", "", Bytes{}},
      {"spaces only", " \n ", Bytes{}},
      {"URL-safe character", "AB-D", std::nullopt},
      {"byte outside ASCII", "AB\xC3\xA9", std::nullopt},
      {"NUL", std::string_view("AB\0D", 4), std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Base64DecodeLenient(c.text), c.expected) << c.name;
  }
}

// Every byte value in every position of a group, and every tail length.
TEST(Base64Test, BothDecodersGiveBackWhatWasEncoded) {
  std::mt19937 random(7);
  for (std::size_t length = 0; length <= 300; ++length) {
    Bytes bytes(length);
    for (std::size_t i = 0; i < length; ++i) {
      bytes[i] = length == 256 ? static_cast<std::uint8_t>(i) : static_cast<std::uint8_t>(random());
    }
    const std::string text = Base64Encode(bytes);
    ASSERT_EQ(text.size(), (length + 2) / 3 * 4);
    Bytes strict;
    ASSERT_TRUE(Base64Decode(text, strict)) << length;
    EXPECT_EQ(strict, bytes) << length;
    EXPECT_EQ(Base64DecodeLenient(text), bytes) << length;
  }
}

}  // namespace
}  // namespace crl::platform
