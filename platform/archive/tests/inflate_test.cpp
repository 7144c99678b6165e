#include "platform/archive/inflate.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/testing/run_tool.h"
#include "platform/testing/temp_folder.h"

namespace crl::platform {
namespace {

using ByteList = std::vector<std::uint8_t>;

bool InflateBytes(const ByteList& data, std::uint64_t expected, std::string& out) {
  return Inflate(data.data(), data.size(), expected, out);
}

// Packs header fields least significant bit first and Huffman codes most significant bit first,
// as DEFLATE stores them.
class BitWriter {
 public:
  void Field(std::uint32_t value, int count) {
    for (int i = 0; i < count; ++i) Bit((value >> i) & 1u);
  }
  void Code(std::uint32_t code, int length) {
    for (int i = length - 1; i >= 0; --i) Bit((code >> i) & 1u);
  }
  ByteList Finish() const { return bytes_; }

 private:
  void Bit(std::uint32_t bit) {
    if (used_ == 0) bytes_.push_back(0);
    bytes_.back() |= static_cast<std::uint8_t>(bit << used_);
    used_ = (used_ + 1) % 8;
  }
  ByteList bytes_;
  int used_ = 0;
};

TEST(InflateTest, StoredBlocksAndSizes) {
  std::string out;
  EXPECT_FALSE(Inflate(nullptr, 0, kMaxInflatedBytes + 1, out));
  const ByteList empty = {0x01, 0x00, 0x00, 0xFF, 0xFF};
  EXPECT_TRUE(InflateBytes(empty, 0, out));
  EXPECT_TRUE(out.empty());
  ByteList trailing = empty;
  trailing.push_back(0);
  EXPECT_FALSE(InflateBytes(trailing, 0, out));

  const ByteList abc = {0x01, 0x03, 0x00, 0xFC, 0xFF, 'a', 'b', 'c'};
  EXPECT_TRUE(InflateBytes(abc, 3, out));
  EXPECT_EQ(out, "abc");
  EXPECT_FALSE(InflateBytes(abc, 2, out));
  EXPECT_FALSE(InflateBytes(abc, 4, out));
  const ByteList damaged = {0x01, 0x03, 0x00, 0xFC, 0xFE, 'a', 'b', 'c'};
  EXPECT_FALSE(InflateBytes(damaged, 3, out));
  const ByteList cut = {0x01, 0x03, 0x00, 0xFC, 0xFF, 'a', 'b'};
  EXPECT_FALSE(InflateBytes(cut, 3, out));
  // A stream whose blocks never say "final" runs out of input.
  const ByteList neverFinal = {0x00, 0x00, 0x00, 0xFF, 0xFF};
  EXPECT_FALSE(InflateBytes(neverFinal, 0, out));
  // Block type 3 is reserved.
  EXPECT_FALSE(InflateBytes({0x07}, 0, out));
}

// A fixed block: 'a', then a match of length 3 at the given distance symbol, then the end.
ByteList FixedMatch(std::uint32_t distanceSymbol) {
  BitWriter w;
  w.Field(1, 1);
  w.Field(1, 2);
  w.Code(0x30 + 'a', 8);
  w.Code(1, 7);  // length symbol 257: 3 bytes
  w.Code(distanceSymbol, 5);
  w.Code(0, 7);  // end of block
  return w.Finish();
}

TEST(InflateTest, FixedBlocksAndMatches) {
  std::string out;
  EXPECT_TRUE(InflateBytes(FixedMatch(0), 4, out));
  EXPECT_EQ(out, "aaaa");
  EXPECT_FALSE(InflateBytes(FixedMatch(1), 4, out));   // distance 2 reaches before the start
  EXPECT_FALSE(InflateBytes(FixedMatch(30), 4, out));  // distance symbols 30 and 31 are refused
  EXPECT_FALSE(InflateBytes(FixedMatch(31), 4, out));
  EXPECT_FALSE(InflateBytes(FixedMatch(0), 3, out));   // the match passes the expected size

  // Distance 1 with length 258 repeats the last byte 258 times.
  BitWriter w;
  w.Field(1, 1);
  w.Field(1, 2);
  w.Code(0x30 + 'z', 8);
  w.Code(0xC5, 8);  // length symbol 285: 258 bytes
  w.Code(0, 5);
  w.Code(0, 7);
  EXPECT_TRUE(InflateBytes(w.Finish(), 259, out));
  EXPECT_EQ(out, std::string(259, 'z'));
}

// A dynamic block coding 'a' (1 bit), end of block and length 3 (2 bits each), with 32 distance
// codes of 5 bits, then 'a' and a length-3 match at the distance symbol.
ByteList DynamicMatch(std::uint32_t distanceSymbol, std::uint32_t hlit = 1) {
  BitWriter w;
  w.Field(1, 1);
  w.Field(2, 2);
  w.Field(hlit, 5);
  w.Field(31, 5);  // 32 distance codes
  w.Field(14, 4);  // 18 code-length lengths
  // Code-length code: 5, 16 and 18 of 2 bits; 1 and 2 of 3 bits.
  const int order[18] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1};
  for (int symbol : order) {
    const int length = symbol == 5 || symbol == 16 || symbol == 18 ? 2
                       : symbol == 1 || symbol == 2                ? 3
                                                                   : 0;
    w.Field(length, 3);
  }
  const auto zeros = [&w](std::uint32_t count) {
    while (count > 0) {
      const std::uint32_t run = std::min<std::uint32_t>(count, 138);
      w.Code(2, 2);  // 18
      w.Field(run - 11, 7);
      count -= run;
    }
  };
  zeros(97);
  w.Code(6, 3);  // 'a': length 1
  zeros(158);
  w.Code(7, 3);  // end of block: length 2
  w.Code(7, 3);  // symbol 257: length 2
  w.Code(0, 2);  // a distance length of 5
  for (int i = 0; i < 5; ++i) {
    w.Code(1, 2);  // 16: repeat 6 times
    w.Field(3, 2);
  }
  w.Code(0, 2);  // the 32nd
  w.Code(0, 1);  // 'a'
  w.Code(3, 2);  // length 3
  w.Code(distanceSymbol, 5);
  w.Code(2, 2);  // end of block
  return w.Finish();
}

TEST(InflateTest, DynamicBlocks) {
  std::string out;
  EXPECT_TRUE(InflateBytes(DynamicMatch(0), 4, out));
  EXPECT_EQ(out, "aaaa");
  // 32 distance codes are accepted until symbol 30 or 31 is used.
  EXPECT_FALSE(InflateBytes(DynamicMatch(30), 4, out));
  EXPECT_FALSE(InflateBytes(DynamicMatch(31), 4, out));
  // More than 286 literal/length codes are refused.
  EXPECT_FALSE(InflateBytes(DynamicMatch(0, 30), 4, out));
  EXPECT_FALSE(InflateBytes(DynamicMatch(0, 31), 4, out));

  // Only the end-of-block code (a single one-bit code) and no distance codes: empty output.
  BitWriter w;
  w.Field(1, 1);
  w.Field(2, 2);
  w.Field(0, 5);
  w.Field(0, 5);
  w.Field(14, 4);
  // Code-length code: 0 of 1 bit, 1 and 18 of 2 bits.
  const int order[18] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1};
  for (int symbol : order) w.Field(symbol == 0 ? 1 : symbol == 1 || symbol == 18 ? 2 : 0, 3);
  w.Code(3, 2);  // 18: 138 zeros
  w.Field(127, 7);
  w.Code(3, 2);  // 18: 118 zeros
  w.Field(107, 7);
  w.Code(2, 2);  // end of block: length 1
  w.Code(0, 1);  // the one distance length: 0
  w.Code(0, 1);  // end of block
  EXPECT_TRUE(InflateBytes(w.Finish(), 0, out));
  EXPECT_TRUE(out.empty());
}

