#include "graphics/shipped/graphic_sound_files.h"

#include <system_error>
#include <vector>

#include "graphics/shipped/shipped_files.h"
#include "project/commands/sounds/graphic_sounds.h"
#include "platform/text/text_conversion.h"

namespace rhv::project {
namespace {

constexpr std::string_view kSoundPrefix = "bundled://sounds/";

}  // namespace

std::filesystem::path ResolveBuiltInSoundPath(std::string_view assetPath) {
  if (assetPath.size() < kSoundPrefix.size() || !assetPath.starts_with(kSoundPrefix)) return {};
  return ShippedFilePath("graphic-sounds/" + std::string(assetPath.substr(kSoundPrefix.size())));
}

GraphicSoundCheck CheckGraphicSound(std::u16string_view owner, const GraphicSoundInfo& info) {
  GraphicSoundCheck check;
  const std::string who = crl::platform::NarrowText(owner);
  if (!std::string_view(info.assetPath).starts_with(kSoundPrefix)) {
    check.message = "The sound " + info.id + " of " + who +
                    " names an unknown source: " + info.assetPath + ".";
    return check;
  }
  const std::filesystem::path path = ResolveBuiltInSoundPath(info.assetPath);
  std::error_code error;
  if (!path.empty() && std::filesystem::is_regular_file(path, error)) {
    check.installed = true;
    check.path = path;
    return check;
  }
  check.message = crl::platform::NarrowText(info.label) + ", the sound " + who +
                  " plays, is not installed with this application, so the package will animate "
                  "without it.";
  return check;
}

bool RegisterInstalledGraphicSounds() {
  std::vector<GraphicSound> sounds;
  for (const GraphicSoundInfo& info : GraphicSounds()) {
    const GraphicSoundCheck check = CheckGraphicSound(info.label, info);
    if (!check.installed) continue;
    sounds.push_back({info.id, info.label, crl::platform::WidenText(check.path.string()),
                      info.sampleRate, info.channels, info.frameCount, info.anchorFrame});
  }
  return RegisterGraphicSounds(std::move(sounds));
}

}  // namespace rhv::project
