#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The sounds the program carries for moves and transitions, looked up by their stable ids.
// Whatever carries the sound files registers them once at start; edits only look them up.
namespace rhv::project {

struct GraphicSound {
  std::string id;
  std::u16string name;
  // The file a media item of the sound reads.
  std::u16string path;
  std::int32_t sampleRate = 0;
  std::int32_t channels = 0;
  std::int64_t lengthSamples = 0;
  // The sample that lines up with the moment the sound belongs to (a whoosh peaks after it
  // starts).
  std::int64_t alignmentSamples = 0;
};

// Adds the sounds to the table. False, adding none, when an id is empty or already present.
// Any thread.
bool RegisterGraphicSounds(std::vector<GraphicSound> sounds);

// The sound with exactly that id, or null. The record lives as long as the program. Any thread.
const GraphicSound* FindRegisteredGraphicSound(std::string_view id);

}  // namespace rhv::project
