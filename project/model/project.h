#pragma once

#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/time/rational.h"
#include "project/bins/bin.h"
#include "project/clips/clip.h"
#include "project/clips/media_item.h"
#include "project/model/deletion_impact.h"
#include "project/model/media_path_key.h"
#include "project/model/project_file_fingerprint.h"
#include "project/records/caption_style.h"
#include "project/records/graphic_definition.h"
#include "project/sequences/sequence.h"

namespace rhv::project {

// Ids adopted from records read, pasted or imported never raise the counter beyond this.
inline constexpr std::uint64_t kMaxProjectId = std::uint64_t{1} << 48;

// The position that media lookups by path give when no item matches (all bits set).
inline constexpr std::uint64_t kNoMediaIndex = std::numeric_limits<std::uint64_t>::max();

// The open document as a copy-on-write value. Copying a Project is one reference-count
// increment; every mutator first makes private (detaches) the shared record and then only the
// collections and records on the path to its change, so undo snapshots and worker snapshots
// taken before it never see it. A Project is changed on one thread only; any thread may read a
// snapshot.
//
// Like Sequence and Track, it is read through -> and * and written through Detach, which hands
// out the private record; the collections that copies of the record share are read-only through
// it, and each has its own detaching accessor.
//
// Operations that add or reorganise records return the changed record, true, or false; they
// never show messages, and a false result leaves every value of the project as it was.
class Project {
 public:
  // The font files of the project's media, worked out on first use by whichever thread asks.
  struct FontFilesCache {
    std::atomic<std::shared_ptr<const std::vector<std::u16string>>> fontFiles;
  };

  using MediaList = std::vector<std::shared_ptr<const MediaItem>>;
  using MediaIdIndex = std::unordered_map<std::uint64_t, std::uint64_t>;
  using MediaPathIndex = std::unordered_map<std::u16string, std::uint64_t, MediaPathKeyHash>;

  // The collections are shared by copies of the record until their detaching accessor copies
  // one; they, and the media items, are always made as mutable objects, never as const ones.
  struct Data {
    std::u16string name = u"Untitled Project";
    std::u16string filePath;  // not stored in the file
    ProjectFileFingerprint diskFingerprint;
    std::uint64_t lastIssuedId = 0;
    std::uint64_t activeSequenceId = 0;
    bool modified = false;
    // Filled through its own atomic; replaced, never cleared, by DetachMedia.
    std::shared_ptr<FontFilesCache> fontFilesCache = std::make_shared<FontFilesCache>();
    std::shared_ptr<const MediaList> media = std::make_shared<MediaList>();
    // Exactly one entry per media item: id to position in media.
    std::shared_ptr<const MediaIdIndex> mediaIndexById = std::make_shared<MediaIdIndex>();
    // A hint only: lookups verify it and fall back to a scan.
    std::shared_ptr<const MediaPathIndex> mediaIndexByPath = std::make_shared<MediaPathIndex>();
    std::shared_ptr<const std::vector<Sequence>> sequences =
        std::make_shared<std::vector<Sequence>>();
    std::shared_ptr<const std::vector<GraphicDefinition>> graphicDefinitions =
        std::make_shared<std::vector<GraphicDefinition>>();
    std::shared_ptr<const std::vector<CaptionStyle>> captionStyles =
        std::make_shared<std::vector<CaptionStyle>>();
    // Element 0 is always the root bin.
    std::shared_ptr<const std::vector<Bin>> bins = std::make_shared<std::vector<Bin>>();
  };

  // A new document: the root bin "Project" with id 1, no sequence, not modified.
  Project();

  const Data& operator*() const { return *data_; }
  const Data* operator->() const { return data_.get(); }
  const std::vector<Bin>& bins() const { return *data_->bins; }
  const MediaList& media() const { return *data_->media; }
  const std::vector<Sequence>& sequences() const { return *data_->sequences; }
  const std::vector<CaptionStyle>& captionStyles() const { return *data_->captionStyles; }
  const std::vector<GraphicDefinition>& graphicDefinitions() const {
    return *data_->graphicDefinitions;
  }
  // Whether two handles share one record; a snapshot that nobody changed still does.
  bool SharesDataWith(const Project& other) const { return data_ == other.data_; }

  // Copy-on-write. Detach gives the private record with its collection pointers (the
  // collections stay shared); the others give their one collection, copied first when shared.
  // Each reference is for the change at hand: it is private only until the project is copied.
  Data& Detach();
  std::vector<Bin>& DetachBins();
  std::vector<Sequence>& DetachSequences();  // copies the handles; the records stay shared
  std::vector<CaptionStyle>& DetachCaptionStyles();
  std::vector<GraphicDefinition>& DetachGraphicDefinitions();
  MediaList& DetachMedia();  // copies the item pointers and forgets the font files
  void DetachMediaIndexes();
  // The item at a valid position, made private to this project.
  MediaItem& MutableMediaAt(std::uint64_t position);
  // Installs fresh indexes built from media. The caller has detached the project.
  void RebuildMediaIndexes();

