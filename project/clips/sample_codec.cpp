#include "project/clips/sample_codec.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "platform/encoding/base64.h"

namespace rhv::project {
namespace {

constexpr std::size_t kTrackedSampleBytes = 6;
constexpr std::size_t kStabilizationSampleBytes = 9;

constexpr float kPositionScale = 16384.0f;
constexpr float kMotionScale = 64.0f;
constexpr float kThirdScale = 1000.0f;
constexpr float kFourthScale = 10000.0f;

// Rounds half away from zero and clamps before converting, so no float, however large or
// NaN, reaches an integer conversion it does not fit.
std::int16_t Quantize(float value, float scale) {
  const double scaled = std::round(static_cast<double>(value) * scale);
  if (std::isnan(scaled)) return 0;
  if (scaled <= -32768.0) return INT16_MIN;
  if (scaled >= 32767.0) return INT16_MAX;
  return static_cast<std::int16_t>(scaled);
}

void PutInt16(std::vector<std::uint8_t>& bytes, std::int16_t value) {
  const auto bits = static_cast<std::uint16_t>(value);
  bytes.push_back(static_cast<std::uint8_t>(bits & 0xFF));
  bytes.push_back(static_cast<std::uint8_t>(bits >> 8));
}

float GetFixed(const std::uint8_t* bytes, float scale) {
  const auto bits = static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
  return static_cast<float>(static_cast<std::int16_t>(bits)) / scale;
}

// The bytes of whole records, or nothing: a partial record means the text is damaged.
bool DecodeRecords(std::string_view text, std::size_t recordBytes,
                   std::vector<std::uint8_t>& bytes) {
  if (!crl::platform::Base64Decode(text, bytes)) return false;
  return bytes.size() % recordBytes == 0;
}

}  // namespace

std::string EncodeTrackedSamples(std::span<const TrackedTargetSample> samples) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(samples.size() * kTrackedSampleBytes);
  for (const TrackedTargetSample& sample : samples) {
    PutInt16(bytes, Quantize(sample.x, kPositionScale));
    PutInt16(bytes, Quantize(sample.y, kPositionScale));
    bytes.push_back(sample.present);
    bytes.push_back(sample.flags);
  }
  return crl::platform::Base64Encode(bytes);
}

std::string EncodeStabilizationSamples(std::span<const StabilizationSample> samples) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(samples.size() * kStabilizationSampleBytes);
  for (const StabilizationSample& sample : samples) {
    PutInt16(bytes, Quantize(sample.dx, kMotionScale));
    PutInt16(bytes, Quantize(sample.dy, kMotionScale));
    PutInt16(bytes, Quantize(sample.thirdParameter, kThirdScale));
    PutInt16(bytes, Quantize(sample.fourthParameter, kFourthScale));
    bytes.push_back(sample.valid);
  }
  return crl::platform::Base64Encode(bytes);
}

bool DecodeTrackedSamples(std::string_view text, std::vector<TrackedTargetSample>& samples) {
  samples.clear();
  std::vector<std::uint8_t> bytes;
  if (!DecodeRecords(text, kTrackedSampleBytes, bytes)) return false;
  samples.reserve(bytes.size() / kTrackedSampleBytes);
  for (std::size_t at = 0; at < bytes.size(); at += kTrackedSampleBytes) {
    const std::uint8_t* record = bytes.data() + at;
    samples.push_back({GetFixed(record, kPositionScale), GetFixed(record + 2, kPositionScale),
                       record[4], record[5]});
  }
  return true;
}

bool DecodeStabilizationSamples(std::string_view text, std::vector<StabilizationSample>& samples) {
  samples.clear();
  std::vector<std::uint8_t> bytes;
  if (!DecodeRecords(text, kStabilizationSampleBytes, bytes)) return false;
  samples.reserve(bytes.size() / kStabilizationSampleBytes);
  for (std::size_t at = 0; at < bytes.size(); at += kStabilizationSampleBytes) {
    const std::uint8_t* record = bytes.data() + at;
    samples.push_back({GetFixed(record, kMotionScale), GetFixed(record + 2, kMotionScale),
                       GetFixed(record + 4, kThirdScale), GetFixed(record + 6, kFourthScale),
                       record[8]});
  }
  return true;
}

}  // namespace rhv::project
