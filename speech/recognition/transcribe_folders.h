#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "speech/recognition/offline_speech_layout.h"

// The folders transcription works in: "rhv-transcribe" in the private temporary folder, with one
// "run-<token>" folder per editor process for its WAV job files and the recognizer's transcripts.
namespace rhv::media {

// Empty when there is no temporary folder; transcription then fails rather than write anywhere
// else.
std::filesystem::path TranscribeWorkFolder(const SpeechInstallation& installation);
// This process's run folder, made (with its parents) on every call; empty when it cannot be.
std::filesystem::path TranscribeRunFolder(const SpeechInstallation& installation);

inline constexpr char16_t kTranscribeFolderFailure[] =
    u"The transcription work folder could not be created.";

// Empties this process's run folder of its job and transcript files, then removes other
// processes' run folders last written `hours` or more ago. Only "run-" folders with an eight-digit
// hexadecimal token, and "job-" and "whisper-" files, are ever removed, and links are removed as
// links, never followed. A folder that cannot be listed ends the prune with its error.
std::optional<std::string> PruneTranscribeWorkFolder(const SpeechInstallation& installation,
                                                     std::int32_t hours);

}  // namespace rhv::media
