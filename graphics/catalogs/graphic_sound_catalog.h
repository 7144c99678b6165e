#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rhv::project {

// One of the thirty sound effects the program carries: graphic packages play them through
// their cues, transitions and moves carry one, panels list them.
struct GraphicSoundInfo {
  std::string id;
  std::u16string label;
  std::string assetPath;  // "bundled://sounds/" + Name + "/" + Name + ".wav"
  std::string sha256;
  std::string licenseId;
  std::string copyright;
  std::string generator;  // the script that makes the files
  std::int32_t sampleRate = 0;
  std::int32_t channels = 0;
  std::int64_t frameCount = 0;
  std::int64_t anchorFrame = 0;  // the accent that lands on the event the sound marks
};

// The catalogue in its fixed order: callers address sounds by position as well as by id, and
// the carried files are stored in this order.
const std::vector<GraphicSoundInfo>& GraphicSounds();
// The first sound with exactly that id (case matters), or null.
const GraphicSoundInfo* FindGraphicSound(std::string_view id);
// The sound a transition of that type plays when it has none of its own.
std::string_view DefaultTransitionSound(std::string_view type);
// Length and accent in ticks (0 without a sample rate); a sound placed for an event at T starts
// at T minus its anchor.
std::int64_t GraphicSoundDurationTicks(const GraphicSoundInfo& sound);
std::int64_t GraphicSoundAnchorTicks(const GraphicSoundInfo& sound);

}  // namespace rhv::project
