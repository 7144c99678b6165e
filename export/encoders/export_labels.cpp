#include "export/encoders/export_labels.h"

#include <array>
#include <string_view>

#include "export/encoders/codec_levels.h"

namespace rhv::exporting {

std::u16string BitDepthLabel(std::int32_t depth) {
  if (depth == 8) return u"8-bit";
  if (depth == 10) return u"10-bit";
  return u"Automatic";
}

std::u16string ChromaSubsamplingLabel(std::int32_t chroma) {
  static constexpr std::array<std::u16string_view, 4> kLabels = {u"Automatic", u"4:2:0", u"4:2:2",
                                                                 u"4:4:4"};
  return std::u16string(chroma >= 1 && chroma <= 3 ? kLabels[static_cast<std::size_t>(chroma)]
                                                   : kLabels[0]);
}

std::u16string VideoProfileLabel(std::int32_t profile) {
  static constexpr std::array<std::u16string_view, 5> kLabels = {u"Automatic", u"Baseline", u"Main",
                                                                 u"Main 10", u"High"};
  return std::u16string(profile >= 1 && profile <= 4 ? kLabels[static_cast<std::size_t>(profile)]
                                                     : kLabels[0]);
}

std::u16string RateControlLabel(std::int32_t rateControl) {
  if (rateControl == 1) return u"VBR 2 Pass";
  if (rateControl == 2) return u"CBR";
  return u"VBR 1 Pass";
}

std::string VideoLevelName(ExportVideoCodec codec, std::int32_t level) {
  if (level == 0 || !IsValidVideoLevel(codec, level)) return "auto";
  // H.264 ids are ten times the level; HEVC ids thirty times.
  const std::int32_t major = codec == kExportVideoH264 ? level / 10 : level / 30;
  const std::int32_t minor = codec == kExportVideoH264 ? level % 10 : (level % 30) / 3;
  return std::to_string(major) + "." + std::to_string(minor);
}

std::u16string VideoLevelLabel(ExportVideoCodec codec, std::int32_t level) {
  if (level == 0) return u"Automatic";
  const std::string name = VideoLevelName(codec, level);
  return std::u16string(name.begin(), name.end());
}

std::u16string DeliveredProfileName(ExportVideoCodec codec, std::int32_t profile) {
  if (profile == -99) return {};
  struct Named {
    ExportVideoCodec codec;
    std::int32_t profile;
    std::u16string_view name;
  };
  static constexpr std::array<Named, 21> kNames = {{
      {kExportVideoH264, 66, u"Baseline"},
      {kExportVideoH264, 77, u"Main"},
      {kExportVideoH264, 88, u"Extended"},
      {kExportVideoH264, 100, u"High"},
      {kExportVideoH264, 110, u"High 10"},
      {kExportVideoH264, 122, u"High 4:2:2"},
      {kExportVideoH264, 244, u"High 4:4:4"},
      {kExportVideoH264, 578, u"Constrained Baseline"},
      {kExportVideoHevc, 1, u"Main"},
      {kExportVideoHevc, 2, u"Main 10"},
      {kExportVideoHevc, 3, u"Main Still Picture"},
      {kExportVideoHevc, 4, u"Range Extensions"},
      {kExportVideoProRes, 0, u"Proxy"},
      {kExportVideoProRes, 1, u"LT"},
      {kExportVideoProRes, 2, u"Standard"},
      {kExportVideoProRes, 3, u"HQ"},
      {kExportVideoProRes, 4, u"4444"},
      {kExportVideoProRes, 5, u"4444 XQ"},
      {kExportVideoAv1, 0, u"Main"},
      {kExportVideoAv1, 1, u"High"},
      {kExportVideoAv1, 2, u"Professional"},
  }};
  for (const Named& named : kNames) {
    if (named.codec == codec && named.profile == profile) return std::u16string(named.name);
  }
  const std::string number = std::to_string(profile);
  return u"Profile " + std::u16string(number.begin(), number.end());
}

}  // namespace rhv::exporting
