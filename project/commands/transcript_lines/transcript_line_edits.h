#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "project/model/project.h"
#include "project/undo/command.h"

// Edits of the lines of one transcript clip's document. A line is named by a source time of the
// clip, never by an index the caller keeps: the line whose start lies nearest the time is meant.
// Only a transcript clip on an unlocked transcript track is edited; every applied edit marks the
// document as edited by the user.
namespace rhv::project::commands {

// A line of the text, [start, end) of the source, at least 1/30 s long.
std::unique_ptr<crl::Command<Project>> InsertTranscriptLine(std::uint64_t sequenceId,
                                                            std::uint64_t clipId,
                                                            std::int64_t start, std::int64_t end,
                                                            std::u16string text);
// Takes away the latest break at or before the time, so its line joins the one before it.
std::unique_ptr<crl::Command<Project>> MergeTranscriptLineUp(std::uint64_t sequenceId,
                                                             std::uint64_t clipId,
                                                             std::int64_t time);
// A break at the time; a time that already is one changes nothing.
std::unique_ptr<crl::Command<Project>> SplitTranscriptLine(std::uint64_t sequenceId,
                                                           std::uint64_t clipId, std::int64_t time);
std::unique_ptr<crl::Command<Project>> SetTranscriptLineText(std::uint64_t sequenceId,
                                                             std::uint64_t clipId,
                                                             std::int64_t time,
                                                             std::u16string text);
std::unique_ptr<crl::Command<Project>> SetTranscriptLineTimes(std::uint64_t sequenceId,
                                                              std::uint64_t clipId,
                                                              std::int64_t time, std::int64_t start,
                                                              std::int64_t end);

}  // namespace rhv::project::commands
