#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "export/encoders/color_description.h"
#include "export/formats/export_formats.h"

extern "C" {
#include <libavutil/pixfmt.h>
struct AVDictionary;
}

namespace rhv::media {

// One encoder an export may try for a codec, with the pixel format it is fed.
struct EncoderCandidate {
  std::string_view name;  // FFmpeg encoder name
  AVPixelFormat pixelFormat = AV_PIX_FMT_NONE;
  bool gpuSurface = false;  // fed with GPU textures from a hardware frames pool
  bool hardware = false;    // governed by the allow/require hardware settings
};

// The same with an owned name, for callers that keep the list.
struct ListedEncoderCandidate {
  std::string name;
  bool hardware = false;
  AVPixelFormat pixelFormat = AV_PIX_FMT_NONE;
  bool gpuSurface = false;
};

// The encoders tried for a codec, in order; the first that opens is kept. This system has no
// hardware encoder path: H.264 and HEVC go to libx264 and libx265, and every list holds software
// candidates fed with frames in memory. `depth` is the resolved bit depth, `chroma` the
// configured subsampling (0 automatic, 1 4:2:0, 2 4:2:2, 3 4:4:4). The adapter description is
// where vendor hardware would be told apart; no candidate here depends on it.
std::vector<EncoderCandidate> BuildVideoEncoderCandidates(exporting::ExportVideoCodec codec,
                                                          std::int32_t depth, std::int32_t chroma,
                                                          std::u16string_view adapterDescription);
std::vector<ListedEncoderCandidate> ListVideoEncoderCandidates(
    exporting::ExportVideoCodec codec, std::int32_t depth, std::int32_t chroma,
    std::u16string_view adapterDescription);

// The private options of an encoder family. `speed` 0 fastest, 1 balanced, 2 highest quality;
// `rateControl` 2 is constant bit rate; `effectiveProfile` 1..4 baseline, main, main10, high;
// `level` a level id (codec_levels.h; 0 automatic); `forcedKeyFrames` whether the export
// forces key frames at cuts, which must then be IDR frames that players can seek to.
void ApplyEncoderOptions(const EncoderCandidate& candidate, exporting::ExportVideoCodec codec,
                         exporting::ExportContainer container, std::int32_t speed,
                         std::int32_t rateControl, std::int32_t effectiveProfile,
                         std::int32_t level, bool forcedKeyFrames, AVDictionary** options);

// The colour a vendor hardware encoder is told in its own options (NVENC and AMF; others take
// it from the codec context alone): FFmpeg's names of the matrix, primaries and transfer where
// FFmpeg has one, and for NVENC the full-range flag.
void ApplyColorOptions(const EncoderCandidate& candidate, const ColorDescription& signalled,
                       AVDictionary** options);

// The colour a stream signals: RGB formats are identity-matrix full range; JPEG formats full
// range; unset matrix, transfer and primaries become BT.709; Motion JPEG and JPEG stills are
// BT.601 full range; the depth is the pixel format's largest component depth.
ColorDescription ResolveColorDescription(exporting::ExportVideoCodec codec,
                                         const ColorDescription& configured,
                                         AVPixelFormat pixelFormat);

// ITU-T H.273 code points, which are also FFmpeg's enumeration values; 2 (unspecified) for
// unknown values.
int MatrixCoefficientsCode(std::uint8_t matrix);
int ColourPrimariesCode(std::uint8_t primaries);
int TransferCharacteristicsCode(std::uint8_t transfer);

}  // namespace rhv::media
