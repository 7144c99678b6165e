#include "export/encoders/gif_quantizer.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

namespace rhv::media {
namespace {

struct GifFrameDeleter {
  void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
using GifFramePtr = std::unique_ptr<AVFrame, GifFrameDeleter>;

GifFramePtr MakePal8(int width, int height) {
  GifFramePtr frame(av_frame_alloc());
  frame->format = AV_PIX_FMT_PAL8;
  frame->width = width;
  frame->height = height;
  EXPECT_EQ(av_frame_get_buffer(frame.get(), 0), 0);
  return frame;
}

// BGRA pixels from grey levels or explicit colours, one row after another.
struct Picture {
  int width, height;
  std::vector<std::uint8_t> bgra;
  Picture(int w, int h) : width(w), height(h), bgra(static_cast<std::size_t>(w * h * 4), 255) {}
  void Set(int x, int y, int r, int g, int b) {
    std::uint8_t* p = &bgra[static_cast<std::size_t>((y * width + x) * 4)];
    p[0] = static_cast<std::uint8_t>(b);
    p[1] = static_cast<std::uint8_t>(g);
    p[2] = static_cast<std::uint8_t>(r);
  }
  void Grey(int x, int y, int v) { Set(x, y, v, v, v); }
};

std::uint8_t IndexAt(const AVFrame* frame, int x, int y) {
  return frame->data[0][y * frame->linesize[0] + x];
}

std::uint32_t PaletteAt(const AVFrame* frame, int k) {
  return reinterpret_cast<const std::uint32_t*>(frame->data[1])[k];
}

std::uint32_t GreyEntry(std::uint32_t v) {
  return 0xFF000000u | v << 16 | v << 8 | v;
}

TEST(GifQuantizerTest, OneColourIsOneBox) {
  Picture picture(5, 3);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 5; ++x)
      picture.Set(x, y, 200, 100, 50);
  }
  auto frame = MakePal8(5, 3);
  ASSERT_TRUE(QuantizeGifFrame(picture.bgra.data(), 20, frame.get(), 256, GifDither::kNone));
  for (int k = 0; k < 256; ++k)
    EXPECT_EQ(PaletteAt(frame.get(), k), 0xFFC86432u) << k;
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 5; ++x)
      EXPECT_EQ(IndexAt(frame.get(), x, y), 0);
  }
}

TEST(GifQuantizerTest, FewerCellsThanColoursGiveOneEntryPerCellAtItsMean) {
  // (8, 0, 0) and (15, 0, 0) share a cell: its entry is their mean, 23 / 2 = 11.
  Picture picture(4, 1);
  picture.Set(0, 0, 8, 0, 0);
  picture.Set(1, 0, 15, 0, 0);
  picture.Set(2, 0, 0, 0, 255);
  picture.Set(3, 0, 0, 255, 0);
  auto frame = MakePal8(4, 1);
  ASSERT_TRUE(QuantizeGifFrame(picture.bgra.data(), 16, frame.get(), 256, GifDither::kNone));
  std::set<std::uint32_t> entries;
  for (int k = 0; k < 256; ++k)
    entries.insert(PaletteAt(frame.get(), k));
  EXPECT_EQ(entries, (std::set<std::uint32_t>{0xFF0B0000u, 0xFF0000FFu, 0xFF00FF00u}));
  EXPECT_EQ(IndexAt(frame.get(), 0, 0), IndexAt(frame.get(), 1, 0));
  EXPECT_EQ(PaletteAt(frame.get(), IndexAt(frame.get(), 2, 0)), 0xFF0000FFu);
  EXPECT_EQ(PaletteAt(frame.get(), IndexAt(frame.get(), 3, 0)), 0xFF00FF00u);
  for (int k = 3; k < 256; ++k)
    EXPECT_EQ(PaletteAt(frame.get(), k), PaletteAt(frame.get(), 0));
}

TEST(GifQuantizerTest, PaletteSizesAreClamped) {
  // 300 colours in 300 cells.
  Picture picture(300, 1);
  for (int i = 0; i < 300; ++i)
    picture.Set(i, 0, (i % 32) * 8, (i / 32) * 8, 0);
  struct Case {
    int asked;
    std::size_t distinct;
  };
  for (const Case c : {Case{1, 2}, Case{2, 2}, Case{16, 16}, Case{300, 256}, Case{-5, 2}}) {
    auto frame = MakePal8(300, 1);
    ASSERT_TRUE(
        QuantizeGifFrame(picture.bgra.data(), 1200, frame.get(), c.asked, GifDither::kNone));
    std::set<std::uint32_t> entries;
    for (int k = 0; k < 256; ++k)
      entries.insert(PaletteAt(frame.get(), k));
    EXPECT_EQ(entries.size(), c.distinct) << c.asked;
    for (int x = 0; x < 300; ++x)
      EXPECT_LT(IndexAt(frame.get(), x, 0), c.distinct) << c.asked;
  }
}

