#include "media/hardware/decode_budget.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/codec_id.h>
}

namespace rhv::media {
namespace {

DecodeStreamInfo Stream(std::int32_t kind, std::int32_t width, std::int32_t height,
                        std::int32_t level, double rate = 0.0) {
  DecodeStreamInfo stream;
  stream.codecKind = kind;
  stream.width = width;
  stream.height = height;
  stream.level = level;
  stream.frameRate = rate;
  return stream;
}

TEST(DecodeBudgetTest, CodecKindsAndLevels) {
  EXPECT_EQ(CodecKindOf(AV_CODEC_ID_H264), kCodecKindH264);
  EXPECT_EQ(CodecKindOf(AV_CODEC_ID_HEVC), kCodecKindHevc);
  EXPECT_EQ(CodecKindOf(AV_CODEC_ID_AV1), kCodecKindAv1);
  EXPECT_EQ(CodecKindOf(AV_CODEC_ID_VP9), kCodecKindVp9);
  EXPECT_EQ(CodecKindOf(AV_CODEC_ID_MPEG2VIDEO), kCodecKindOther);
  EXPECT_EQ(NormalizeCodecLevel(kCodecKindH264, 41), 41);
  EXPECT_EQ(NormalizeCodecLevel(kCodecKindHevc, 123), 41);
  EXPECT_EQ(NormalizeCodecLevel(kCodecKindHevc, -99), 0);
  EXPECT_EQ(NormalizeCodecLevel(kCodecKindVp9, 30), 0);
  EXPECT_TRUE(IsLevelLimitedCodec(kCodecKindHevc));
  EXPECT_FALSE(IsLevelLimitedCodec(kCodecKindAv1));
}

TEST(DecodeBudgetTest, FrameBytesFollowChromaAndDepth) {
  struct Case {
    std::int32_t chroma;
    std::int32_t depth;
    std::uint64_t bytes;
  };
  for (const Case c : {Case{420, 8, 3110400}, Case{422, 8, 4147200}, Case{444, 8, 6220800},
                       Case{420, 10, 6220800}}) {
    DecodeStreamInfo stream = Stream(kCodecKindH264, 1920, 1080, 41);
    stream.chroma = c.chroma;
    stream.bitDepth = c.depth;
    EXPECT_EQ(DecodeFrameBytes(stream), c.bytes) << c.chroma << " " << c.depth;
  }
  EXPECT_EQ(DecodeFrameBytes(Stream(kCodecKindH264, 0, 1080, 41)), 0u);
}

TEST(DecodeBudgetTest, PicturesHeldPerCodecAndLevel) {
  struct Case {
    const char* what;
    DecodeStreamInfo stream;
    std::int32_t extra;
    std::int32_t dpb;
  };
  const Case cases[] = {
      {"H.264 1080p at 4.1", Stream(kCodecKindH264, 1920, 1080, 41), 0, 4},
      {"H.264 level not in the table", Stream(kCodecKindH264, 1920, 1080, 9), 3, 16},
      {"H.264 level unknown", Stream(kCodecKindH264, 1920, 1080, 0), 0, 16},
      {"H.264 picture larger than the buffer", Stream(kCodecKindH264, 4096, 2304, 10), 0, 1},
      {"HEVC 2160p at 5.1", Stream(kCodecKindHevc, 3840, 2160, 51), 0, 6},
      {"HEVC 1080p at 5.1", Stream(kCodecKindHevc, 1920, 1080, 51), 0, 16},
      {"HEVC 2048x1536 at 5.1", Stream(kCodecKindHevc, 2048, 1536, 51), 0, 12},
      {"HEVC 2880x2048 at 5.1", Stream(kCodecKindHevc, 2880, 2048, 51), 0, 8},
      {"VP9", Stream(kCodecKindVp9, 1280, 720, 0), 1, 9},
      {"AV1", Stream(kCodecKindAv1, 1280, 720, 0), 0, 9},
  };
  const DecodeMemoryBudget budget(0, 0);
  for (const Case& c : cases) {
    DecodeStreamInfo stream = c.stream;
    stream.extraFrames = c.extra;
    const DecodeReservation answer = budget.Evaluate(stream);
    EXPECT_EQ(answer.status, kDecodeFits) << c.what;
    EXPECT_EQ(answer.dpbFrames, c.dpb) << c.what;
    EXPECT_EQ(answer.poolFrames, c.dpb + c.extra + 2) << c.what;
    EXPECT_EQ(answer.bytes, DecodeFrameBytes(stream) * static_cast<std::uint64_t>(answer.poolFrames))
        << c.what;
  }
  const DecodeReservation hd = budget.Evaluate(Stream(kCodecKindH264, 1920, 1080, 41));
  EXPECT_EQ(hd.bytes, 18662400u);
}

TEST(DecodeBudgetTest, UnknownCodecOrSizeCannotBeReserved) {
  DecodeMemoryBudget budget(0, 0);
  for (const DecodeStreamInfo& stream :
       {Stream(kCodecKindOther, 720, 576, 0), Stream(kCodecKindH264, 0, 0, 41)}) {
    const DecodeReservation answer = budget.Reserve(stream);
    EXPECT_EQ(answer.status, kDecodeNotComputable);
    EXPECT_EQ(answer.id, 0u);
    EXPECT_EQ(answer.message,
              u"The stream's codec and size are not known, so the decoder's memory cannot be "
              u"reserved before opening it.");
  }
  EXPECT_EQ(budget.ReservationCount(), 0u);
}

TEST(DecodeBudgetTest, LimitsRefuseWhatNoLongerFits) {
  const DecodeStreamInfo hd = Stream(kCodecKindH264, 1920, 1080, 41, 30.0);  // 18662400 bytes
  DecodeMemoryBudget memory(2 * 18662400 - 1, 0);
  EXPECT_EQ(memory.Reserve(hd).status, kDecodeFits);
  const DecodeReservation second = memory.Reserve(hd);
  EXPECT_EQ(second.status, kDecodeMemoryExhausted);
  EXPECT_EQ(second.id, 0u);
  EXPECT_EQ(second.message,
            u"There is not enough decode memory left for this source at its size. Close another "
            u"source, or let the optimized version finish and play that.");

  DecodeMemoryBudget rate(0, 50.0);
  EXPECT_EQ(rate.Reserve(hd).status, kDecodeFits);
  const DecodeReservation late = rate.Reserve(hd);
  EXPECT_EQ(late.status, kDecodeRateExhausted);
  EXPECT_EQ(late.message,
            u"This adapter's video decoder is already committed to as much as it can decode in "
            u"real time. Another source at this size would make both play late.");
  // A stream of unknown rate takes no share of the rate.
  EXPECT_EQ(rate.Reserve(Stream(kCodecKindH264, 1920, 1080, 41)).status, kDecodeFits);
}

TEST(DecodeBudgetTest, ReleasingReturnsTheSumsExactly) {
  DecodeMemoryBudget budget(0, 0, 0);
  const DecodeReservation first = budget.Reserve(Stream(kCodecKindH264, 1920, 1080, 41, 29.97));
  const DecodeReservation second = budget.Reserve(Stream(kCodecKindHevc, 3840, 2160, 51, 0.1));
  EXPECT_EQ(first.id, 1u);  // 0 means nothing was reserved, so ids begin above it
  EXPECT_EQ(second.id, 2u);
  budget.Release(0);
  budget.Release(99);
  EXPECT_EQ(budget.ReservationCount(), 2u);
  budget.Release(first.id);
  EXPECT_EQ(budget.ReservedBytes(), second.bytes);
  EXPECT_EQ(budget.ReservedRate(), 0.1);
  budget.Release(first.id);  // already gone
  EXPECT_EQ(budget.ReservationCount(), 1u);
}

TEST(CodecLevelFitsTest, SizeRateAndBitRateAgainstTheLevel) {
  const CodecLevelRow* h41 = FindCodecLevelRow(kCodecKindH264, 41);
  const CodecLevelRow* h42 = FindCodecLevelRow(kCodecKindH264, 42);
  const CodecLevelRow* hevc41 = FindCodecLevelRow(kCodecKindHevc, 123);
  ASSERT_TRUE(h41 && h42 && hevc41);
  EXPECT_EQ(FindCodecLevelRow(kCodecKindH264, 62)->maxRate, 16711680);
  EXPECT_EQ(FindCodecLevelRow(kCodecKindAv1, 41), nullptr);
  EXPECT_EQ(CodecLevelRows(kCodecKindH264).size(), 19u);
  EXPECT_EQ(CodecLevelRows(kCodecKindHevc).size(), 13u);

  struct Case {
    const char* what;
    std::int32_t kind;
    const CodecLevelRow* row;
    std::int32_t width, height;
    std::int64_t num, den;
    std::int32_t profile;
    std::int64_t bitRate;
    bool fits;
  };
  const Case cases[] = {
      {"1080p60 at 4.1", kCodecKindH264, h41, 1920, 1080, 60, 1, 0, 0, false},
      {"1080p60 at 4.2", kCodecKindH264, h42, 1920, 1080, 60, 1, 0, 0, true},
      {"1080p30 at 4.1", kCodecKindH264, h41, 1920, 1080, 30, 1, 0, 0, true},
      {"unknown size", kCodecKindH264, h41, 0, 1080, 240, 1, 0, 0, true},
      {"rate numerator 0", kCodecKindH264, h41, 8000, 8000, 0, 0, 0, 0, true},
      {"rate denominator 0", kCodecKindH264, h41, 1920, 1080, 30, 0, 0, 0, false},
      {"negative rate", kCodecKindH264, h41, 1920, 1080, -30, -1, 0, 0, false},
      {"too many macroblocks", kCodecKindH264, h41, 3840, 2160, 1, 1, 0, 0, false},
      {"too wide for the level", kCodecKindH264, h41, 4112, 16, 1, 1, 0, 0, false},
      {"main profile at the limit", kCodecKindH264, h41, 1920, 1080, 30, 1, 77, 50000000, true},
      {"main profile above it", kCodecKindH264, h41, 1920, 1080, 30, 1, 77, 50000001, false},
      {"high profile allows more", kCodecKindH264, h41, 1920, 1080, 30, 1, 4, 62500000, true},
      {"high profile above that", kCodecKindH264, h41, 1920, 1080, 30, 1, 4, 62500001, false},
      {"HEVC 1080p60 at 4.1", kCodecKindHevc, hevc41, 1920, 1080, 60, 1, 1, 20000000, true},
      {"HEVC 2160p30 at 4.1", kCodecKindHevc, hevc41, 3840, 2160, 30, 1, 1, 0, false},
      {"HEVC high profile code is not H.264's", kCodecKindHevc, hevc41, 1920, 1080, 30, 1, 4,
       20000001, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CodecLevelFits(c.kind, *c.row, c.width, c.height, c.num, c.den, c.profile, c.bitRate),
              c.fits)
        << c.what;
  }
}

}  // namespace
}  // namespace rhv::media
