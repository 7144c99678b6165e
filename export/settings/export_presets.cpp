#include "export/settings/export_presets.h"

namespace rhv::exporting {

const std::vector<ExportPreset>& ExportPresets() {
  static const std::vector<ExportPreset> presets = {
      {"match-sequence", u"Match Sequence",
       u"The sequence's own size and frame rate, at a rate RHV picks.", "h264-mp4", 0, 0, 0.0, 1,
       true},
      {"share-720p", u"Share 720p", u"1280x720 H.264, a lighter landscape upload.", "h264-mp4",
       1280, 720, 8.0, 1, true},
      {"share-1080p", u"Share 1080p",
       u"1920x1080 H.264, sized for landscape posts and watch pages.", "h264-mp4", 1920, 1080, 12.0,
       1, true},
      {"share-4k", u"Share 4K", u"3840x2160 H.264, sized for a high-resolution landscape upload.",
       "h264-mp4", 3840, 2160, 45.0, 1, true},
      {"share-vertical", u"Share Vertical",
       u"1080x1920 H.264, the 9:16 frame used for stories and short posts.", "h264-mp4", 1080, 1920,
       12.0, 1, true},
      {"share-square", u"Share Square", u"1080x1080 H.264, a square post.", "h264-mp4", 1080, 1080,
       10.0, 1, true},
      {"share-portrait", u"Share Portrait", u"1080x1350 H.264, a tall 4:5 frame for feed posts.",
       "h264-mp4", 1080, 1350, 12.0, 1, true},
      {"high-quality-master", u"High Quality Master",
       u"HEVC at the sequence's size, for keeping rather than sending.", "hevc-mp4", 0, 0, 80.0, 2,
       true},
  };
  return presets;
}

const ExportPreset* FindExportPreset(std::string_view id) {
  for (const ExportPreset& preset : ExportPresets()) {
    if (preset.id == id) return &preset;
  }
  return nullptr;
}

bool ExportSettings::MatchesPreset(const ExportPreset& preset) const {
  // A NaN bit rate compares unequal to every preset's, so it matches none.
  return formatId == preset.formatId && width == preset.width && height == preset.height &&
         videoBitRateMbps == preset.videoBitRateMbps && encoderSpeed == preset.encoderSpeed &&
         exportVideo && exportAudio == preset.includeAudio && frameRate.num == 0;
}

const ExportPreset* MatchingExportPreset(const ExportSettings& settings) {
  for (const ExportPreset& preset : ExportPresets()) {
    if (settings.MatchesPreset(preset)) return &preset;
  }
  return nullptr;
}

std::vector<const ExportPreset*> OfferedExportPresets(
    const std::shared_ptr<const ExportCapabilities>& capabilities) {
  std::vector<const ExportPreset*> offered;
  for (const ExportPreset& preset : ExportPresets()) {
    if (capabilities && capabilities->probed) {
      const FormatCapability* entry = capabilities->FindEntry(preset.formatId);
      if (entry == nullptr || entry->availability != FormatAvailability::kAvailable) continue;
    }
    offered.push_back(&preset);
  }
  return offered;
}

}  // namespace rhv::exporting
