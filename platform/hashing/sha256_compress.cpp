#include "platform/hashing/sha256_compress.h"

#include <bit>

namespace crl::platform::sha256_detail {
namespace {

inline std::uint32_t LoadBigEndian(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         std::uint32_t{p[3]};
}

inline std::uint32_t SmallSigma0(std::uint32_t x) {
  return std::rotr(x, 7) ^ std::rotr(x, 18) ^ (x >> 3);
}
inline std::uint32_t SmallSigma1(std::uint32_t x) {
  return std::rotr(x, 17) ^ std::rotr(x, 19) ^ (x >> 10);
}

// One round, written so that the caller rotates the roles of the eight working variables
// instead of moving their values: only d and h change.
inline void Round(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t& d,
                  std::uint32_t e, std::uint32_t f, std::uint32_t g, std::uint32_t& h,
                  std::uint32_t kw) {
  const std::uint32_t sigma1 = std::rotr(e, 6) ^ std::rotr(e, 11) ^ std::rotr(e, 25);
  const std::uint32_t choose = g ^ (e & (f ^ g));
  const std::uint32_t t1 = h + sigma1 + choose + kw;
  const std::uint32_t sigma0 = std::rotr(a, 2) ^ std::rotr(a, 13) ^ std::rotr(a, 22);
  const std::uint32_t majority = (a & b) | (c & (a | b));
  d += t1;
  h = t1 + sigma0 + majority;
}

}  // namespace

void CompressPortable(std::uint32_t* state, const std::uint8_t* blocks, std::size_t blockCount) {
  std::uint32_t w[64];
  for (; blockCount > 0; --blockCount, blocks += 64) {
    for (int i = 0; i < 16; ++i) {
      w[i] = LoadBigEndian(blocks + 4 * i);
    }
    for (int i = 16; i < 64; ++i) {
      w[i] = SmallSigma1(w[i - 2]) + w[i - 7] + SmallSigma0(w[i - 15]) + w[i - 16];
    }

    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    std::uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
    for (int i = 0; i < 64; i += 8) {
      Round(a, b, c, d, e, f, g, h, kRoundConstants[i] + w[i]);
      Round(h, a, b, c, d, e, f, g, kRoundConstants[i + 1] + w[i + 1]);
      Round(g, h, a, b, c, d, e, f, kRoundConstants[i + 2] + w[i + 2]);
      Round(f, g, h, a, b, c, d, e, kRoundConstants[i + 3] + w[i + 3]);
      Round(e, f, g, h, a, b, c, d, kRoundConstants[i + 4] + w[i + 4]);
      Round(d, e, f, g, h, a, b, c, kRoundConstants[i + 5] + w[i + 5]);
      Round(c, d, e, f, g, h, a, b, kRoundConstants[i + 6] + w[i + 6]);
      Round(b, c, d, e, f, g, h, a, kRoundConstants[i + 7] + w[i + 7]);
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    state[5] += f;
    state[6] += g;
    state[7] += h;
  }
}

CompressFunction SelectedCompress() {
  static const CompressFunction selected = ShaNiAvailable() ? &CompressShaNi : &CompressPortable;
  return selected;
}

}  // namespace crl::platform::sha256_detail