TEST(GifQuantizerTest, MedianSplitOfTwoColours) {
  // Three black pixels and one white: the split falls after black, giving black entry 0.
  Picture picture(2, 2);
  picture.Grey(0, 0, 0);
  picture.Grey(1, 0, 0);
  picture.Grey(0, 1, 255);
  picture.Grey(1, 1, 0);
  auto frame = MakePal8(2, 2);
  ASSERT_TRUE(QuantizeGifFrame(picture.bgra.data(), 8, frame.get(), 2, GifDither::kNone));
  EXPECT_EQ(PaletteAt(frame.get(), 0), 0xFF000000u);
  EXPECT_EQ(PaletteAt(frame.get(), 1), 0xFFFFFFFFu);
  EXPECT_EQ(PaletteAt(frame.get(), 2), 0xFF000000u);
  EXPECT_EQ(IndexAt(frame.get(), 0, 1), 1);
  EXPECT_EQ(IndexAt(frame.get(), 1, 1), 0);
}

// 16 pixels of grey 128 (columns 0-3), 16 of 144 (4-7) and 48 of 112 (8-19): the cut puts 112
// alone (entry 0) and 128 with 144 (entry 1, their mean 136). Undithered, 128 maps to 136; with
// the Bayer offsets -8..+7 added it lands in the cell below 128 where the offset is negative,
// whose centre 124 is as far from 112 as from 136, so the first entry wins there.
TEST(GifQuantizerTest, OrderedDitherSpreadsTheBayerPattern) {
  Picture picture(20, 4);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 20; ++x)
      picture.Grey(x, y, x < 4 ? 128 : (x < 8 ? 144 : 112));
  }
  const int bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  for (GifDither dither : {GifDither::kNone, GifDither::kOrdered}) {
    auto frame = MakePal8(20, 4);
    ASSERT_TRUE(QuantizeGifFrame(picture.bgra.data(), 80, frame.get(), 2, dither));
    EXPECT_EQ(PaletteAt(frame.get(), 0), GreyEntry(112));
    EXPECT_EQ(PaletteAt(frame.get(), 1), GreyEntry(136));
    for (int y = 0; y < 4; ++y) {
      for (int x = 0; x < 20; ++x) {
        int expected = x < 8 ? 1 : 0;
        if (dither == GifDither::kOrdered && x < 4) expected = bayer[y][x] >= 8 ? 1 : 0;
        EXPECT_EQ(IndexAt(frame.get(), x, y), expected) << x << "," << y;
      }
    }
  }
}

// Worked by hand: 4 grey pixels of 170 over 60 white and 68 black make the palette black (0)
// and 249 (the mean of 4 x 170 and 60 x 255). The first row's errors carry 7/16 to the right
// and 3/16, 5/16, 1/16 below, each sum divided by 16 towards zero when used.
TEST(GifQuantizerTest, FloydSteinbergCarriesErrorsAsWorkedByHand) {
  Picture picture(4, 33);
  for (int y = 0; y < 33; ++y) {
    for (int x = 0; x < 4; ++x)
      picture.Grey(x, y, y == 0 ? 170 : (y <= 15 ? 255 : 0));
  }
  auto plain = MakePal8(4, 33);
  auto dithered = MakePal8(4, 33);
  ASSERT_TRUE(QuantizeGifFrame(picture.bgra.data(), 16, plain.get(), 2, GifDither::kNone));
  ASSERT_TRUE(
      QuantizeGifFrame(picture.bgra.data(), 16, dithered.get(), 2, GifDither::kFloydSteinberg));
  EXPECT_EQ(PaletteAt(dithered.get(), 0), GreyEntry(0));
  EXPECT_EQ(PaletteAt(dithered.get(), 1), GreyEntry(249));
  // Row 0: 170 -> 249 (error -79); 170 - 34 = 136 -> 249 (-113); 170 - 49 = 121 -> 0 (+121,
  // the cell centre 124 nearer 0 than 249 by one); 170 + 52 = 222 -> 249.
  const std::array<int, 4> row0 = {1, 1, 0, 1};
  for (int x = 0; x < 4; ++x) {
    EXPECT_EQ(IndexAt(plain.get(), x, 0), 1) << x;
    EXPECT_EQ(IndexAt(dithered.get(), x, 0), row0[static_cast<std::size_t>(x)]) << x;
  }
  for (int y = 1; y < 33; ++y) {
    for (int x = 0; x < 4; ++x) {
      EXPECT_EQ(IndexAt(dithered.get(), x, y), y <= 15 ? 1 : 0) << x << "," << y;
    }
  }
}

TEST(GifQuantizerTest, RefusesWhatItCannotQuantize) {
  Picture picture(2, 2);
  auto frame = MakePal8(2, 2);
  EXPECT_FALSE(QuantizeGifFrame(nullptr, 8, frame.get(), 256, GifDither::kNone));
  EXPECT_FALSE(QuantizeGifFrame(picture.bgra.data(), 0, frame.get(), 256, GifDither::kNone));
  EXPECT_FALSE(QuantizeGifFrame(picture.bgra.data(), 8, nullptr, 256, GifDither::kNone));
  GifFramePtr empty(av_frame_alloc());
  empty->width = 2;
  empty->height = 2;
  EXPECT_FALSE(QuantizeGifFrame(picture.bgra.data(), 8, empty.get(), 256, GifDither::kNone));
  frame->width = 0;
  EXPECT_FALSE(QuantizeGifFrame(picture.bgra.data(), 8, frame.get(), 256, GifDither::kNone));
}

}  // namespace
}  // namespace rhv::media
