#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/time/rational.h"
#include "project/model/project.h"
#include "project/undo/command.h"

namespace rhv::project::commands {

enum class NestedClipPolicy : std::int32_t {
  RefuseIfUsed = 0,
  RemoveNestedClips = 1,
};

// Trims the name and reduces the rate and pixel aspect to lowest terms, then answers whether the
// settings make a usable sequence: a name, 1 to 240 fps, 16 to 16384 pixels each way, a positive
// pixel aspect, 8000 to 384000 Hz and 1 to 8 channels.
bool NormalizeSequenceSettings(SequenceSettings& settings);
void ApplySequenceSettings(Sequence& sequence, const SequenceSettings& settings);
// The trimmed name ("Sequence" when blank), with " 2", " 3" … added while a sequence has it.
std::u16string UniqueSequenceName(const Project& project, std::u16string_view name);

// A new sequence with a V1 and an A1 track, made the active one. Empty when the settings fail
// the check.
std::unique_ptr<crl::Command<Project>> CreateSequence(SequenceSettings settings, SequenceKind kind,
                                                      std::uint64_t binId);
std::unique_ptr<crl::Command<Project>> CreateSequence(std::u16string name, crl::Rational frameRate,
                                                      std::int32_t width, std::int32_t height,
                                                      std::int32_t sampleRate, SequenceKind kind,
                                                      std::uint64_t binId);
// A sequence shaped after the media item (named after it, unique among the sequences), with the
// item placed from its start, picture and sound linked. The new id goes to the cell when given.
// Empty for media id 0.
std::unique_ptr<crl::Command<Project>> CreateSequenceFromMedia(
    std::uint64_t mediaId, std::uint64_t binId, std::shared_ptr<std::uint64_t> newSequenceId);
// The last sequence is never deleted; one that others nest goes only with RemoveNestedClips,
// taking those clips with it.
std::unique_ptr<crl::Command<Project>> DeleteSequence(std::uint64_t sequenceId,
                                                      NestedClipPolicy policy);
std::unique_ptr<crl::Command<Project>> RenameSequence(std::uint64_t sequenceId,
                                                      std::u16string name);
std::unique_ptr<crl::Command<Project>> ConvertEasySequenceToPro(std::uint64_t sequenceId);
// New settings; clips follow a new frame size and rate, and the playhead goes to the start of
// its frame at the new rate.
std::unique_ptr<crl::Command<Project>> SetSequenceSettings(std::uint64_t sequenceId,
                                                           SequenceSettings settings);

// Brings nested clips up to date with the sequences they show (every stale one for an empty
// list; a listed clip brings its linked and grouped clips along). Clips on locked tracks, and
// those that share a link or group with one there, are left alone. Refused when a clip would lose
// its whole range or grow into the next clip.
std::unique_ptr<crl::Command<Project>> SyncNestedClips(std::uint64_t sequenceId,
                                                       std::vector<std::uint64_t> clipIds);

// The id of an image sequence of exactly these frames, in this order, at this rate, or 0.
std::uint64_t FindMatchingImageSequence(const Project& project,
                                        const std::vector<std::uint64_t>& mediaIds,
                                        crl::Rational frameRate);
// One still image per frame, in the order given, on a sequence sized by the first frame as it
// is displayed. Empty for fewer than two frames, a blank name or a rate outside 1 to 240 fps;
// nothing to change when the same frames already make one at that rate.
std::unique_ptr<crl::Command<Project>> CreateImageSequence(std::vector<std::uint64_t> mediaIds,
                                                           crl::Rational frameRate,
                                                           std::u16string name,
                                                           std::uint64_t binId);

}  // namespace rhv::project::commands
