#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "audio/capture/applications/process_tree.h"

// The running applications whose sound can be recorded on its own.
namespace rhv::media::capture {

// How long the sound server may take to connect or to answer a query.
inline constexpr std::chrono::milliseconds kSoundServerLimit{2000};

struct AudioApplication {
  std::string id;  // the executable's file name in lower case; it survives restarts
  std::u16string displayName;
  std::u16string executableName;
  std::uint32_t processId = 0;  // the root of its process tree
  std::int32_t processCount = 0;
  bool audioActive = false;  // one of its processes is playing now
};

struct AudioMixFormat {
  std::int32_t sampleRate = 0;  // 0 when unknown
  std::int32_t channels = 0;
};

struct AudioApplicationList {
  std::vector<AudioApplication> entries;
  AudioMixFormat defaultOutput;
};

// A stream that plays on the sound server, by the process that plays it.
struct AudioSession {
  std::uint32_t processId = 0;
  std::string applicationName;  // what the application calls itself; may be empty
  bool active = false;          // playing, not paused
};

// Applications with a sound stream first, then those that only have a window; playing ones
// before the others, each group by display name. The caller's own program is left out. Empty
// when `stop` is set on the way.
AudioApplicationList ListAudioApplications(const std::atomic<bool>& stop);
std::vector<AudioApplication> ListAudioApplicationEntries(const std::atomic<bool>& stop);

// The entries from what was gathered: what ListAudioApplications does once it has asked.
std::vector<AudioApplication> BuildAudioApplications(
    const std::vector<ProcessEntry>& processes, const std::vector<AudioSession>& sessions,
    const std::vector<std::u16string>& windowApplications, const std::string& ownExecutable,
    const std::atomic<bool>& stop);

// One application by its executable's file name, for automation.
bool FindAudioApplication(const std::string& name, AudioApplication* found);

// The format of the default output; zeros when it cannot be read.
AudioMixFormat DefaultOutputMixFormat();

}  // namespace rhv::media::capture
