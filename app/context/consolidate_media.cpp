#include "app/context/consolidate_media.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

#include "platform/access/path_matching.h"
#include "platform/files/atomic_publish.h"
#include "platform/files/file_identity.h"
#include "platform/files/paths.h"
#include "platform/text/text_conversion.h"

namespace rhv::app {
namespace {

namespace fs = std::filesystem;
using project::ConsolidateCollision;
using project::ConsolidateFile;
using project::ConsolidateState;

fs::path ConsolidatePath(std::u16string_view text) {
  return fs::path(crl::platform::NarrowText(text));
}

std::u16string ConsolidateText(const fs::path& path) {
  return crl::platform::WidenText(path.string());
}

std::u16string ConsolidateNumber(std::uint64_t number) {
  return crl::platform::WidenText(std::to_string(number));
}

// Both paths lead to one file (a symbolic or hard link to it counts): the device and inode
// numbers decide, not the spelling.
bool SameFileOnDisk(const fs::path& a, const fs::path& b) {
  struct stat first {};
  struct stat second {};
  return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// Something stands at the path, a dangling link included, or the question cannot be answered.
bool SomethingAt(const fs::path& path) {
  std::error_code error;
  const fs::file_status status = fs::symlink_status(path, error);
  if (error) return error != std::errc::no_such_file_or_directory;
  return status.type() != fs::file_type::not_found;
}

std::u16string PlannedForm(std::u16string_view path) {
  return crl::platform::LexicallyNormalForm(path);
}

bool IsPlanned(const std::vector<std::u16string>& planned, std::u16string_view path) {
  return std::find(planned.begin(), planned.end(), PlannedForm(path)) != planned.end();
}

std::u16string FolderName(std::u16string_view destination) {
  const fs::path folder = ConsolidatePath(PlannedForm(destination));
  return ConsolidateText(folder.filename().empty() ? folder : folder.filename());
}

std::u16string CountedNoun(std::int32_t count, std::u16string_view one, std::u16string_view many) {
  return ConsolidateNumber(static_cast<std::uint64_t>(count)) +
         std::u16string(count == 1 ? one : many);
}

// The identity low word of a media item: FNV-1a over the file id's UTF-16 units, from the
// basis the project format has always used.
std::uint64_t FileIdHash(std::u16string_view fileId) {
  std::uint64_t hash = 1469598103934665603ull;
  for (const char16_t unit : fileId) {
    hash ^= unit;
    hash *= 0x100000001b3ull;
  }
  return hash;
}

}  // namespace

std::vector<std::uint64_t> CollectSequenceMedia(const project::Project& project,
                                                std::uint64_t sequenceId) {
  std::vector<std::uint64_t> ids;
  const auto addMedia = [&project, &ids](std::uint64_t id) {
    if (id != 0 && project.FindMedia(id) != nullptr) ids.push_back(id);
  };
  // Nested sequences bring the media they show; each sequence is walked once, so a project
  // whose sequences nest each other in a loop still ends.
  std::vector<std::uint64_t> pending{sequenceId};
  std::vector<std::uint64_t> visited;
  while (!pending.empty()) {
    const std::uint64_t id = pending.back();
    pending.pop_back();
    if (id == 0 || std::find(visited.begin(), visited.end(), id) != visited.end()) continue;
    visited.push_back(id);
    const project::Sequence* sequence = project.FindSequence(id);
    if (sequence == nullptr) continue;
    for (const auto* tracks :
         {&(*sequence)->videoTracks, &(*sequence)->transcriptTracks, &(*sequence)->audioTracks}) {
      for (const project::Track& track : *tracks) {
        for (const project::Transition& transition : *track->transitions) {
          addMedia(transition.soundMediaId);
        }
        for (const project::ClipHandle& clip : *track->clips) {
          switch (clip->kind) {
            case project::ClipKind::Nested:
              pending.push_back(clip->sourceId);
              break;
            case project::ClipKind::Audio:
              // Sound taken from a sequence uses that sequence's media.
              if (project.FindSequence(clip->sourceId) != nullptr) {
                pending.push_back(clip->sourceId);
              } else {
                addMedia(clip->sourceId);
              }
              break;
            case project::ClipKind::Title:
              addMedia(clip->title.fontMediaId);
              addMedia(clip->sourceId);
              break;
            default:
              addMedia(clip->sourceId);
              break;
          }
        }
      }
    }
  }
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  return ids;
}

std::u16string NumberedFileName(std::u16string_view target, int number) {
  const fs::path path = ConsolidatePath(target);
  fs::path name = path.stem();
  name += "-" + std::to_string(number);
  name += path.extension();
  return ConsolidateText(path.parent_path() / name);
}

std::u16string FindFreeNumberedName(std::u16string_view target,
                                    const std::vector<std::u16string>& plannedTargets) {
  if (!SomethingAt(ConsolidatePath(target)) && !IsPlanned(plannedTargets, target)) {
    return std::u16string(target);
  }
  for (int number = 2; number <= 9999; ++number) {
    std::u16string candidate = NumberedFileName(target, number);
    if (!SomethingAt(ConsolidatePath(candidate)) && !IsPlanned(plannedTargets, candidate)) {
      return candidate;
    }
  }
  return {};
}

project::ConsolidatePlan BuildConsolidatePlan(const project::Project& project,
                                              const project::ConsolidateRequest& request) {
  project::ConsolidatePlan plan;
  plan.destination = request.destination;
  if (request.destination.empty()) {
    plan.headline = u"Choose a destination folder.";
    plan.detail = u"Consolidate Media copies used files into one folder and relinks them.";
    return plan;
  }
  const fs::path destination = ConsolidatePath(request.destination);
  std::error_code error;
  if (SomethingAt(destination) && !fs::is_directory(destination, error)) {
    plan.headline = u"The destination is a file, not a folder.";
    plan.detail = u"Choose a folder the files can be copied into.";
    return plan;
  }
  std::vector<std::uint64_t> ids;
  switch (request.scope) {
    case project::ConsolidateScope::Chosen:
      ids = request.mediaIds;
      break;
    case project::ConsolidateScope::Everything:
      for (const auto& item : project.media())
        ids.push_back(item->id);
      break;
    case project::ConsolidateScope::Sequence:
      ids = CollectSequenceMedia(project, request.sequenceId);
      break;
  }
  if (ids.empty()) {
    plan.headline = u"Nothing to consolidate.";
    plan.detail = request.scope == project::ConsolidateScope::Sequence
                      ? u"The sequence has no media clips."
                  : request.scope == project::ConsolidateScope::Chosen
                      ? u"Select media in the Project panel first."
                      : u"The project has no media.";
    return plan;
  }

  std::vector<std::u16string> planned;
  std::int32_t pending = 0;
  for (const std::uint64_t id : ids) {
    const project::MediaItem* item = project.FindMedia(id);
    if (item == nullptr) continue;
    ConsolidateFile file;
    file.mediaId = id;
    file.sourcePath = item->path;
    const fs::path source = ConsolidatePath(item->path);
    file.displayName = item->name.empty() ? ConsolidateText(source.filename()) : item->name;
    file.size = item->fileSize;
    const auto finish = [&](ConsolidateState state, std::u16string_view reason) {
      file.state = state;
      file.reason = reason;
      plan.files.push_back(std::move(file));
    };
    if (item->path.empty()) {
      finish(ConsolidateState::Skipped, u"This item has no file path.");
      continue;
    }
    const bool regular = fs::is_regular_file(source, error);
    if (regular) {
      const std::uintmax_t size = fs::file_size(source, error);
      if (!error) file.size = size;
    }
    if (item->offline || !regular) {
      finish(ConsolidateState::Failed, u"The file is missing or unreadable. It stays on the old path.");
      continue;
    }
    file.targetPath = ConsolidateText(destination / source.filename());
    // A link to the source, symbolic or hard, is the source: copying onto it would replace the
    // only copy, and a move would then delete it.
    if (crl::platform::SamePath(file.sourcePath, file.targetPath) ||
        SameFileOnDisk(source, ConsolidatePath(file.targetPath))) {
      finish(ConsolidateState::Skipped, u"Already in the destination folder.");
      continue;
    }
    const std::u16string normalTarget = PlannedForm(file.targetPath);
    const bool usedByOther = std::any_of(
        project.media().begin(), project.media().end(), [&](const auto& other) {
          return other->id != id && !other->path.empty() &&
                 PlannedForm(other->path) == normalTarget;
        });
    // Two files of one plan never share a target, whatever the policy: the second would replace
    // the first one's copy.
    const bool takenByPlan = IsPlanned(planned, file.targetPath);
    const bool onDisk = SomethingAt(ConsolidatePath(file.targetPath));
    if (usedByOther || takenByPlan || onDisk) {
      ConsolidateCollision policy = request.collision;
      if (takenByPlan && policy == ConsolidateCollision::Replace) {
        policy = ConsolidateCollision::Numbered;
      }
      if (policy == ConsolidateCollision::Skip) {
        finish(ConsolidateState::Skipped,
               usedByOther   ? u"Another project item already uses that file."
               : takenByPlan ? u"Another file of this consolidation already takes that name."
                             : u"A file with that name is already there.");
        continue;
      }
      if (policy == ConsolidateCollision::Numbered) {
        file.targetPath = FindFreeNumberedName(file.targetPath, planned);
        if (file.targetPath.empty()) {
          finish(ConsolidateState::Failed, u"Could not find a free numbered name.");
          continue;
        }
      }
    }
    planned.push_back(PlannedForm(file.targetPath));
    plan.totalBytes += file.size;
    ++pending;
    finish(ConsolidateState::Pending, u"");
  }
  plan.willCopy = pending > 0;
  if (plan.willCopy) {
    plan.headline = std::u16string(request.transfer == project::ConsolidateTransfer::Move
                                       ? u"Move "
                                       : u"Copy ") +
                    CountedNoun(pending, u" file", u" files") + u" into " +
                    FolderName(request.destination) + u".";
    plan.detail = u"Relink is one undo step after a successful copy. Failed files stay on the old path.";
  } else {
    plan.headline = u"No files will be copied. Failed files stay on the old path.";
    plan.detail = u"Restore missing media with Link Media..., or choose a different destination.";
  }
  return plan;
}

project::ConsolidateResult RunConsolidateMedia(
    const project::ConsolidatePlan& plan, project::ConsolidateTransfer transfer,
    const std::atomic<bool>& cancel,
    const std::function<void(const project::ConsolidateProgress&)>& publish) {
  project::ConsolidateResult result;
  result.files = plan.files;
  project::ConsolidateProgress progress;
  progress.bytesTotal = plan.totalBytes;
  progress.filesTotal = static_cast<std::int32_t>(
      std::count_if(plan.files.begin(), plan.files.end(),
                    [](const ConsolidateFile& f) { return f.state == ConsolidateState::Pending; }));
  progress.active = true;
  const auto tell = [&] {
    if (publish) publish(progress);
  };
  std::error_code ignored;
  fs::create_directories(ConsolidatePath(plan.destination), ignored);

  for (ConsolidateFile& file : result.files) {
    if (file.state != ConsolidateState::Pending) continue;
    const fs::path source = ConsolidatePath(file.sourcePath);
    const fs::path target = ConsolidatePath(file.targetPath);
    if (!fs::is_directory(target.parent_path(), ignored)) {
      fs::create_directories(target.parent_path(), ignored);
    }
    if (cancel.load()) {
      file.state = ConsolidateState::Canceled;
      file.reason = u"Canceled. This file stayed on the old path.";
      result.wasCanceled = true;
      continue;
    }
    progress.currentName = file.displayName;
    tell();
    // The target may have become a link to the source since the plan was made.
    if (SameFileOnDisk(source, target)) {
      file.state = ConsolidateState::Skipped;
      file.reason = u"Already in the destination folder.";
      continue;
    }
    if (!crl::platform::CopyFileAtomically(source, target)) {
      file.state = ConsolidateState::Failed;
      file.reason = u"The copy failed. This file stays on the old path.";
      continue;
    }
    file.state = ConsolidateState::Copied;
    if (transfer == project::ConsolidateTransfer::Move) {
      // The original goes only when the copy is another file holding as many bytes.
      const std::uintmax_t sourceSize = fs::file_size(source, ignored);
      const bool sourceSized = !ignored;
      const std::uintmax_t copySize = fs::file_size(target, ignored);
      const bool whole = sourceSized && !ignored && copySize == sourceSize &&
                         !SameFileOnDisk(source, target);
      if (whole && fs::remove(source, ignored) && !ignored) {
        file.state = ConsolidateState::Moved;
      } else {
        file.reason = u"Copied, but the original could not be removed.";
      }
    }
    progress.bytesDone += file.size;
    ++progress.filesDone;
    tell();
  }

  for (const ConsolidateFile& file : result.files) {
    switch (file.state) {
      case ConsolidateState::Copied:
        ++result.copied;
        break;
      case ConsolidateState::Moved:
        ++result.moved;
        break;
      case ConsolidateState::Skipped:
        ++result.skipped;
        break;
      case ConsolidateState::Failed:
        ++result.failed;
        break;
      case ConsolidateState::Canceled:
        ++result.canceled;
        break;
      case ConsolidateState::Pending:
        break;
    }
  }
  progress.active = false;
  progress.canceled = result.wasCanceled;
  progress.currentName.clear();
  tell();

  const std::int32_t done = result.copied + result.moved;
  result.summary = done < 1 ? std::u16string(u"No files were copied.")
                            : u"Consolidated " + CountedNoun(done, u" file.", u" files.");
  if (result.failed > 0) {
    result.summary += u" " + CountedNoun(result.failed, u" file failed", u" files failed") +
                      u" and stayed on the old path.";
  }
  if (result.skipped > 0) {
    result.summary +=
        u" " + CountedNoun(result.skipped, u" file was skipped.", u" files were skipped.");
  }
  if (result.wasCanceled) result.summary += u" The rest were canceled.";
  return result;
}

void ConsolidateJob::Release() {
  cancel.store(true);
  if (worker.joinable()) worker.join();
}

project::MediaItem RelinkedToConsolidatedCopy(const project::MediaItem& item,
                                              std::u16string_view target) {
  project::MediaItem relinked = item;
  const fs::path path = ConsolidatePath(target);
  relinked.path = std::u16string(target);
  relinked.fileName = ConsolidateText(path.filename());
  relinked.relativePath.clear();
  relinked.offline = false;
  relinked.offlineReason = 0;
  const crl::platform::FileIdentity identity = crl::platform::QueryFileIdentity(path);
  if (identity.valid || identity.size > 0) {
    relinked.identityHigh = identity.volume_serial;
    relinked.identityLow = FileIdHash(identity.file_id);
    relinked.fileSize = static_cast<std::uint64_t>(identity.size);
    relinked.sourceWriteStamp = identity.last_write_time;
    relinked.sourceChangeStamp = identity.change_time;
  }
  return relinked;
}

}  // namespace rhv::app
