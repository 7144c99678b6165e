#include "export/formats/export_rules.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace rhv::exporting {

namespace {

constexpr std::array<std::int32_t, 12> kExportRulesCandidateRates = {
    8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000, 88200, 96000, 192000};

// libavcodec's AAC encoder accepts the rates of the MPEG-4 sampling frequency table only (7350,
// below every other codec's floor, is left out with them).
constexpr std::array<std::int32_t, 12> kExportRulesAacRates = {
    8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000, 64000, 88200, 96000};
constexpr std::array<std::int32_t, 5> kExportRulesOpusRates = {8000, 12000, 16000, 24000, 48000};
constexpr std::array<std::int32_t, 9> kExportRulesMp3Rates = {8000,  11025, 12000, 16000, 22050,
                                                              24000, 32000, 44100, 48000};
constexpr std::array<std::int32_t, 3> kExportRulesMp2Rates = {32000, 44100, 48000};

// libavformat's MXF content package rates, in frames a second.
constexpr std::array<crl::Rational, 19> kExportRulesMxfFrameRates = {{
    {24, 1},       {24000, 1001}, {25, 1},       {30, 1},  {30000, 1001}, {48, 1}, {48000, 1001},
    {50, 1},       {60, 1},       {60000, 1001}, {72, 1},  {72000, 1001}, {75, 1}, {90, 1},
    {90000, 1001}, {96, 1},       {96000, 1001}, {100, 1}, {120, 1},
}};

template <std::size_t N>
bool ExportRulesContains(const std::array<std::int32_t, N>& values, std::int32_t value) {
  return std::find(values.begin(), values.end(), value) != values.end();
}

}  // namespace

bool AudioChannelsAllowed(ExportAudioCodec codec, ExportContainer container,
                          std::int32_t channels) {
  if (channels < 1 || channels > 8 || codec < 1 || codec > kExportAudioLast) return false;
  switch (codec) {
    case kExportAudioAac:
      return container == kExportContainerMp4 || container == kExportContainerAdts ? channels <= 6
                                                                                   : true;
    case kExportAudioMp3:
    case kExportAudioMp2:
      return channels <= 2;
    default:
      return true;
  }
}

bool AudioSampleRateAllowed(ExportAudioCodec codec, std::int32_t rate) {
  switch (codec) {
    case kExportAudioAac:
      return ExportRulesContains(kExportRulesAacRates, rate);
    case kExportAudioOpus:
      return ExportRulesContains(kExportRulesOpusRates, rate);
    case kExportAudioMp3:
      return ExportRulesContains(kExportRulesMp3Rates, rate);
    case kExportAudioMp2:
      return ExportRulesContains(kExportRulesMp2Rates, rate);
    case kExportAudioPcm16:
    case kExportAudioVorbis:
    case kExportAudioFlac:
      return rate >= 8000 && rate <= 192000;
    default:
      return false;
  }
}

std::int32_t NearestAudioSampleRate(ExportAudioCodec codec, std::int32_t requested,
                                    std::int32_t source) {
  if (requested > 0) return requested;
  const std::int32_t target = source > 0 ? source : 48000;
  if (AudioSampleRateAllowed(codec, target)) return target;
  std::int32_t best = 0;
  std::int64_t bestDistance = 0;
  for (std::int32_t rate : kExportRulesCandidateRates) {
    if (!AudioSampleRateAllowed(codec, rate)) continue;
    const std::int64_t distance = std::llabs(std::int64_t{rate} - target);
    // Candidates rise, so an equal distance later on is the higher rate.
    if (best == 0 || distance <= bestDistance) {
      best = rate;
      bestDistance = distance;
    }
  }
  return best == 0 ? 48000 : best;
}

std::int32_t ChooseAudioChannelCount(ExportAudioCodec codec, ExportContainer container,
                                     std::int32_t requested, std::int32_t source) {
  if (requested > 0) return requested;
  std::int32_t n = source < 1 ? 2 : std::min(source, 8);
  while (n > 0 && !AudioChannelsAllowed(codec, container, n))
    --n;
  return n == 0 ? 2 : n;
}

bool MxfSampleRateAllowed(std::int32_t rate) {
  return rate == 48000;
}

bool MxfFrameRateAllowed(crl::Rational rate) {
  if (rate.num <= 0 || rate.den <= 0) return false;
  for (const crl::Rational& known : kExportRulesMxfFrameRates) {
    // Cross-multiplied so that 50/2 matches 25/1.
    if (rate.num * known.den == known.num * rate.den) return true;
  }
  return false;
}

bool CanEmbedCaptions(ExportContainer container) {
  return container == kExportContainerMp4 || container == kExportContainerMov ||
         container == kExportContainerMatroska;
}

bool CanEmbedXmp(ExportContainer container) {
  return container == kExportContainerMp4 || container == kExportContainerMov;
}

bool IsStillImageCodec(ExportVideoCodec codec) {
  return codec >= kExportVideoBmp && codec <= kExportVideoTiff;
}

bool IsValidMetadataText(std::u16string_view text) {
  if (text.size() > 4096) return false;
  return std::all_of(text.begin(), text.end(),
                     [](char16_t c) { return c >= 32 || c == u'\t' || c == u'\n' || c == u'\r'; });
}

bool IsLoudnessChannelCount(std::int32_t channels) {
  return channels == 1 || channels == 2 || channels == 6;
}

std::int32_t EffectiveVideoBitDepth(ExportVideoCodec codec, std::int32_t profile,
                                    std::int32_t requestedDepth, std::int32_t workingDepth) {
  if (requestedDepth == 8 || requestedDepth == 10) return requestedDepth;
  if (profile == kVideoProfileMain10) return 10;
  if ((codec == kExportVideoHevc || codec == kExportVideoAv1 || codec == kExportVideoVp9) &&
      workingDepth >= 10) {
    return 10;
  }
  switch (codec) {
    case kExportVideoProRes:
    case kExportVideoCineForm:
    case kExportVideoJpeg2000:
    case kExportVideoDpx:
    case kExportVideoExr:
      return 10;
    default:
      return 8;
  }
}

std::u16string JoinValidationMessages(const std::vector<std::u16string>& messages) {
  std::u16string joined;
  for (const std::u16string& message : messages) {
    if (!joined.empty()) joined.push_back(u' ');
    joined += message;
  }
  return joined;
}

std::uint64_t EstimateGifBytes(std::int32_t width, std::int32_t height, crl::Rational frameRate,
                               std::int64_t durationTicks, std::int32_t paletteSize) {
  const double fps = frameRate.num == 0 || frameRate.den == 0
                         ? 12.0
                         : static_cast<double>(frameRate.num) / static_cast<double>(frameRate.den);
  const double seconds = durationTicks <= 0 ? 1.0
                                            : static_cast<double>(durationTicks) /
                                                  static_cast<double>(crl::kTicksPerSecond);
  const double frames = std::max(seconds * fps, 1.0);
  const double palette = std::clamp(paletteSize, 2, 256);
  const double bytes = static_cast<double>(std::max(width, 1)) *
                       static_cast<double>(std::max(height, 1)) * frames *
                       (palette / 256.0 * 0.55 + 0.22);
  // A negative rate makes the product negative; and a huge one must not overflow the cast.
  if (!(bytes > 0.0)) return 0;
  if (bytes >= 18446744073709551615.0) return UINT64_MAX;
  return static_cast<std::uint64_t>(bytes);
}

}  // namespace rhv::exporting
