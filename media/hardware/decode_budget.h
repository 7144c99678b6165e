#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace rhv::media {

// Codec kinds that the decode budget and the level checks know.
inline constexpr std::int32_t kCodecKindOther = 0;
inline constexpr std::int32_t kCodecKindH264 = 1;
inline constexpr std::int32_t kCodecKindHevc = 2;
inline constexpr std::int32_t kCodecKindAv1 = 3;
inline constexpr std::int32_t kCodecKindVp9 = 4;

// The kind of an FFmpeg codec id (the AV_CODEC_ID_* value).
std::int32_t CodecKindOf(int codecId);
// The level as the tables hold it: H.264's level_idc as is, HEVC's general_level_idc divided by
// 3 (level 4.1 is 41), 0 for other codecs and unknown levels.
std::int32_t NormalizeCodecLevel(std::int32_t kind, int level);
bool IsLevelLimitedCodec(std::int32_t kind);

// What a hardware decoder must hold for a stream.
struct DecodeStreamInfo {
  std::int32_t codecKind = kCodecKindOther;
  std::int32_t width = 0;  // 0 when unknown
  std::int32_t height = 0;
  std::int32_t level = 0;  // as NormalizeCodecLevel gives it
  std::int32_t bitDepth = 8;
  std::int32_t chroma = 420;  // 420, 422 or 444
  std::int32_t extraFrames = 0;
  double frameRate = 0.0;  // frames per second, 0 when unknown
};

inline constexpr std::int32_t kDecodeFits = 0;
inline constexpr std::int32_t kDecodeMemoryExhausted = 1;
inline constexpr std::int32_t kDecodeRateExhausted = 2;
inline constexpr std::int32_t kDecodeNotComputable = 3;

struct DecodeReservation {
  std::int32_t status = kDecodeNotComputable;
  std::int32_t poolFrames = 0;
  std::int32_t dpbFrames = 0;  // decoded-picture-buffer frames
  std::uint64_t bytes = 0;
  double rate = 0.0;
  std::u16string message;  // empty when the stream fits
  std::uint64_t id = 0;    // 0 when nothing was reserved
};

// Bytes of one decoded picture: 1.5, 2 or 3 bytes per pixel for 4:2:0, 4:2:2 and 4:4:4, doubled
// above 8 bits.
std::uint64_t DecodeFrameBytes(const DecodeStreamInfo& stream);

// Decode memory and real-time decode rate that hardware decode sessions reserve before they make
// a device, so a source that would not fit is refused with a message instead of failing or
// playing late. No lock of its own: its users serialise access.
class DecodeMemoryBudget {
 public:
  // memoryLimit 0 and rateLimit 0 or less mean no limit. Ids start at firstId (0 is taken as 1:
  // it means that nothing was reserved).
  DecodeMemoryBudget(std::int64_t memoryLimit, double rateLimit, std::uint64_t firstId = 1);

  DecodeReservation Evaluate(const DecodeStreamInfo& stream) const;
  // Evaluate, and record the reservation under a new id when the stream fits.
  DecodeReservation Reserve(const DecodeStreamInfo& stream);
  // Ids of 0 and ids not recorded are ignored.
  void Release(std::uint64_t id);

  std::uint64_t ReservedBytes() const { return reservedBytes_; }
  double ReservedRate() const { return reservedRate_; }
  std::size_t ReservationCount() const { return reservations_.size(); }

 private:
  struct Entry {
    std::uint64_t id;
    std::uint64_t bytes;
    double rate;
  };
  std::int64_t memoryLimit_;
  double rateLimit_;
  std::vector<Entry> reservations_;
  std::uint64_t reservedBytes_ = 0;
  double reservedRate_ = 0.0;
  std::uint64_t nextId_;
};

// One row of a codec's level limits: H.264 in macroblocks (MaxFS, MaxMBPS, MaxBR), HEVC in luma
// samples (MaxLumaPs, MaxLumaSr, MaxBR of the Main tier). Bit rates in units of 1000 bits/s.
struct CodecLevelRow {
  std::int32_t level;  // level_idc for H.264, general_level_idc for HEVC
  std::int64_t maxFrameSize;
  std::int64_t maxRate;
  std::int64_t maxBitRate;
};

// The rows from the lowest level up; empty for codecs without level limits here.
std::span<const CodecLevelRow> CodecLevelRows(std::int32_t kind);
// The row of exactly that level, or null.
const CodecLevelRow* FindCodecLevelRow(std::int32_t kind, std::int32_t level);

// H.264 profile code of High, whose bit rate limit is 1.25 times the others'.
inline constexpr std::int32_t kH264ProfileHigh = 4;

// Whether a picture size, frame rate and bit rate fit the level row. Unknown sizes and a rate
// numerator of 0 fit; a negative rate or a zero denominator does not; a bit rate below 1 is not
// checked.
bool CodecLevelFits(std::int32_t kind, const CodecLevelRow& row, std::int32_t width,
                    std::int32_t height, std::int64_t rateNum, std::int64_t rateDen,
                    std::int32_t profile, std::int64_t bitRate);

}  // namespace rhv::media
