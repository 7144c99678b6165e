#include "app/capture/capture_source.h"

#include <array>

namespace rhv::app {
namespace {

struct KindNames {
  const char* automation;
  const char16_t* display;
};

constexpr std::array<KindNames, 8> kKinds = {{
    {"screen", u"Screen"},
    {"window", u"Window"},
    {"camera", u"Camera"},
    {"capture_card", u"Capture Card"},
    {"microphone", u"Microphone"},
    {"system_audio", u"System Audio"},
    {"application_audio", u"Application Audio"},
    {"stream", u"Stream"},
}};

bool KnownKind(std::int32_t kind) {
  return kind >= 0 && kind < static_cast<std::int32_t>(kKinds.size());
}

}  // namespace

const char* CaptureKindAutomationName(std::int32_t kind) {
  return KnownKind(kind) ? kKinds[static_cast<std::size_t>(kind)].automation : "screen";
}

const char16_t* CaptureKindDisplayName(std::int32_t kind) {
  return KnownKind(kind) ? kKinds[static_cast<std::size_t>(kind)].display : u"Source";
}

bool IsVideoKind(std::int32_t kind) {
  return (kind >= 0 && kind <= 3) || kind == static_cast<std::int32_t>(CaptureSourceKind::Stream);
}

std::vector<std::int32_t> CaptureSourceKinds() {
  return {0, 1, 2, 4, 5, 6, 7};
}

void NormalizeDestination(std::u16string& name, project::SequenceSettings& settings) {
  if (settings.width <= 0) settings.width = 1920;
  if (settings.height <= 0) settings.height = 1080;
  if (settings.frameRate.num == 0 || settings.frameRate.den == 0) settings.frameRate = {25, 1};
  if (settings.sampleRate < 8000) settings.sampleRate = 48000;
  if (settings.channelCount <= 0) settings.channelCount = 2;
  if (name.empty()) name = u"Capture 01";
}

}  // namespace rhv::app
