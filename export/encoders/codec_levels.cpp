#include "export/encoders/codec_levels.h"

#include <span>

#include "media/hardware/decode_budget.h"

namespace rhv::exporting {

namespace {

// The level tables and their row test are the decoders' own (the same limits bind a stream
// whichever side of the codec it is on).
std::int32_t LevelTableKindOf(ExportVideoCodec codec) {
  if (codec == kExportVideoH264) return media::kCodecKindH264;
  if (codec == kExportVideoHevc) return media::kCodecKindHevc;
  return media::kCodecKindOther;
}

}  // namespace

bool IsValidVideoLevel(ExportVideoCodec codec, std::int32_t level) {
  return level == 0 || media::FindCodecLevelRow(LevelTableKindOf(codec), level) != nullptr;
}

bool CodecLevelFits(ExportVideoCodec codec, std::int32_t level, std::int32_t width,
                    std::int32_t height, crl::Rational frameRate, std::int32_t profile,
                    std::int64_t bitRate) {
  if (level == 0) return true;
  const std::int32_t kind = LevelTableKindOf(codec);
  const media::CodecLevelRow* row = media::FindCodecLevelRow(kind, level);
  return row != nullptr && media::CodecLevelFits(kind, *row, width, height, frameRate.num,
                                                 frameRate.den, profile, bitRate);
}

std::int32_t PickCodecLevel(ExportVideoCodec codec, std::int32_t width, std::int32_t height,
                            crl::Rational frameRate, std::int32_t profile, std::int64_t bitRate) {
  const std::int32_t kind = LevelTableKindOf(codec);
  const std::span<const media::CodecLevelRow> rows = media::CodecLevelRows(kind);
  if (rows.empty() || width <= 0 || height <= 0 || frameRate.num == 0) return 0;
  // The rows rise; H.264's level 6.2 is last, so it is tried only after every other row.
  for (const media::CodecLevelRow& row : rows) {
    if (media::CodecLevelFits(kind, row, width, height, frameRate.num, frameRate.den, profile,
                              bitRate)) {
      return row.level;
    }
  }
  return -1;
}

}  // namespace rhv::exporting
