#include "project/commands/media_items/audio_extract.h"

#include <utility>

#include "project/commands/edits.h"
#include "project/commands/prepared_project_edit.h"

namespace rhv::project::commands {

using command_detail::EditResult;

namespace {

bool SameFile(const MediaItem& a, const MediaItem& b) {
  return a.path == b.path && a.identityHigh == b.identityHigh && a.identityLow == b.identityLow &&
         a.fileSize == b.fileSize && a.sourceWriteStamp == b.sourceWriteStamp &&
         a.sourceChangeStamp == b.sourceChangeStamp && a.duration == b.duration &&
         a.videoStreams == b.videoStreams && a.audioStreams == b.audioStreams &&
         a.sampleRate == b.sampleRate && a.channelCount == b.channelCount &&
         a.offline == b.offline && a.optimizedPath == b.optimizedPath &&
         a.optimizedState == b.optimizedState;
}

bool Consistent(const AudioExtractApply& r) {
  const MediaAudioEditOrigin& origin = r.extractedItem.audioEdit;
  return r.sequenceId != 0 && r.clipId != 0 && r.sourceItem.id != 0 && r.clip.id == r.clipId &&
         !r.extractedItem.path.empty() && origin.extracted && origin.originClipId == r.clipId &&
         origin.originMediaId == r.sourceItem.id && origin.originSourceIn == r.clip.sourceIn &&
         origin.originSourceOut == r.clip.sourceOut &&
         origin.originStreamIndex == r.clip.streamIndex && origin.extractStart >= 0 &&
         origin.originSourceIn >= origin.extractStart &&
         r.newSourceIn == origin.originSourceIn - origin.extractStart &&
         r.newSourceOut == origin.originSourceOut - origin.extractStart &&
         r.newSourceIn < r.newSourceOut;
}

// Refuses to install over a project that changed since the preparation began.
class BasedPreparedEdit : public crl::Command<Project> {
 public:
  BasedPreparedEdit(std::unique_ptr<command_detail::PreparedProjectEdit> inner, Project base)
      : inner_(std::move(inner)), base_(std::move(base)) {}

  const std::u16string& Label() const override { return inner_->Label(); }
  bool Apply(Project& project) override {
    if (!checked_) {
      if (!project.SharesDataWith(base_)) return false;
      checked_ = true;
      base_ = Project();  // the history keeps the document from before; no need to hold it twice
    }
    return inner_->Apply(project);
  }
  bool Revert(Project& project) override { return inner_->Revert(project); }
  bool NoChange() const override { return false; }
  bool AffectsPlayback() const override { return inner_->AffectsPlayback(); }
  bool MergeWith(const crl::Command<Project>&) override { return false; }
  std::uint64_t MemoryCost() const override { return inner_->MemoryCost(); }

 private:
  std::unique_ptr<command_detail::PreparedProjectEdit> inner_;
  Project base_;
  bool checked_ = false;
};

}  // namespace

bool ClipAudioSourceUnchanged(const Project& project, std::uint64_t sequenceId, const Clip& clip,
                              const MediaItem& sourceItem, bool unlockedRequired) {
  const Sequence* sequence = project.FindSequence(sequenceId);
  if (sequence == nullptr) return false;
  const Track* track = sequence->FindTrackOfClip(clip.id);
  const Clip* now = sequence->FindClip(clip.id);
  if (track == nullptr || now == nullptr || now->kind != ClipKind::Audio) return false;
  if (unlockedRequired && (*track)->locked) return false;
  if (now->sourceId != clip.sourceId || now->sourceIn != clip.sourceIn ||
      now->sourceOut != clip.sourceOut || now->streamIndex != clip.streamIndex ||
      now->linkGroupId != clip.linkGroupId) {
    return false;
  }
  const MediaItem* item = project.FindMedia(sourceItem.id);
  return item != nullptr && SameFile(*item, sourceItem);
}

std::unique_ptr<crl::Command<Project>> ApplyAudioExtract(AudioExtractApply request) {
  if (!Consistent(request)) return nullptr;
  std::u16string label = request.audioEdit ? u"Edit Audio" : u"Edit";
  return std::make_unique<command_detail::ProjectEdit>(
      std::move(label),
      [request = std::move(request)](Project& project) {
        if (!ClipAudioSourceUnchanged(project, request.sequenceId, request.clip, request.sourceItem,
                                      true)) {
          return EditResult::Refused;
        }
        if (project.FindMediaByPath(request.extractedItem.path) != nullptr) {
          return EditResult::Refused;
        }
        MediaItem added = request.extractedItem;
        added.id = 0;
        const std::uint64_t mediaId = project.AddMedia(std::move(added), 0).id;
        Clip* clip = project.MutableSequence(request.sequenceId)->MutableClip(request.clipId);
        clip->sourceId = mediaId;
        clip->streamIndex = 0;
        clip->sourceIn = request.newSourceIn;
        clip->sourceOut = request.newSourceOut;
        return EditResult::Applied;
      },
      true);
}

std::unique_ptr<crl::Command<Project>> MakeValidatedPreparedProjectEdit(std::u16string label,
                                                                        Project prepared,
                                                                        Project base) {
  auto inner =
      command_detail::MakeCheckedPreparedProjectEdit(std::move(label), std::move(prepared));
  if (inner == nullptr) return nullptr;
  return std::make_unique<BasedPreparedEdit>(std::move(inner), std::move(base));
}

}  // namespace rhv::project::commands
