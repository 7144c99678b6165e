#include "platform/files/process_token.h"

#include <pthread.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>

namespace crl::platform {
namespace {

constexpr std::uint64_t kPrime = 0x100000001b3ULL;

std::uint64_t Mix(std::uint64_t h, std::uint64_t v) {
  const std::uint64_t m = h * kPrime;
  return m ^ (v + 0x9e3779b97f4a7c15ULL + (m << 6) + (m >> 2));
}

std::u16string& TokenText() {
  static std::u16string token(8, u'0');
  return token;
}

// Writes in place, without allocating: it also runs in a freshly forked child.
void ComputeToken(std::u16string& token) {
  const auto p = static_cast<std::uint64_t>(static_cast<std::uint32_t>(getpid()));
  const auto t = static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                                std::chrono::system_clock::now().time_since_epoch())
                                                .count() /
                                            100);
  const auto s = static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                                std::chrono::steady_clock::now().time_since_epoch())
                                                .count());
  const std::uint64_t h0 = (p - 0x436b563d7c8d624bULL) ^ 0x14650fb0739d0383ULL;
  const std::uint64_t f = Mix(Mix(h0, t), s) * kPrime;
  const auto x = static_cast<std::uint32_t>(f ^ (f >> 32));
  constexpr char16_t kDigits[] = u"0123456789abcdef";
  for (int i = 0; i < 8; ++i)
    token[i] = kDigits[(x >> (28 - 4 * i)) & 0xF];
}

void RenewTokenInChild() {
  ComputeToken(TokenText());
}

}  // namespace

const std::u16string& ProcessToken() {
  static const bool initialised = [] {
    ComputeToken(TokenText());
    pthread_atfork(nullptr, nullptr, &RenewTokenInChild);
    return true;
  }();
  (void)initialised;
  return TokenText();
}

}  // namespace crl::platform
