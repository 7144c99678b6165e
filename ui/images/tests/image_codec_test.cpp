#include "ui/images/image_codec.h"

#include <gif_lib.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace crl::ui {
namespace {

uint32_t Crc32(const uint8_t* data, size_t size) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int k = 0; k < 8; ++k)
      crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

void PutBig32(std::vector<uint8_t>& out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8)
    out.push_back(static_cast<uint8_t>(v >> s));
}

// A PNG that is only a signature and a header promising width x height RGBA pixels.
std::vector<uint8_t> PngHeaderOnly(uint32_t width, uint32_t height) {
  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  std::vector<uint8_t> chunk = {'I', 'H', 'D', 'R'};
  PutBig32(chunk, width);
  PutBig32(chunk, height);
  chunk.insert(chunk.end(), {8, 6, 0, 0, 0});
  PutBig32(png, 13);
  png.insert(png.end(), chunk.begin(), chunk.end());
  PutBig32(png, Crc32(chunk.data(), chunk.size()));
  return png;
}

// A two-frame GIF of 4 x 2 pixels: red, green, blue and a transparent corner in frame one.
std::vector<uint8_t> TwoFrameGif() {
  struct Sink {
    std::vector<uint8_t> bytes;
  } sink;
  int error = 0;
  GifFileType* gif = EGifOpen(
      &sink,
      [](GifFileType* g, const GifByteType* data, int n) {
        auto* s = static_cast<Sink*>(g->UserData);
        s->bytes.insert(s->bytes.end(), data, data + n);
        return n;
      },
      &error);
  GifColorType colours[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {0, 0, 0}};
  ColorMapObject* map = GifMakeMapObject(4, colours);
  EGifSetGifVersion(gif, true);
  EGifPutScreenDesc(gif, 4, 2, 2, 0, map);
  const GifByteType control[4] = {1, 0, 0, 3};  // transparent index 3
  EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control);
  EGifPutImageDesc(gif, 0, 0, 4, 2, false, nullptr);
  GifPixelType rows[2][4] = {{0, 1, 2, 3}, {2, 1, 0, 0}};
  EGifPutLine(gif, rows[0], 4);
  EGifPutLine(gif, rows[1], 4);
  GifPixelType second[8] = {1, 1, 1, 1, 1, 1, 1, 1};
  EGifPutImageDesc(gif, 0, 0, 4, 2, false, nullptr);
  EGifPutLine(gif, second, 8);
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return sink.bytes;
}

std::vector<uint8_t> Gradient(int w, int h, bool premultiplied) {
  std::vector<uint8_t> px(size_t(w) * h * 4);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &px[(size_t(y) * w + x) * 4];
      const uint8_t a = static_cast<uint8_t>(255 - y * 40);
      p[0] = static_cast<uint8_t>(x * 30);
      p[1] = static_cast<uint8_t>(y * 50);
      p[2] = 200;
      p[3] = a;
      if (premultiplied) {
        for (int c = 0; c < 3; ++c)
          p[c] = static_cast<uint8_t>((p[c] * a + 127) / 255);
      }
    }
  }
  return px;
}

TEST(ImageCodecTest, BudgetChecksTheHeaderSizeInclusively) {
  struct Case {
    uint64_t w, h, budget;
    bool ok;
  };
  const std::vector<Case> cases = {
      {32768, 32768, kMaxImagePixels, true},
      {32769, 32768, kMaxImagePixels, false},
      {32768, 32768, uint64_t{1} << 40, true},  // the cap holds whatever the budget
      {32769, 32768, uint64_t{1} << 40, false},
      {8192, 8192, kDefaultDecodeBudget, true},
      {8193, 8192, kDefaultDecodeBudget, false},
      {0, 10, kDefaultDecodeBudget, false},
      {1, uint64_t{1} << 33, uint64_t{1} << 40, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ImageSizeWithinBudget(c.w, c.h, c.budget), c.ok) << c.w << "x" << c.h;
  }
}

TEST(ImageCodecTest, AHugeHeaderOverNoDataIsRefusedWithoutAllocatingThePicture) {
  // Within every limit, yet with no pixel data: the rows that never come are never allocated.
  const auto legal = PngHeaderOnly(32768, 32768);
  EXPECT_TRUE(DecodeImageData(legal.data(), legal.size(), kMaxImagePixels).Empty());
  EXPECT_TRUE(DecodeImageData(legal.data(), legal.size()).Empty());
  const auto over = PngHeaderOnly(32769, 32768);
  EXPECT_TRUE(DecodeImageData(over.data(), over.size(), kMaxImagePixels).Empty());

  // A GIF whose screen is over the budget.
  auto gif = TwoFrameGif();
  gif[6] = 0xFF;
  gif[7] = 0xFF;
  gif[8] = 0xFF;
  gif[9] = 0xFF;
  EXPECT_TRUE(DecodeGif(gif.data(), gif.size(), uint64_t{1} << 20).Empty());
}

TEST(ImageCodecTest, BadInputGivesTheEmptyImage) {
  const uint8_t three[3] = {1, 2, 3};
  EXPECT_TRUE(DecodeImageData(three, 3).Empty());
  EXPECT_TRUE(DecodeImageData(nullptr, 10).Empty());
  EXPECT_TRUE(DecodeImage("").Empty());
  EXPECT_TRUE(DecodeImage("/no/such/picture.png").Empty());
  // Every cut inside the pixel data fails cleanly (the trailing end marker is not needed).
  std::vector<uint8_t> png;
  const auto px = Gradient(5, 4, false);
  ASSERT_TRUE(EncodeImage(px.data(), 5, 4, 20, false, ImageEncodeFormat::Png, 0, png));
  for (size_t cut = 1; cut + 16 < png.size(); cut += 3) {
    EXPECT_TRUE(DecodeImageData(png.data(), cut).Empty()) << cut;
  }
}

