#include "export/formats/codec_levels.h"

#include <array>
#include <span>

namespace rhv::exporting {

namespace {

struct CodecLevelRow {
  std::int32_t level;
  std::int64_t maxSize;  // H.264: macroblocks; HEVC: luma samples
  std::int64_t maxRate;  // the same unit a second
  std::int64_t maxKbits;
};

// H.264's MaxFS, MaxMBPS and MaxBR; level 62 comes last so that a pick reaches it only after
// every other row has been refused.
constexpr std::array<CodecLevelRow, 19> kH264Levels = {{
    {10, 99, 1485, 64},
    {11, 396, 3000, 192},
    {12, 396, 6000, 384},
    {13, 396, 11880, 768},
    {20, 396, 11880, 2000},
    {21, 792, 19800, 4000},
    {22, 1620, 20250, 4000},
    {30, 1620, 40500, 10000},
    {31, 3600, 108000, 14000},
    {32, 5120, 216000, 20000},
    {40, 8192, 245760, 20000},
    {41, 8192, 245760, 50000},
    {42, 8704, 522240, 50000},
    {50, 22080, 589824, 135000},
    {51, 36864, 983040, 240000},
    {52, 36864, 2073600, 240000},
    {60, 139264, 4177920, 240000},
    {61, 139264, 8355840, 480000},
    {62, 139264, 16711680, 800000},
}};

// HEVC's MaxLumaPs, MaxLumaSr and Main-tier MaxBR, level ids being 30 times the level.
constexpr std::array<CodecLevelRow, 13> kHevcLevels = {{
    {30, 36864, 552960, 128},
    {60, 122880, 3686400, 1500},
    {63, 245760, 7372800, 3000},
    {90, 552960, 16588800, 6000},
    {93, 983040, 33177600, 10000},
    {120, 2228224, 66846720, 12000},
    {123, 2228224, 133693440, 20000},
    {150, 8912896, 267386880, 25000},
    {153, 8912896, 534773760, 40000},
    {156, 8912896, 1069547520, 60000},
    {180, 35651584, 1069547520, 60000},
    {183, 35651584, 2139095040, 120000},
    {186, 35651584, 4278190080, 240000},
}};

std::span<const CodecLevelRow> CodecLevelTable(ExportVideoCodec codec) {
  if (codec == kExportVideoH264) return kH264Levels;
  if (codec == kExportVideoHevc) return kHevcLevels;
  return {};
}

bool CodecLevelRowFits(ExportVideoCodec codec, const CodecLevelRow& row, std::int32_t width,
                       std::int32_t height, crl::Rational rate, std::int32_t profile,
                       std::int64_t bitRate) {
  if (width <= 0 || height <= 0 || rate.num == 0) return true;
  if (rate.den <= 0 || rate.num < 0) return false;
  const bool h264 = codec == kExportVideoH264;
  const double w = h264 ? static_cast<double>((width + 15) / 16) : static_cast<double>(width);
  const double h = h264 ? static_cast<double>((height + 15) / 16) : static_cast<double>(height);
  const double size = w * h;
  const double maxSize = static_cast<double>(row.maxSize);
  if (maxSize < size || 8.0 * maxSize < w * w || 8.0 * maxSize < h * h) return false;
  // Compared as real numbers: the products of a large rate overflow 64-bit integers.
  if (static_cast<double>(rate.num) * size >
      static_cast<double>(row.maxRate) * static_cast<double>(rate.den)) {
    return false;
  }
  if (bitRate <= 0) return true;
  const std::int64_t factor = h264 && profile == kVideoProfileHigh ? 1250 : 1000;
  return bitRate <= row.maxKbits * factor;
}

}  // namespace

bool IsValidVideoLevel(ExportVideoCodec codec, std::int32_t level) {
  if (level == 0) return true;
  for (const CodecLevelRow& row : CodecLevelTable(codec)) {
    if (row.level == level) return true;
  }
  return false;
}

bool CodecLevelFits(ExportVideoCodec codec, std::int32_t level, std::int32_t width,
                    std::int32_t height, crl::Rational frameRate, std::int32_t profile,
                    std::int64_t bitRate) {
  if (level == 0) return true;
  for (const CodecLevelRow& row : CodecLevelTable(codec)) {
    if (row.level == level) {
      return CodecLevelRowFits(codec, row, width, height, frameRate, profile, bitRate);
    }
  }
  return false;
}

std::int32_t PickCodecLevel(ExportVideoCodec codec, std::int32_t width, std::int32_t height,
                            crl::Rational frameRate, std::int32_t profile, std::int64_t bitRate) {
  const std::span<const CodecLevelRow> table = CodecLevelTable(codec);
  if (table.empty() || width <= 0 || height <= 0 || frameRate.num == 0) return 0;
  for (const CodecLevelRow& row : table) {
    if (CodecLevelRowFits(codec, row, width, height, frameRate, profile, bitRate)) {
      return row.level;
    }
  }
  return -1;
}

}  // namespace rhv::exporting