  // Ids. NextId issues the counter plus one; AdoptId raises the counter to an id a record
  // already carries, limited to kMaxProjectId, and never lowers it.
  std::uint64_t NextId();
  void AdoptId(std::uint64_t id);

  // Bookkeeping of the file the project was read from or written to.
  void SetDiskFingerprint(const ProjectFileFingerprint& fingerprint);
  void SetPath(std::u16string path);
  void SetName(std::u16string name);
  void SetModified(bool modified);
  void SetActiveSequenceId(std::uint64_t sequenceId);

  // Lookups. Find forms never detach; Mutable forms detach what they return. Id 0 never matches.
  const Bin* FindBin(std::uint64_t binId) const;
  Bin* MutableBin(std::uint64_t binId);
  const CaptionStyle* FindCaptionStyle(std::uint64_t styleId) const;
  CaptionStyle* MutableCaptionStyle(std::uint64_t styleId);
  const GraphicDefinition* FindGraphicDefinition(std::uint64_t definitionId) const;
  GraphicDefinition* MutableGraphicDefinition(std::uint64_t definitionId);
  const MediaItem* FindMedia(std::uint64_t mediaId) const;
  MediaItem* MutableMedia(std::uint64_t mediaId);
  // The position of the first item whose path has the same key, or kNoMediaIndex. A stale
  // index entry costs a scan, never a wrong answer.
  std::uint64_t MediaIndexByPath(std::u16string_view path) const;
  const MediaItem* FindMediaByPath(std::u16string_view path) const;
  MediaItem* MutableMediaByPath(std::u16string_view path);
  const Sequence* FindSequence(std::uint64_t sequenceId) const;
  // The handle inside this project's own list; detach the sequence through it before a change.
  Sequence* MutableSequence(std::uint64_t sequenceId);
  // Paths of the online font media, in media order. Safe to call on a snapshot from any thread.
  std::shared_ptr<const std::vector<std::u16string>> FontFiles() const;

  // Appends of the document reader: records exactly as read, with no numbering, no filing and
  // modified left alone.
  void AppendCaptionStyleAsRead(CaptionStyle style);
  void AppendGraphicDefinitionAsRead(GraphicDefinition definition);
  void AppendMediaAsRead(MediaItem item);
  void AppendSequenceAsRead(Sequence sequence);
  // The first bin appended to an emptied list becomes the root.
  void AppendBinAsRead(Bin bin);

  // Building. A bin id of 0, or one that names no bin, files the new record in the root bin. A
  // record that arrives with an id keeps it; one without gets the next id. The returned
  // reference is valid until that list next changes.
  Bin& AddBin(std::u16string name, std::uint64_t parentBinId);
  MediaItem& AddMedia(MediaItem item, std::uint64_t binId);
  Sequence& AddSequence(std::u16string name, crl::Rational frameRate, std::int32_t width,
                        std::int32_t height, std::int32_t sampleRate, SequenceKind kind,
                        std::uint64_t binId);
  CaptionStyle& AddCaptionStyle(CaptionStyle style);
  // An equal definition already present (same presetId, presetVersion and sourceHash) is
  // returned instead, so a package placed twice shares one definition.
  GraphicDefinition& AddGraphicDefinition(GraphicDefinition definition);

  // Edits of existing media items. Each is true only when it changed the item (and then sets
  // modified); a refusal leaves the project untouched, not even detached.
  bool RenameMedia(std::uint64_t mediaId, std::u16string name);
  // Puts the description probed from another file in place of the item, keeping what the user
  // set on it. A new file identity drops the mask tracking made from the old file.
  bool RelinkMedia(std::uint64_t mediaId, MediaItem item);
  bool SetMediaGeometry(std::uint64_t mediaId, crl::Rational pixelAspect, FieldOrder fieldOrder,
                        AlphaMode alphaMode, std::int32_t rotationDegrees, std::int32_t width,
                        std::int32_t height);
  // Also brings the item online. A sample rate or channel count that is not positive is kept.
  bool SetMediaIdentity(std::uint64_t mediaId, std::uint64_t identityHigh,
                        std::uint64_t identityLow, std::uint64_t fileSize,
                        std::int64_t sourceWriteStamp, std::int64_t sourceChangeStamp,
                        std::int64_t duration, std::int32_t sampleRate, std::int32_t channelCount);
  bool SetMediaLabelColor(const std::vector<std::uint64_t>& mediaIds, std::int32_t labelColor);
  bool SetMediaAvailability(std::uint64_t mediaId, bool offline, std::uint32_t offlineReason);
  // kNoPosterFrame clears it; any other tick is clamped into the item's duration.
  bool SetMediaPosterFrame(std::uint64_t mediaId, std::int64_t posterFrame);

