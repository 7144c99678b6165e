#include "media/capture/x11/pointer_shape.h"

#include <gtest/gtest.h>

namespace rhv::media::capture {
namespace {

CaptureFrame Grey(std::int32_t width, std::int32_t height, std::uint8_t value) {
  CaptureFrame frame;
  frame.width = width;
  frame.height = height;
  frame.stride = width * 4;
  frame.bytes.assign(static_cast<std::size_t>(frame.stride) * height, value);
  return frame;
}

const std::uint8_t* Pixel(const CaptureFrame& frame, int x, int y) {
  return frame.bytes.data() + y * frame.stride + x * 4;
}

TEST(PointerShapeTest, PremultipliedPointersAreUnpremultiplied) {
  const std::uint32_t argb[] = {0x80400000u, 0xFF00FF00u, 0x00000000u};
  const PointerShape shape = PointerFromPremultipliedArgb(argb, 3, 1, 1, 0);
  ASSERT_TRUE(shape.Usable());
  EXPECT_EQ(shape.bytes[2], 128);  // red 0x40 at half alpha
  EXPECT_EQ(shape.bytes[3], 128);
  EXPECT_EQ(shape.bytes[5], 255);
  EXPECT_EQ(shape.bytes[11], 0);
}

TEST(PointerShapeTest, EachKindDrawsByItsRule) {
  // Colour: half alpha blends, full alpha copies, zero alpha leaves the picture.
  PointerShape color;
  color.kind = PointerShape::Color;
  color.width = 3;
  color.height = 1;
  color.pitch = 12;
  color.bytes = {200, 200, 200, 128, 10, 20, 30, 255, 0, 0, 0, 0};
  CaptureFrame frame = Grey(4, 4, 100);
  DrawPointer(frame, color, 1, 1);
  EXPECT_EQ(Pixel(frame, 1, 1)[0], (200 * 128 + 100 * 127 + 127) / 255);
  EXPECT_EQ(Pixel(frame, 2, 1)[2], 30);
  EXPECT_EQ(Pixel(frame, 3, 1)[0], 100);
  EXPECT_EQ(Pixel(frame, 1, 1)[3], 100) << "alpha of the picture is left alone";

  // Masked colour: a mask byte XORs, none replaces.
  PointerShape masked = color;
  masked.kind = PointerShape::MaskedColor;
  masked.bytes = {0xFF, 0, 0, 1, 7, 8, 9, 0, 0, 0, 0, 0};
  frame = Grey(4, 4, 100);
  DrawPointer(frame, masked, 0, 0);
  EXPECT_EQ(Pixel(frame, 0, 0)[0], 100 ^ 0xFF);
  EXPECT_EQ(Pixel(frame, 1, 0)[1], 8);

  // Monochrome: AND 1 XOR 1 inverts, AND 1 XOR 0 leaves, AND 0 sets by XOR.
  PointerShape mono;
  mono.kind = PointerShape::Monochrome;
  mono.width = 4;
  mono.height = 1;
  mono.pitch = 1;
  mono.bytes = {0b11000000, 0b10100000};
  frame = Grey(4, 1, 100);
  DrawPointer(frame, mono, 0, 0);
  EXPECT_EQ(Pixel(frame, 0, 0)[0], 155);
  EXPECT_EQ(Pixel(frame, 1, 0)[0], 100);
  EXPECT_EQ(Pixel(frame, 2, 0)[0], 255);
  EXPECT_EQ(Pixel(frame, 3, 0)[0], 0);

  // Outside the frame nothing is written; the hot spot moves the shape.
  frame = Grey(2, 2, 100);
  color.hotX = 2;
  DrawPointer(frame, color, 0, 0);
  EXPECT_EQ(Pixel(frame, 0, 0)[0], 100);
}

}  // namespace
}  // namespace rhv::media::capture
