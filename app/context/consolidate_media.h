#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "project/model/project.h"

namespace rhv::project {

enum class ConsolidateScope : std::uint8_t { Sequence = 0, Chosen = 1, Everything = 2 };
enum class ConsolidateTransfer : std::uint8_t { Copy = 0, Move = 1 };
enum class ConsolidateCollision : std::uint8_t { Skip = 0, Numbered = 1, Replace = 2 };
enum class ConsolidateState : std::uint8_t {
  Pending = 0,
  Copied = 1,
  Moved = 2,
  Skipped = 3,
  Failed = 4,
  Canceled = 5,
};

struct ConsolidateRequest {
  ConsolidateScope scope = ConsolidateScope::Sequence;
  ConsolidateTransfer transfer = ConsolidateTransfer::Copy;
  ConsolidateCollision collision = ConsolidateCollision::Skip;
  std::uint64_t sequenceId = 0;
  std::vector<std::uint64_t> mediaIds;
  std::u16string destination;
};

struct ConsolidateFile {
  std::uint64_t mediaId = 0;
  std::u16string displayName;
  std::u16string sourcePath;
  std::u16string targetPath;
  std::uint64_t size = 0;
  ConsolidateState state = ConsolidateState::Pending;
  std::u16string reason;
};

struct ConsolidatePlan {
  std::vector<ConsolidateFile> files;
  std::u16string destination;
  std::uint64_t totalBytes = 0;
  std::u16string headline;
  std::u16string detail;
  bool willCopy = false;
};

struct ConsolidateResult {
  std::vector<ConsolidateFile> files;
  std::int32_t copied = 0;
  std::int32_t moved = 0;
  std::int32_t skipped = 0;
  std::int32_t failed = 0;
  std::int32_t canceled = 0;
  bool wasCanceled = false;
  std::u16string summary;
};

struct ConsolidateProgress {
  std::uint64_t bytesDone = 0;
  std::uint64_t bytesTotal = 0;
  std::int32_t filesDone = 0;
  std::int32_t filesTotal = 0;
  std::u16string currentName;
  bool active = false;
  bool canceled = false;
};

}  // namespace rhv::project

namespace rhv::app {

// The media the sequence uses, in ascending id order: its clips' files, title fonts and
// transition sounds, and all the media of the sequences nested in it, at any depth.
std::vector<std::uint64_t> CollectSequenceMedia(const project::Project& project,
                                                std::uint64_t sequenceId);

// Which files go where, and why the others do not; reads the file system, changes nothing.
project::ConsolidatePlan BuildConsolidatePlan(const project::Project& project,
                                              const project::ConsolidateRequest& request);

// The target's folder, stem, "-", the number and the extension: clip.mov gives clip-2.mov.
std::u16string NumberedFileName(std::u16string_view target, int number);
// The target itself when nothing is there and no planned target takes it, else the first free
// numbered name from 2 to 9999; empty when none is free. Planned targets are in lexically
// normal form with forward slashes.
std::u16string FindFreeNumberedName(std::u16string_view target,
                                    const std::vector<std::u16string>& plannedTargets);

// Copies (or moves) the plan's pending files on the calling thread. A copy goes through a
// temporary beside its target and one rename, so a target that turns out to be the source
// itself (a link to it) never truncates it; an original is removed only once its copy is
// another file of the right size.
project::ConsolidateResult RunConsolidateMedia(
    const project::ConsolidatePlan& plan, project::ConsolidateTransfer transfer,
    const std::atomic<bool>& cancel,
    const std::function<void(const project::ConsolidateProgress&)>& publish);

// The item pointed at its consolidated copy: the copy's path and file name, no relative path,
// online, and the copy's identity where the file system reports it.
project::MediaItem RelinkedToConsolidatedCopy(const project::MediaItem& item,
                                              std::u16string_view target);

// The running consolidation shared by the UI thread and its worker.
struct ConsolidateJob {
  std::atomic<bool> cancel{false};
  std::atomic<bool> resultReady{false};
  std::atomic<bool> running{false};
  std::mutex mutex;
  project::ConsolidateProgress progress;
  project::ConsolidateResult result;
  std::thread worker;
  // The project the job was started for, and each copied item's path then: a drain relinks
  // only items of that project still on the path they were copied from.
  std::uint64_t generation = 0;

  ~ConsolidateJob() { Release(); }
  // Stops the worker and waits for it.
  void Release();
};

}  // namespace rhv::app
