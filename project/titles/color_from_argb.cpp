#include "project/titles/color_from_argb.h"

namespace rhv::project {

namespace {

float ByteAt(uint32_t argb, int shift) {
  return static_cast<float>((argb >> shift) & 0xFFu) / 255.0f;
}

}  // namespace

crl::Color ColorFromArgb(uint32_t argb) {
  const float alpha = argb < 0x01000000u ? 1.0f : ByteAt(argb, 24);
  return crl::Color{ByteAt(argb, 16), ByteAt(argb, 8), ByteAt(argb, 0), alpha};
}

}  // namespace rhv::project
