#include "media/hardware/decode_budget.h"

#include <algorithm>
#include <array>

extern "C" {
#include <libavcodec/codec_id.h>
}

namespace rhv::media {
namespace {

struct DpbRow {
  std::int32_t level;
  std::int64_t capacity;
};

// ITU-T H.264 Table A-1, MaxDpbMbs (level 1b has no row).
constexpr std::array<DpbRow, 19> kH264Dpb{{
    {10, 396},     {11, 900},     {12, 2376},    {13, 2376},    {20, 2376},
    {21, 4752},    {22, 8100},    {30, 8100},    {31, 18000},   {32, 20480},
    {40, 32768},   {41, 32768},   {42, 34816},   {50, 110400},  {51, 184320},
    {52, 184320},  {60, 696320},  {61, 696320},  {62, 696320},
}};

// ITU-T H.265 Table A.8, MaxLumaPs, one row per level times 10.
constexpr std::array<DpbRow, 13> kHevcPictureSize{{
    {10, 36864},    {20, 122880},   {21, 245760},   {30, 552960},   {31, 983040},
    {40, 2228224},  {41, 2228224},  {50, 8912896},  {51, 8912896},  {52, 8912896},
    {60, 35651584}, {61, 35651584}, {62, 35651584},
}};

// ITU-T H.264 Table A-1: level_idc, MaxFS, MaxMBPS, MaxBR.
constexpr std::array<CodecLevelRow, 19> kH264Levels{{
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

// ITU-T H.265 Tables A.8 and A.9: general_level_idc, MaxLumaPs, MaxLumaSr, MaxBR (Main tier).
constexpr std::array<CodecLevelRow, 13> kHevcLevels{{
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

template <std::size_t N>
const DpbRow* FindRow(const std::array<DpbRow, N>& rows, std::int32_t level) {
  for (const DpbRow& row : rows) {
    if (row.level == level) return &row;
  }
  return nullptr;
}

std::int32_t DpbFrames(const DecodeStreamInfo& stream) {
  if (stream.width == 0 || stream.height == 0) return 0;
  const std::int64_t width = stream.width;
  const std::int64_t height = stream.height;
  switch (stream.codecKind) {
    case kCodecKindH264: {
      const std::int64_t macroblocks = ((width + 15) / 16) * ((height + 15) / 16);
      const DpbRow* row = FindRow(kH264Dpb, stream.level);
      if (macroblocks == 0 || row == nullptr) return 16;
      const std::int64_t frames = std::min<std::int64_t>(row->capacity / macroblocks, 16);
      return frames == 0 ? 1 : static_cast<std::int32_t>(frames);
    }
    case kCodecKindHevc: {
      const DpbRow* row = FindRow(kHevcPictureSize, stream.level);
      if (row == nullptr) return 16;
      const std::int64_t picture = width * height;
      const std::int64_t limit = row->capacity;
      if (picture <= limit / 4) return 16;  // 4 × 6 = 24 pictures, capped at 16
      if (picture <= limit / 2) return 12;
      if (picture <= 3 * limit / 4) return 8;
      return 6;
    }
    case kCodecKindAv1:
    case kCodecKindVp9:
      return 9;
    default:
      return 0;
  }
}

}  // namespace

std::int32_t CodecKindOf(int codecId) {
  switch (codecId) {
    case AV_CODEC_ID_H264:
      return kCodecKindH264;
    case AV_CODEC_ID_HEVC:
      return kCodecKindHevc;
    case AV_CODEC_ID_AV1:
      return kCodecKindAv1;
    case AV_CODEC_ID_VP9:
      return kCodecKindVp9;
    default:
      return kCodecKindOther;
  }
}

std::int32_t NormalizeCodecLevel(std::int32_t kind, int level) {
  if (level <= 0) return 0;
  if (kind == kCodecKindH264) return level;
  if (kind == kCodecKindHevc) return level / 3;
  return 0;
}

bool IsLevelLimitedCodec(std::int32_t kind) {
  return kind == kCodecKindH264 || kind == kCodecKindHevc;
}

std::uint64_t DecodeFrameBytes(const DecodeStreamInfo& stream) {
  if (stream.width <= 0 || stream.height <= 0) return 0;
  const std::uint64_t pixels =
      static_cast<std::uint64_t>(stream.width) * static_cast<std::uint64_t>(stream.height);
  const std::uint64_t chromaFactor = stream.chroma == 422 ? 2 : stream.chroma == 444 ? 4 : 1;
  std::uint64_t bytes = pixels + pixels * chromaFactor / 2;
  if (stream.bitDepth > 8) bytes *= 2;
  return bytes;
}

DecodeMemoryBudget::DecodeMemoryBudget(std::int64_t memoryLimit, double rateLimit,
                                       std::uint64_t firstId)
    : memoryLimit_(memoryLimit), rateLimit_(rateLimit), nextId_(firstId == 0 ? 1 : firstId) {}

DecodeReservation DecodeMemoryBudget::Evaluate(const DecodeStreamInfo& stream) const {
  DecodeReservation answer;
  const std::int32_t dpb = DpbFrames(stream);
  const std::uint64_t pictureBytes = DecodeFrameBytes(stream);
  if (dpb == 0 || pictureBytes == 0) {
    answer.status = kDecodeNotComputable;
    answer.message =
        u"The stream's codec and size are not known, so the decoder's memory cannot be reserved "
        u"before opening it.";
    return answer;
  }
  answer.dpbFrames = dpb;
  answer.poolFrames = std::max(0, dpb + stream.extraFrames + 2);
  answer.bytes = pictureBytes * static_cast<std::uint64_t>(answer.poolFrames);
  answer.rate = stream.frameRate;
  if (memoryLimit_ > 0 &&
      static_cast<std::uint64_t>(memoryLimit_) < answer.bytes + reservedBytes_) {
    answer.status = kDecodeMemoryExhausted;
    answer.message =
        u"There is not enough decode memory left for this source at its size. Close another "
        u"source, or let the optimized version finish and play that.";
  } else if (rateLimit_ > 0 && stream.frameRate > 0 &&
             rateLimit_ < stream.frameRate + reservedRate_) {
    answer.status = kDecodeRateExhausted;
    answer.message =
        u"This adapter's video decoder is already committed to as much as it can decode in real "
        u"time. Another source at this size would make both play late.";
  } else {
    answer.status = kDecodeFits;
  }
  return answer;
}

DecodeReservation DecodeMemoryBudget::Reserve(const DecodeStreamInfo& stream) {
  DecodeReservation answer = Evaluate(stream);
  if (answer.status != kDecodeFits) return answer;
  answer.id = nextId_++;
  reservedBytes_ += answer.bytes;
  reservedRate_ += answer.rate;
  reservations_.push_back(Entry{answer.id, answer.bytes, answer.rate});
  return answer;
}

void DecodeMemoryBudget::Release(std::uint64_t id) {
  if (id == 0) return;
  auto it = std::find_if(reservations_.begin(), reservations_.end(),
                         [id](const Entry& entry) { return entry.id == id; });
  if (it == reservations_.end()) return;
  reservations_.erase(it);
  // Summed again rather than subtracted, so that rounding never leaves a remainder behind.
  reservedBytes_ = 0;
  reservedRate_ = 0.0;
  for (const Entry& entry : reservations_) {
    reservedBytes_ += entry.bytes;
    reservedRate_ += entry.rate;
  }
}

std::span<const CodecLevelRow> CodecLevelRows(std::int32_t kind) {
  if (kind == kCodecKindH264) return kH264Levels;
  if (kind == kCodecKindHevc) return kHevcLevels;
  return {};
}

const CodecLevelRow* FindCodecLevelRow(std::int32_t kind, std::int32_t level) {
  for (const CodecLevelRow& row : CodecLevelRows(kind)) {
    if (row.level == level) return &row;
  }
  return nullptr;
}

bool CodecLevelFits(std::int32_t kind, const CodecLevelRow& row, std::int32_t width,
                    std::int32_t height, std::int64_t rateNum, std::int64_t rateDen,
                    std::int32_t profile, std::int64_t bitRate) {
  if (width <= 0 || height <= 0) return true;
  if (rateNum == 0) return true;
  if (rateDen == 0 || rateNum < 0 || rateDen < 0) return false;
  const std::int64_t w = kind == kCodecKindH264 ? (std::int64_t{width} + 15) / 16 : width;
  const std::int64_t h = kind == kCodecKindH264 ? (std::int64_t{height} + 15) / 16 : height;
  const std::int64_t frame = w * h;
  if (row.maxFrameSize < frame || 8 * row.maxFrameSize < w * w || 8 * row.maxFrameSize < h * h) {
    return false;
  }
  if (static_cast<long double>(frame) * static_cast<long double>(rateNum) >
      static_cast<long double>(row.maxRate) * static_cast<long double>(rateDen)) {
    return false;
  }
  if (bitRate < 1) return true;
  const std::int64_t factor = kind == kCodecKindH264 && profile == kH264ProfileHigh ? 1250 : 1000;
  return bitRate <= row.maxBitRate * factor;
}

}  // namespace rhv::media
