#include "platform/colors/label_color.h"

#include <cstdint>
#include <iterator>

#include "platform/language/translate.h"

namespace crl {
namespace {

struct LabelColor {
  const char16_t* name;
  uint32_t rgb;  // 0xRRGGBB; ignored for None, which is all zero alpha included
};

constexpr LabelColor kLabelColors[] = {
    {u"None", 0x000000},    {u"Red", 0xE5484D},  {u"Orange", 0xF76B15}, {u"Yellow", 0xFFC53D},
    {u"Green", 0x46A758},   {u"Teal", 0x00A2C7}, {u"Blue", 0x3E63DD},   {u"Purple", 0x8E4EC6},
    {u"Magenta", 0xD6409F}, {u"Gray", 0x8D8D8D},
};
constexpr int kLabelColorCount = static_cast<int>(std::size(kLabelColors));

float Channel(uint32_t rgb, int shift) {
  return static_cast<float>((rgb >> shift) & 0xFF) / 255.0f;
}

}  // namespace

Color LabelColorValue(int index) {
  if (index <= 0 || index >= kLabelColorCount) return Color{};
  const uint32_t rgb = kLabelColors[index].rgb;
  return Color{Channel(rgb, 16), Channel(rgb, 8), Channel(rgb, 0), 1.0f};
}

std::u16string LabelColorName(int index) {
  if (index < 0 || index >= kLabelColorCount) index = 0;
  return platform::Translate(kLabelColors[index].name);
}

}  // namespace crl