TEST(ImageCodecTest, PngRoundTripIsPremultipliedBgra) {
  const auto straight = Gradient(5, 4, false);
  std::vector<uint8_t> png;
  ASSERT_TRUE(EncodeImage(straight.data(), 5, 4, 20, false, ImageEncodeFormat::Png, 77, png));
  const DecodedImage image = DecodeImageData(png.data(), png.size());
  ASSERT_EQ(image.width, 5u);
  ASSERT_EQ(image.height, 4u);
  EXPECT_EQ(image.pixels, Gradient(5, 4, true));

  // Premultiplied input comes back the same within rounding.
  const auto pre = Gradient(5, 4, true);
  ASSERT_TRUE(EncodeImage(pre.data(), 5, 4, 20, true, ImageEncodeFormat::Png, 0, png));
  const DecodedImage again = DecodeImageData(png.data(), png.size());
  ASSERT_EQ(again.pixels.size(), pre.size());
  for (size_t i = 0; i < pre.size(); ++i)
    EXPECT_NEAR(again.pixels[i], pre[i], 1) << i;
}

TEST(ImageCodecTest, EncodingChecksItsArgumentsAndHonoursTheStride) {
  const auto px = Gradient(3, 2, false);
  std::vector<uint8_t> out = {1, 2, 3};
  EXPECT_FALSE(EncodeImage(px.data(), 3, 2, 0, false, ImageEncodeFormat::Png, 0, out));
  EXPECT_TRUE(out.empty());
  EXPECT_FALSE(EncodeImage(nullptr, 3, 2, 12, false, ImageEncodeFormat::Png, 0, out));
  EXPECT_FALSE(EncodeImage(px.data(), 0, 2, 12, false, ImageEncodeFormat::Png, 0, out));
  // A wider stride: only the first width x 4 bytes of each row count.
  std::vector<uint8_t> padded(2 * 20, 0xEE);
  for (int y = 0; y < 2; ++y)
    std::memcpy(&padded[y * 20], &px[y * 12], 12);
  ASSERT_TRUE(EncodeImage(padded.data(), 3, 2, 20, false, ImageEncodeFormat::Png, 0, out));
  EXPECT_EQ(DecodeImageData(out.data(), out.size()).pixels, Gradient(3, 2, true));
}

TEST(ImageCodecTest, JpegDropsAlphaAndKeepsColoursClose) {
  std::vector<uint8_t> flat(16 * 16 * 4);
  for (size_t i = 0; i < flat.size(); i += 4) {
    flat[i] = 40;
    flat[i + 1] = 120;
    flat[i + 2] = 220;
    flat[i + 3] = 255;
  }
  for (int quality : {0, 90, 250}) {
    std::vector<uint8_t> jpeg;
    ASSERT_TRUE(
        EncodeImage(flat.data(), 16, 16, 64, false, ImageEncodeFormat::Jpeg, quality, jpeg));
    const DecodedImage image = DecodeImageData(jpeg.data(), jpeg.size());
    ASSERT_EQ(image.width, 16u);
    EXPECT_EQ(image.pixels[3], 255);
    if (quality < 90) continue;  // quality 0 is quality 1: coarse, but a picture
    EXPECT_NEAR(image.pixels[0], 40, 6);
    EXPECT_NEAR(image.pixels[1], 120, 6);
    EXPECT_NEAR(image.pixels[2], 220, 6);
  }
}

TEST(ImageCodecTest, GifGivesItsFirstFrameWithTransparency) {
  const auto gif = TwoFrameGif();
  ASSERT_FALSE(gif.empty());
  const DecodedImage image = DecodeImageData(gif.data(), gif.size());
  ASSERT_EQ(image.width, 4u);
  ASSERT_EQ(image.height, 2u);
  const std::vector<uint8_t> expected = {
      0,   0, 255, 255, 0, 255, 0, 255, 255, 0, 0,   255, 0, 0, 0,   0,
      255, 0, 0,   255, 0, 255, 0, 255, 0,   0, 255, 255, 0, 0, 255, 255,
  };
  EXPECT_EQ(image.pixels, expected);
}

TEST(ImageCodecTest, SavingReplacesTheFileOnlyOnSuccess) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("rhv-image-save-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const auto px = Gradient(4, 3, true);
  const auto file = dir / "frame.png";
  EXPECT_FALSE(SavePngFile(file, px.data(), 4, 0, true));
  EXPECT_FALSE(std::filesystem::exists(file));
  ASSERT_TRUE(SavePngFile(file, px.data(), 4, 3, true));
  const DecodedImage back = DecodeImage(file);
  ASSERT_EQ(back.pixels.size(), px.size());
  for (size_t i = 0; i < px.size(); ++i)
    EXPECT_NEAR(back.pixels[i], px[i], 1);
  EXPECT_FALSE(SavePngFile(dir / "missing" / "frame.png", px.data(), 4, 3, true));
  EXPECT_FALSE(SavePngFile("", px.data(), 4, 3, true));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace crl::ui
