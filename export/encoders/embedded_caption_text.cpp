#include "export/encoders/embedded_caption_text.h"

namespace rhv::media {

std::string_view EmbeddedCaptionStyleHeader() {
  static constexpr std::string_view kHeader =
      "[Script Info]\n"
      "ScriptType: v4.00+\n"
      "PlayResX: 384\n"
      "PlayResY: 288\n"
      "ScaledBorderAndShadow: yes\n"
      "YCbCr Matrix: None\n"
      "\n"
      "[V4+ Styles]\n"
      "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, "
      "BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, "
      "BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, MarginV, Encoding\n"
      "Style: Default,Arial,16,&Hffffff,&Hffffff,&H000000,&H000000,0,0,0,0,100,100,0,0,1,1,0,2,"
      "10,10,10,1\n"
      "\n"
      "[Events]\n"
      "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n";
  return kHeader;
}

std::string EscapeAssText(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r') {
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
      out += "\\N";
    } else if (c == '\n') {
      out += "\\N";
    } else if (c == '{') {
      out += "\\{{}";
    } else if (c == '\\') {
      out += "\\\xE2\x81\xA0";
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace rhv::media
