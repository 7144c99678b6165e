#include "project/commands/attributes/group_clips.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "project/commands/testing/edit_check.h"
#include "project/commands/testing/timeline_fixtures.h"

namespace rhv::project::commands {
namespace {

using testing::Applies;
using testing::ChangesNothing;
using testing::CheckEdits;
using testing::EditCase;
using testing::Refuses;
using testing::TimelineProject;

// V1: the fixture's clip 0-100 and `b` 100-150. A1: `sound` 0-100, linked to the fixture's clip
// (link group 900). A2, locked: `locked` 0-50.
struct GroupProject : TimelineProject {
  std::uint64_t b = 0;
  std::uint64_t sound = 0;
  std::uint64_t locked = 0;

  GroupProject() {
    b = Place(videoTrackId, ClipKind::Video, 100, 50);
    sound = Place(audioTrackId, ClipKind::Audio, 0, 100);
    Modify(clipId, [](Clip& clip) { clip.linkGroupId = 900; });
    Modify(sound, [](Clip& clip) { clip.linkGroupId = 900; });
    project.AdoptId(900);
    const std::uint64_t a2 = AddTrack(TrackKind::Audio);
    locked = Place(a2, ClipKind::Audio, 0, 50);
    SetTrack(a2, [](Track::Data& t) { t.locked = true; });
  }

  // Whether the clips share one nonzero id of the kind, and whether it is new.
  std::pair<bool, bool> Shared(std::vector<std::uint64_t> ids, bool link) const {
    std::uint64_t first = 0;
    for (std::uint64_t id : ids) {
      const std::uint64_t value = link ? FindClip(id)->linkGroupId : FindClip(id)->groupId;
      if (value == 0 || (first != 0 && value != first)) return {false, false};
      first = value;
    }
    return {true, first > 900};
  }
  std::vector<std::uint64_t> Groups() const {
    return {FindClip(clipId)->groupId, FindClip(b)->groupId, FindClip(sound)->groupId};
  }
  std::vector<std::uint64_t> Links() const {
    return {FindClip(clipId)->linkGroupId, FindClip(b)->linkGroupId, FindClip(sound)->linkGroupId};
  }
};

using Ids = std::vector<std::uint64_t>;

const EditCase<GroupProject> kGroupClipsCases[] = {
    {"two clips take one new group id",
     [](auto& d) {
       return GroupClips(d.sequenceId, {d.clipId, d.b}, true);
     },
     Applies{[](const auto& d) {
               return d.Shared({d.clipId, d.b}, false);
             },
             std::pair{true, true}}},
    {"a group grouped again takes another new id",
     [](auto& d) {
       d.Modify(d.clipId, [](Clip& clip) { clip.groupId = 901; });
       d.Modify(d.b, [](Clip& clip) { clip.groupId = 901; });
       d.project.AdoptId(901);
       return GroupClips(d.sequenceId, {d.clipId, d.b}, true);
     },
     Applies{[](const auto& d) {
               return d.Shared({d.clipId, d.b}, false);
             },
             std::pair{true, true}}},
    {"ungrouping clips in no group",
     [](auto& d) {
       return GroupClips(d.sequenceId, {d.clipId, d.b}, false);
     },
     ChangesNothing{}},
    {"a clip on a locked track in the group",
     [](auto& d) {
       return GroupClips(d.sequenceId, {d.clipId, d.locked}, true);
     },
     Refuses{}},
    {"a group of one that is left does not survive",
     [](auto& d) {
       return GroupClips(d.sequenceId, {d.clipId, 9999}, true);
     },
     Applies{[](const auto& d) { return d.Groups(); }, Ids{0, 0, 0}}},
    {"the only members of a link group linked again",
     [](auto& d) {
       return LinkClips(d.sequenceId, {d.sound, d.clipId}, true);
     },
     ChangesNothing{}},
    {"a third clip joins a new link group with the pair",
     [](auto& d) {
       return LinkClips(d.sequenceId, {d.clipId, d.sound, d.b}, true);
     },
     Applies{[](const auto& d) {
               return d.Shared({d.clipId, d.sound, d.b}, true);
             },
             std::pair{true, true}}},
    {"a clip listed twice relinks",
     [](auto& d) {
       return LinkClips(d.sequenceId, {d.clipId, d.sound, d.sound}, true);
     },
     Applies{[](const auto& d) {
               return d.Shared({d.clipId, d.sound}, true);
             },
             std::pair{true, true}}},
    {"linking with a clip on a locked track",
     [](auto& d) {
       return LinkClips(d.sequenceId, {d.b, d.locked}, true);
     },
     Refuses{}},
    {"unlinking one clip of a pair clears both",
     [](auto& d) { return LinkClips(d.sequenceId, {d.clipId}, false); },
     Applies{[](const auto& d) { return d.Links(); }, Ids{0, 0, 0}}},
    {"unlinking a clip whose partner is on a locked track",
     [](auto& d) {
       d.Modify(d.locked, [](Clip& clip) { clip.linkGroupId = 900; });
       return LinkClips(d.sequenceId, {d.clipId}, false);
     },
     Refuses{}},
    {"unlinking clips that are not linked",
     [](auto& d) { return LinkClips(d.sequenceId, {d.b}, false); }, ChangesNothing{}},
};

TEST(GroupClipsTest, GroupsAndLinks) {
  CheckEdits(kGroupClipsCases);
}

TEST(GroupClipsTest, CommandsAndLabels) {
  EXPECT_EQ(GroupClips(1, {2}, true), nullptr);
  EXPECT_EQ(GroupClips(1, {}, false), nullptr);
  EXPECT_EQ(LinkClips(1, {2}, true), nullptr);
  EXPECT_EQ(LinkClips(1, {}, false), nullptr);
  EXPECT_EQ(GroupClips(1, {2, 3}, true)->Label(), u"Group");
  EXPECT_EQ(GroupClips(1, {2}, false)->Label(), u"Ungroup");
  EXPECT_EQ(LinkClips(1, {2, 3}, true)->Label(), u"Link");
  EXPECT_EQ(LinkClips(1, {2}, false)->Label(), u"Unlink");
}

}  // namespace
}  // namespace rhv::project::commands
