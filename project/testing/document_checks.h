#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "project/model/project.h"

namespace rhv::project::testing {

// The document's own consistency check, plus the one rule of its operations that the check
// leaves open: an automatic icon order always equals the default order.
inline void ExpectConsistent(const Project& project) {
  EXPECT_TRUE(project.IsValid());
  for (const Bin& bin : project.bins()) {
    if (!bin.manualIconOrder) {
      EXPECT_EQ(bin.iconOrder, bin.DefaultIconOrder()) << "bin " << bin.id;
    }
  }
}

namespace document_detail {

// Lists of handles compare by the records they hold: undo and refusals give back the very
// records a snapshot holds, and records without an equality of their own can only be told apart
// that way.
template <typename Handles>
bool SameRecords(const Handles& a, const Handles& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

inline void CompareTracks(const Track& a, const Track& b, std::ostringstream& out) {
  if (a.SharesDataWith(b)) return;
  const std::string where = "track " + std::to_string(a->id) + ": ";
  if (a->id != b->id) out << where << "its id is " << b->id << '\n';
  if (a->kind != b->kind) out << where << "its kind differs\n";
  if (a->name != b->name) out << where << "its name differs\n";
  if (a->enabled != b->enabled || a->locked != b->locked || a->syncLocked != b->syncLocked ||
      a->muted != b->muted || a->soloed != b->soloed || a->targeted != b->targeted ||
      a->showSceneColors != b->showSceneColors) {
    out << where << "its flags differ\n";
  }
  if (a->height != b->height) out << where << "its height differs\n";
  if (a->clips != b->clips && !SameRecords(*a->clips, *b->clips)) {
    out << where << "its clips are not the records they were\n";
  }
  if (a->clipIndex != b->clipIndex && *a->clipIndex != *b->clipIndex) {
    out << where << "its clip index differs\n";
  }
  if (a->transitions != b->transitions) out << where << "its transitions are another list\n";
}

inline void CompareSequences(const Sequence& a, const Sequence& b, std::ostringstream& out) {
  if (a.SharesDataWith(b)) return;
  const std::string where = "sequence " + std::to_string(a->id) + ": ";
  if (a->id != b->id) out << where << "its id is " << b->id << '\n';
  if (!(a->settings == b->settings)) out << where << "its settings differ\n";
  if (a->kind != b->kind) out << where << "its kind differs\n";
  if (!(a->activeTracks == b->activeTracks)) out << where << "its active tracks differ\n";
  if (a->transcriptLocale != b->transcriptLocale) out << where << "its locale differs\n";
  if (!(a->captions == b->captions)) out << where << "its captions differ\n";
  if (a->readingRules != b->readingRules) out << where << "its reading rules differ\n";
  if (a->markers != b->markers) out << where << "its markers are another list\n";
  if (a->transcriptGroups != b->transcriptGroups && *a->transcriptGroups != *b->transcriptGroups) {
    out << where << "its transcript groups differ\n";
  }
  if (a->playhead != b->playhead) out << where << "its playhead is at " << b->playhead << '\n';
  if (a->inPoint != b->inPoint || a->outPoint != b->outPoint) out << where << "in or out moved\n";
  if (a->workAreaIn != b->workAreaIn || a->workAreaOut != b->workAreaOut) {
    out << where << "its work area moved\n";
  }
  if (a->selection != b->selection) out << where << "its selection differs\n";
  const std::vector<const Track*> tracksA = a.Tracks();
  const std::vector<const Track*> tracksB = b.Tracks();
  if (tracksA.size() != tracksB.size() || a->videoTracks.size() != b->videoTracks.size() ||
      a->audioTracks.size() != b->audioTracks.size()) {
    out << where << "it holds other tracks\n";
    return;
  }
  for (std::size_t i = 0; i < tracksA.size(); ++i)
    CompareTracks(*tracksA[i], *tracksB[i], out);
}

}  // namespace document_detail

// Where `actual` differs from `expected`, one line a difference, or empty when it is the same
// document. The id counter is left out: undo and refusals keep the higher one, so that no id is
// issued twice. Records that the document shares (clips, media items, marker and transition
// lists, caption styles, graphic definitions) must be the very records; the others compare by
// value.
inline std::string DocumentDifference(const Project& expected, const Project& actual) {
  using document_detail::SameRecords;
  std::ostringstream out;
  const Project::Data& a = *expected;
  const Project::Data& b = *actual;
  if (a.name != b.name) out << "the project's name differs\n";
  if (a.filePath != b.filePath) out << "the project's path differs\n";
  if (!(a.diskFingerprint == b.diskFingerprint)) out << "the file fingerprint differs\n";
  if (a.activeSequenceId != b.activeSequenceId) {
    out << "the active sequence is " << b.activeSequenceId << ", not " << a.activeSequenceId
        << '\n';
  }
  if (a.modified != b.modified) out << "modified is " << b.modified << '\n';
  if (a.bins != b.bins && *a.bins != *b.bins) out << "the bins differ\n";
  if (a.media != b.media && !SameRecords(*a.media, *b.media)) {
    out << "the media items are not the records they were\n";
  }
  if (a.mediaIndexById != b.mediaIndexById && *a.mediaIndexById != *b.mediaIndexById) {
    out << "the media index by id differs\n";
  }
  if (a.mediaIndexByPath != b.mediaIndexByPath && *a.mediaIndexByPath != *b.mediaIndexByPath) {
    out << "the media index by path differs\n";
  }
  if (a.captionStyles != b.captionStyles) out << "the caption styles are another list\n";
  if (a.graphicDefinitions != b.graphicDefinitions) {
    out << "the graphic definitions are another list\n";
  }
  if (a.sequences->size() != b.sequences->size()) {
    out << "there are " << b.sequences->size() << " sequences, not " << a.sequences->size() << '\n';
  } else {
    for (std::size_t i = 0; i < a.sequences->size(); ++i)
      document_detail::CompareSequences((*a.sequences)[i], (*b.sequences)[i], out);
  }
  return out.str();
}

inline void ExpectSameDocument(const Project& expected, const Project& actual) {
  EXPECT_EQ(DocumentDifference(expected, actual), "");
}

}  // namespace rhv::project::testing