  // The bin tree.
  bool MoveBin(std::uint64_t binId, std::uint64_t newParentId);
  bool MoveMediaToBin(std::uint64_t mediaId, std::uint64_t binId);
  bool MoveSequenceToBin(std::uint64_t sequenceId, std::uint64_t binId);
  bool RenameBin(std::uint64_t binId, std::u16string name);
  // Moves the listed icons, as one block in their present order, before the anchor (0: to the
  // end) and makes the bin's icon order manual.
  bool ReorderProjectItems(std::uint64_t binId, const std::vector<std::uint64_t>& itemIds,
                           std::uint64_t anchorId);
  // Removes what AnalyzeDeletion finds, with every clip and transition sound that uses it.
  bool RemoveProjectItems(const std::vector<std::uint64_t>& mediaIds,
                          const std::vector<std::uint64_t>& sequenceIds,
                          const std::vector<std::uint64_t>& binIds);

  // Freeform arrangement of one bin. An empty id list stands for every item where noted.
  bool AlignFreeformItemsToGrid(std::uint64_t binId, const std::vector<std::uint64_t>& itemIds);
  bool MoveFreeformItems(std::uint64_t binId, const std::vector<std::uint64_t>& itemIds,
                         std::int32_t dx, std::int32_t dy);
  bool ResetFreeformItemsToGrid(std::uint64_t binId, const std::vector<std::uint64_t>& itemIds);
  bool SetFreeformItemSize(std::uint64_t binId, const std::vector<std::uint64_t>& itemIds,
                           FreeformItemSize size);
  bool SaveFreeformLayout(std::uint64_t binId, std::u16string_view name);
  bool RestoreFreeformLayout(std::uint64_t binId, std::u16string_view name);
  bool DeleteFreeformLayout(std::uint64_t binId, std::u16string_view name);

  // Merges another document's graphic definitions, caption styles, media and sequences into
  // this one under fresh ids, everything filed in one new bin (named `binName`, else after the
  // other project, else "Import"); media already here by path, and equal graphic definitions,
  // are shared instead of added. Every id the copies carry is mapped to the copy of what it
  // named, or cleared when that was not imported; clips whose source is missing, and
  // transitions that lost a clip, are left out. Not an edit of its own: callers import into a
  // working copy and, on failure (with one sentence in `error`), throw that copy away.
  bool ImportProject(const Project& imported, std::u16string_view binName,
                     std::string* error = nullptr);

  // The one test that the whole document is consistent: ids, media indexes, bin tree and
  // filings, freeform positions, graphic definitions, sequences, clip sources and nesting. All
  // or nothing; stops at the first violation. Read-only; it may run on a snapshot.
  bool IsValid() const;

  // Queries. Read-only; they may run on a snapshot on any thread.
  bool CanNestSequence(std::uint64_t parentId, std::uint64_t childId) const;
  // Whether every sequence's nesting is acyclic, complete and at most 8 levels deep, counting
  // one more use of childId inside parentId when both are given.
  bool NestingIsValid(std::uint64_t parentId, std::uint64_t childId) const;
  NestedSourceState CheckNestedSource(const Sequence& sequence, const Clip& clip) const;
  DeletionImpact AnalyzeDeletion(const std::vector<std::uint64_t>& mediaIds,
                                 const std::vector<std::uint64_t>& sequenceIds,
                                 const std::vector<std::uint64_t>& binIds) const;
  std::vector<SequenceUse> SequenceUses(std::uint64_t sequenceId) const;
  std::int64_t ClipSourceDuration(const Clip& clip) const;
  bool SequenceHasAudio(std::uint64_t sequenceId, std::int32_t depth) const;
  bool SequenceHasVideoClips(std::uint64_t sequenceId) const;
  SequenceSettings SequenceSettingsForMedia(const MediaItem& item) const;

 private:
  // Files an item in a bin and gives it its icon and freeform place.
  static void FileInBin(Bin& bin, std::uint64_t itemId, std::vector<std::uint64_t> Bin::*list);
  // The bin with that id, else the root. The bins are detached.
  Bin& BinOrRoot(std::uint64_t binId);
  void IndexMediaAt(std::uint64_t position);

  std::shared_ptr<Data> data_;
};

}  // namespace rhv::project
