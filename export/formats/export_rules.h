#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "export/formats/export_formats.h"
#include "platform/time/rational.h"

namespace rhv::exporting {

// What an export format can carry. Pure functions: any thread may call them.

// Channel counts 1 to 8 by codec: AAC at most 6 in MP4 and ADTS (their channel configurations
// stop at 5.1), else 8; MP3 and MP2 at most 2; the others any.
bool AudioChannelsAllowed(ExportAudioCodec codec, ExportContainer container, std::int32_t channels);

// Sample rates by codec. AAC takes only the rates of its sampling frequency index that FFmpeg's
// encoder accepts (8000 to 96000), so a rate it would refuse at open is refused here first.
bool AudioSampleRateAllowed(ExportAudioCodec codec, std::int32_t rate);

// The rate an export writes: the requested one when set (validation checks it), else the source
// rate (48000 when unknown) when the codec takes it, else the nearest rate the codec takes (the
// higher on a tie).
std::int32_t NearestAudioSampleRate(ExportAudioCodec codec, std::int32_t requested,
                                    std::int32_t source);

// The channel count an export writes: the requested one when set, else the source's (2 when
// unknown, at most 8) lowered until the codec and container take it.
std::int32_t ChooseAudioChannelCount(ExportAudioCodec codec, ExportContainer container,
                                     std::int32_t requested, std::int32_t source);

// MXF as FFmpeg writes it: sound only at 48000 Hz, and pictures only at the frame rates of its
// content package table (23.976 to 120, the broadcast rates).
bool MxfSampleRateAllowed(std::int32_t rate);
bool MxfFrameRateAllowed(crl::Rational rate);

bool CanEmbedCaptions(ExportContainer container);
bool CanEmbedXmp(ExportContainer container);
bool IsStillImageCodec(ExportVideoCodec codec);

// At most 4096 UTF-16 units and no control character but tab, line feed and carriage return.
bool IsValidMetadataText(std::u16string_view text);

// Loudness normalisation measures mono, stereo and 5.1 only.
bool IsLoudnessChannelCount(std::int32_t channels);

// The bit depth of the encoded picture when the settings leave it automatic (requested not 8 or
// 10): 10 for Main 10, for HEVC, AV1 and VP9 from a working depth of 10 up, and for the codecs
// that are never 8-bit here; else 8.
std::int32_t EffectiveVideoBitDepth(ExportVideoCodec codec, std::int32_t profile,
                                    std::int32_t requestedDepth, std::int32_t workingDepth);

std::u16string JoinValidationMessages(const std::vector<std::u16string>& messages);

// A rough size of an animated GIF, for the free-space estimate.
std::uint64_t EstimateGifBytes(std::int32_t width, std::int32_t height, crl::Rational frameRate,
                               std::int64_t durationTicks, std::int32_t paletteSize);

}  // namespace rhv::exporting
