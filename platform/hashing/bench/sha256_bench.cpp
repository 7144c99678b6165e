// SHA-256 throughput of our implementation beside OpenSSL's, which uses its own assembly
// (SHA-NI or AVX2 where the processor has them).

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstdint>
#include <vector>

#include "platform/hashing/sha256.h"
#include "platform/hashing/sha256_compress.h"

namespace {

std::vector<std::uint8_t> Input(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i)
    bytes[i] = static_cast<std::uint8_t>(i * 131 + 7);
  return bytes;
}

void BM_Sha256(benchmark::State& state) {
  const auto input = Input(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    benchmark::DoNotOptimize(crl::platform::Sha256(input));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

void BM_OpenSslSha256(benchmark::State& state) {
  const auto input = Input(static_cast<std::size_t>(state.range(0)));
  EVP_MD* md = EVP_MD_fetch(nullptr, "SHA256", nullptr);
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  for (auto _ : state) {
    EVP_DigestInit_ex(context, md, nullptr);
    EVP_DigestUpdate(context, input.data(), input.size());
    EVP_DigestFinal_ex(context, digest, &length);
    benchmark::DoNotOptimize(digest);
  }
  EVP_MD_CTX_free(context);
  EVP_MD_free(md);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

// The bare compression functions over whole blocks, to show each implementation's speed.
void Compress(benchmark::State& state, crl::platform::sha256_detail::CompressFunction compress) {
  const auto input = Input(static_cast<std::size_t>(state.range(0)));
  std::uint32_t words[8] = {};
  for (auto _ : state) {
    compress(words, input.data(), input.size() / 64);
    benchmark::DoNotOptimize(words);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

void BM_CompressPortable(benchmark::State& state) {
  Compress(state, &crl::platform::sha256_detail::CompressPortable);
}

void BM_CompressShaNi(benchmark::State& state) {
  if (!crl::platform::sha256_detail::ShaNiAvailable()) {
    state.SkipWithError("no SHA extensions on this processor");
    return;
  }
  Compress(state, &crl::platform::sha256_detail::CompressShaNi);
}

BENCHMARK(BM_Sha256)->Arg(64)->Arg(4096)->Arg(1 << 20);
BENCHMARK(BM_OpenSslSha256)->Arg(64)->Arg(4096)->Arg(1 << 20);
BENCHMARK(BM_CompressPortable)->Arg(1 << 20);
BENCHMARK(BM_CompressShaNi)->Arg(1 << 20);

}  // namespace

BENCHMARK_MAIN();