TEST(InflateTest, HuffmanCodeRules) {
  HuffmanCode code;
  const std::uint8_t complete[] = {1, 2, 3, 3};
  EXPECT_TRUE(BuildHuffmanCode(code, complete, 4, true));
  EXPECT_EQ(code.longest, 3);
  EXPECT_EQ(code.symbols[0], 0);
  const std::uint8_t over[] = {1, 1, 1};
  EXPECT_FALSE(BuildHuffmanCode(code, over, 3, false));
  const std::uint8_t incomplete[] = {2, 2, 2};
  EXPECT_FALSE(BuildHuffmanCode(code, incomplete, 3, false));
  const std::uint8_t single[] = {0, 1, 0};
  EXPECT_TRUE(BuildHuffmanCode(code, single, 3, false));
  EXPECT_FALSE(BuildHuffmanCode(code, single, 3, true));
  const std::uint8_t none[] = {0, 0};
  EXPECT_TRUE(BuildHuffmanCode(code, none, 2, false));
  const std::uint8_t tooLong[] = {16};
  EXPECT_FALSE(BuildHuffmanCode(code, tooLong, 1, false));
}

ByteList ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return ByteList(std::istreambuf_iterator<char>(in), {});
}

// Python's zlib is the oracle: every raw stream it writes, whatever the level, strategy and
// window, decodes to exactly its input.
TEST(InflateTest, AgreesWithZlib) {
  testing::TempFolder folder("inflate");
  ASSERT_FALSE(folder.path().empty());
  const std::string script = R"(
import os, random, sys, zlib
out = sys.argv[1]
random.seed(7)
text = b''.join(b'line %d of some text that repeats itself\n' % i for i in range(800))
inputs = {
  'empty': b'', 'one': b'x', 'text': text, 'random': random.randbytes(70000),
  'runs': b'ab' * 20000 + b'c' * 70000, 'mixed': text[:8000] + random.randbytes(3000) + text[:8000],
}
settings = [(0, zlib.Z_DEFAULT_STRATEGY, -15), (1, zlib.Z_DEFAULT_STRATEGY, -15),
            (6, zlib.Z_FIXED, -15), (9, zlib.Z_HUFFMAN_ONLY, -15), (9, zlib.Z_RLE, -12),
            (9, zlib.Z_DEFAULT_STRATEGY, -9), (6, zlib.Z_FILTERED, -15)]
for name, data in inputs.items():
  for level, strategy, wbits in settings:
    c = zlib.compressobj(level, zlib.DEFLATED, wbits, 9, strategy)
    stream = c.compress(data) + c.flush()
    base = os.path.join(out, '%s-%d-%d-%d' % (name, level, strategy, -wbits))
    open(base + '.raw', 'wb').write(data)
    open(base + '.deflate', 'wb').write(stream)
)";
  const testing::ToolRun run = testing::RunTool({"python3", "-c", script, folder.path().string()});
  ASSERT_EQ(run.exit_code, 0) << run.output;
  int checked = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
    if (entry.path().extension() != ".deflate") continue;
    const ByteList stream = ReadAll(entry.path());
    std::filesystem::path raw = entry.path();
    raw.replace_extension(".raw");
    const ByteList expected = ReadAll(raw);
    std::string out;
    ASSERT_TRUE(InflateBytes(stream, expected.size(), out)) << entry.path();
    ASSERT_EQ(out, std::string(expected.begin(), expected.end())) << entry.path();
    if (expected.size() < 1000) {
      if (!expected.empty()) {
        EXPECT_FALSE(InflateBytes(stream, expected.size() - 1, out));
      }
      EXPECT_FALSE(InflateBytes(stream, expected.size() + 1, out));
    }
    ++checked;
  }
  EXPECT_EQ(checked, 42);
}

}  // namespace
}  // namespace crl::platform
