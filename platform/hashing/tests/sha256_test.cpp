#include "platform/hashing/sha256.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "platform/encoding/hex_text.h"
#include "platform/hashing/sha256_compress.h"

namespace crl::platform {
namespace {

using sha256_detail::CompressFunction;

const std::string kTwoBlockMessage = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
const std::string kLongMessage =
    "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlm"
    "nopqrsmnopqrstnopqrstu";

struct Vector {
  const char* name;
  std::string message;
  const char* digest;
};

// FIPS 180-4 examples, plus runs of "a" at the lengths where the padding changes shape:
// 55 bytes still fit the length into the last block, 56 need one more.
std::vector<Vector> Vectors() {
  return {
      {"empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"448-bit", kTwoBlockMessage,
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"896-bit", kLongMessage, "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
      {"million a", std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
      {"55 a", std::string(55, 'a'),
       "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
      {"56 a", std::string(56, 'a'),
       "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
      {"57 a", std::string(57, 'a'),
       "f13b2d724659eb3bf47f2dd6af1accc87b81f09f59f2b75e5c0bed6589dfe8c6"},
      {"63 a", std::string(63, 'a'),
       "7d3e74a05d7db15bce4ad9ec0658ea98e3f06eeecf16b4c6fff2da457ddc2f34"},
      {"64 a", std::string(64, 'a'),
       "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
      {"65 a", std::string(65, 'a'),
       "635361c48bb9eab14198e76ea8ab7f1a41685d6ad62aa9146d301d4f17eb0ae0"},
      {"119 a", std::string(119, 'a'),
       "31eba51c313a5c08226adf18d4a359cfdfd8d2e816b13f4af952f7ea6584dcfb"},
      {"120 a", std::string(120, 'a'),
       "2f3d335432c70b580af0e8e1b3674a7c020d683aa5f73aaaedfdc55af904c21c"},
  };
}

// Pads the message the FIPS 180-4 way and runs one compression implementation over it,
// independently of the context's buffering.
std::string DigestWith(CompressFunction compress, const std::string& message) {
  std::vector<std::uint8_t> padded(message.begin(), message.end());
  padded.push_back(0x80);
  while (padded.size() % 64 != 56)
    padded.push_back(0);
  const std::uint64_t bits = std::uint64_t{message.size()} * 8;
  for (int shift = 56; shift >= 0; shift -= 8)
    padded.push_back(std::uint8_t(bits >> shift));

  std::uint32_t state[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                            0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  compress(state, padded.data(), padded.size() / 64);
  Sha256Digest digest;
  for (int i = 0; i < 32; ++i)
    digest[i] = std::uint8_t(state[i / 4] >> (24 - 8 * (i % 4)));
  return HexLower(digest);
}

struct Implementation {
  const char* name;
  CompressFunction compress;
};

std::vector<Implementation> Implementations() {
  std::vector<Implementation> all = {{"portable", &sha256_detail::CompressPortable}};
  if (sha256_detail::ShaNiAvailable()) all.push_back({"SHA-NI", &sha256_detail::CompressShaNi});
  return all;
}

TEST(Sha256Test, OneShotMatchesKnownDigests) {
  for (const auto& v : Vectors()) {
    EXPECT_EQ(HexLower(Sha256(v.message)), v.digest) << v.name;
    const std::vector<std::uint8_t> bytes(v.message.begin(), v.message.end());
    EXPECT_EQ(HexLower(Sha256(std::span<const std::uint8_t>(bytes))), v.digest) << v.name;
  }
}

TEST(Sha256Test, EveryCompressionImplementationMatchesKnownDigests) {
  if (!sha256_detail::ShaNiAvailable()) {
    std::cout << "This processor has no SHA extensions; only the portable path is checked.\n";
  }
  for (const auto& implementation : Implementations()) {
    for (const auto& v : Vectors()) {
      EXPECT_EQ(DigestWith(implementation.compress, v.message), v.digest)
          << implementation.name << ", " << v.name;
    }
  }
}

TEST(Sha256Test, ImplementationsAgreeOnRandomStatesAndRunsOfBlocks) {
  std::mt19937 random(12345);
  std::vector<std::uint8_t> data(64 * 9);
  for (auto& byte : data)
    byte = static_cast<std::uint8_t>(random());
  for (std::size_t blocks = 1; blocks <= 9; ++blocks) {
    std::uint32_t start[8];
    for (auto& word : start)
      word = random();
    std::uint32_t expected[8];
    std::copy(std::begin(start), std::end(start), expected);
    sha256_detail::CompressPortable(expected, data.data(), blocks);
    for (const auto& implementation : Implementations()) {
      std::uint32_t actual[8];
      std::copy(std::begin(start), std::end(start), actual);
      implementation.compress(actual, data.data(), blocks);
      EXPECT_TRUE(std::equal(std::begin(actual), std::end(actual), expected))
          << implementation.name << ", " << blocks << " blocks";
    }
  }
}

// Splitting the input anywhere must not change the digest: the buffer fills, empties and
// pads correctly whatever the sizes of the pieces.
TEST(Sha256Test, UpdatesSplitAtAnyPointGiveTheSameDigest) {
  for (const std::string* message : {&kTwoBlockMessage, &kLongMessage}) {
    const std::string expected = HexLower(Sha256(*message));
    const std::string_view text(*message);
    for (std::size_t first = 0; first <= text.size(); ++first) {
      for (std::size_t second = first; second <= text.size(); ++second) {
        Sha256Context context;
        context.Update(text.substr(0, first));
        context.Update(text.substr(first, second - first));
        context.Update(text.substr(second));
        ASSERT_EQ(HexLower(context.Finish()), expected)
            << "size " << text.size() << " split at " << first << " and " << second;
      }
    }
  }
}

TEST(Sha256Test, ManySmallUpdatesOfAMillionBytes) {
  for (const std::size_t piece : {1, 55, 56, 63, 64, 65, 997}) {
    Sha256Context context;
    const std::string chunk(piece, 'a');
    std::size_t left = 1000000;
    while (left > 0) {
      const std::size_t take = std::min(left, piece);
      context.Update(std::string_view(chunk).substr(0, take));
      left -= take;
    }
    EXPECT_EQ(HexLower(context.Finish()),
              "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0")
        << "pieces of " << piece;
  }
}

}  // namespace
}  // namespace crl::platform
