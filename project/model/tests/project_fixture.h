#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "platform/text/text_conversion.h"
#include "project/model/project.h"
#include "project/testing/document_checks.h"
#include "project/testing/document_fixtures.h"

namespace rhv::project::testing {

// Everything a user could see of the document, as text, so that a snapshot can be compared with
// its earlier self after another handle was edited.
inline std::string Describe(const Project& project) {
  std::ostringstream out;
  const Project::Data& data = *project;
  out << crl::platform::NarrowText(data.name) << '|' << crl::platform::NarrowText(data.filePath)
      << '|' << crl::platform::NarrowText(data.diskFingerprint.path) << ','
      << data.diskFingerprint.size << ',' << data.diskFingerprint.hash << ','
      << data.diskFingerprint.valid << '|' << data.lastIssuedId << '|' << data.activeSequenceId
      << '|' << data.modified << '\n';
  for (const Bin& bin : project.bins()) {
    out << "bin " << bin.id << ' ' << crl::platform::NarrowText(bin.name) << ' ' << bin.parentId
        << " m";
    for (auto id : bin.mediaIds)
      out << ' ' << id;
    out << " s";
    for (auto id : bin.sequenceIds)
      out << ' ' << id;
    out << " c";
    for (auto id : bin.childBinIds)
      out << ' ' << id;
    out << " i";
    for (auto id : bin.iconOrder)
      out << ' ' << id;
    out << " manual " << bin.manualIconOrder << " f";
    for (const FreeformItem& item : bin.freeformItems) {
      out << ' ' << item.itemId << '@' << item.x << ',' << item.y << '/'
          << static_cast<int>(item.size);
    }
    for (const FreeformLayout& layout : bin.freeformLayouts) {
      out << " layout " << crl::platform::NarrowText(layout.name) << ':' << layout.items.size();
    }
    out << " active " << crl::platform::NarrowText(bin.activeFreeformLayout) << '\n';
  }
  for (const auto& item : project.media()) {
    out << "media " << item->id << ' ' << crl::platform::NarrowText(item->name) << ' '
        << crl::platform::NarrowText(item->path) << ' ' << item->offline << '\n';
  }
  for (const auto& [id, position] : *data.mediaIndexById)
    out << "ix " << id << ' ' << position;
  out << '\n';
  for (const Sequence& sequence : project.sequences()) {
    out << "seq " << sequence->id << ' ' << crl::platform::NarrowText(sequence->settings.name)
        << ' ' << sequence->settings.width << ' ' << sequence->activeTracks.video << '\n';
    for (const Track* track : sequence.Tracks()) {
      out << " track " << (*track)->id << ' ' << (*track)->locked << ' ' << (*track)->targeted;
      for (const ClipHandle& clip : *(*track)->clips) {
        out << " clip " << clip->id << ':' << clip->sourceId << ':' << clip->timelineStart;
      }
      for (const Transition& transition : *(*track)->transitions) {
        out << " tr " << transition.id << ':' << transition.soundId << ':'
            << transition.soundMediaId;
      }
      out << '\n';
    }
  }
  for (const CaptionStyle& style : project.captionStyles()) {
    out << "style " << style.id << ' ' << style.builtIn << ' '
        << crl::platform::NarrowText(style.name) << '\n';
  }
  for (const GraphicDefinition& definition : project.graphicDefinitions()) {
    out << "graphic " << definition.id << ' ' << definition.presetId << '\n';
  }
  return out.str();
}

// The rules of the bin tree and the media index alone, for documents whose other records are
// deliberately incomplete.
inline void ExpectBinTreeConsistent(const Project& project) {
  const std::vector<Bin>& bins = project.bins();
  ASSERT_FALSE(bins.empty());
  EXPECT_EQ(bins.front().parentId, 0u);
  std::unordered_set<std::uint64_t> ids;
  auto fresh = [&](std::uint64_t id) {
    EXPECT_NE(id, 0u);
    EXPECT_LE(id, project->lastIssuedId);
    EXPECT_TRUE(ids.insert(id).second) << "id " << id << " used twice";
  };
  for (const Bin& bin : bins)
    fresh(bin.id);
  for (const Sequence& sequence : project.sequences())
    fresh(sequence->id);
  const auto& media = project.media();
  EXPECT_EQ(project->mediaIndexById->size(), media.size());
  for (std::uint64_t i = 0; i < media.size(); ++i) {
    fresh(media[i]->id);
    EXPECT_EQ(project->mediaIndexById->at(media[i]->id), i);
  }
  std::unordered_map<std::uint64_t, int> filings;
  for (const Bin& bin : bins) {
    for (auto id : bin.mediaIds)
      ++filings[id];
    for (auto id : bin.sequenceIds)
      ++filings[id];
    for (auto id : bin.childBinIds) {
      ++filings[id];
      ASSERT_NE(project.FindBin(id), nullptr);
      EXPECT_EQ(project.FindBin(id)->parentId, bin.id);
    }
    if (!bin.manualIconOrder) {
      EXPECT_EQ(bin.iconOrder, bin.DefaultIconOrder());
    }
    if (!bin.freeformItems.empty()) {
      EXPECT_EQ(bin.freeformItems.size(), bin.ItemCount());
    }
  }
  for (const auto& item : media)
    EXPECT_EQ(filings[item->id], 1) << "media " << item->id;
  for (const Sequence& sequence : project.sequences())
    EXPECT_EQ(filings[sequence->id], 1);
  for (std::size_t i = 1; i < bins.size(); ++i)
    EXPECT_EQ(filings[bins[i].id], 1);
  const std::uint64_t active = project->activeSequenceId;
  EXPECT_TRUE(active == 0 || project.FindSequence(active) != nullptr);
}

}  // namespace rhv::project::testing
