#pragma once

namespace rhv::project {

// The document of a transcript clip, held whole by the clip. Its words, groups and cue styles
// are added by the transcript code; until then the record carries nothing.
struct Transcript {
  friend bool operator==(const Transcript&, const Transcript&) = default;
};

}  // namespace rhv::project
