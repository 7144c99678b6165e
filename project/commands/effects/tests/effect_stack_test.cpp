#include "project/commands/effects/effect_stack.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "catalog/looks/builtin_looks.h"
#include "project/commands/testing/edit_check.h"
#include "project/commands/testing/timeline_fixtures.h"

namespace rhv::project::commands {
namespace {

using testing::Applies;
using testing::BareEffect;
using testing::ChangesNothing;
using testing::CheckEdits;
using testing::EditCase;
using testing::Refuses;
using testing::TimelineProject;

// (type, id) of each effect of a clip, in list order.
using EffectStackStack = std::vector<std::pair<std::int32_t, std::uint64_t>>;

// V1: the fixture's clip 0-100 with Step Rate 901, Look 902, an effect of type 1 903 and
// Aperture 904 (stages 0, 2, 2, 3); `late` 120-220 without effects; `full` 300-400 with three
// captions effects and a music visualization. A1: `sound` 0-100 without effects.
struct StackProject : TimelineProject {
  std::uint64_t late = 0;
  std::uint64_t full = 0;
  std::uint64_t sound = 0;
  // The first id a command draws.
  std::uint64_t fresh = 0;

  StackProject() {
    late = Place(videoTrackId, ClipKind::Video, 120, 100);
    full = Place(videoTrackId, ClipKind::Video, 300, 100);
    sound = Place(audioTrackId, ClipKind::Audio, 0, 100);
    Modify(clipId, [](Clip& clip) {
      clip.effects = {BareEffect(10, 901), BareEffect(18, 902), BareEffect(1, 903),
                      BareEffect(123, 904)};
    });
    Modify(full, [](Clip& clip) {
      clip.effects = {BareEffect(125, 911), BareEffect(125, 912), BareEffect(125, 913),
                      BareEffect(40, 914)};
    });
    project.AdoptId(914);
    Project copy = project;
    fresh = copy.NextId();
  }

  EffectStackStack Of(std::uint64_t id) const {
    EffectStackStack stack;
    for (const Effect& effect : FindClip(id)->effects)
      stack.emplace_back(static_cast<std::int32_t>(effect.type), effect.id);
    return stack;
  }
};

std::vector<std::uint64_t> Ids(std::initializer_list<std::uint64_t> ids) {
  return ids;
}

auto EffectStackStackOf(std::uint64_t StackProject::*clip) {
  return [clip](const auto& d) { return d.Of(d.*clip); };
}
const auto kMain = EffectStackStackOf(&StackProject::clipId);
const auto kLate = EffectStackStackOf(&StackProject::late);
const auto kSound = EffectStackStackOf(&StackProject::sound);

EffectType Type(std::int32_t value) {
  return static_cast<EffectType>(value);
}

const EditCase<StackProject> kEffectStackCases[] = {
    // Adding.
    {"an audio effect goes on the audio clips of the list only",
     [](auto& d) { return AddEffect(d.sequenceId, Ids({d.sound, d.clipId}), Type(42)); },
     Applies{[](const auto& d) { return std::pair{d.Of(d.sound), d.Of(d.clipId).size()}; },
             std::pair{EffectStackStack{{42, 915}}, std::size_t{4}}}},
    {"an audio effect on picture clips only",
     [](auto& d) { return AddEffect(d.sequenceId, Ids({d.clipId, d.late}), Type(42)); },
     Refuses{}},
    {"captions refuse the whole list when one clip is audio",
     [](auto& d) { return AddEffect(d.sequenceId, Ids({d.late, d.sound}), Type(125)); },
     Refuses{}},
    {"captions on picture clips, fresh ids in list order",
     [](auto& d) { return AddEffect(d.sequenceId, Ids({d.late, d.clipId}), Type(125)); },
     Applies{[](const auto& d) { return std::pair{d.Of(d.late), d.Of(d.clipId)}; },
             std::pair{EffectStackStack{{125, 915}},
                       EffectStackStack{{10, 901}, {18, 902}, {1, 903}, {125, 916}, {123, 904}}}}},
    {"captions on a clip that holds four", [](auto& d) {
       return AddEffect(d.sequenceId, Ids({d.full}), Type(125)); }, Refuses{}},
    {"a visualization on a clip that holds four", [](auto& d) {
       return AddEffect(d.sequenceId, Ids({d.late, d.full}), Type(40)); }, Refuses{}},
    {"a picture effect lands at the end of its stage",
     [](auto& d) { return AddEffect(d.sequenceId, Ids({d.clipId}), Type(0)); },
     Applies{kMain, EffectStackStack{{10, 901}, {18, 902}, {1, 903}, {0, 915}, {123, 904}}}},
    {"a clip on a locked track is passed over",
     [](auto& d) {
       d.SetTrack(d.audioTrackId, [](Track::Data& t) { t.locked = true; });
       return AddEffect(d.sequenceId, Ids({d.sound}), Type(42));
     },
     Refuses{}},
    // Duplicating.
    {"a duplicate lands right after its source",
     [](auto& d) { return DuplicateEffect(d.sequenceId, d.clipId, 902); },
     Applies{kMain, EffectStackStack{{10, 901}, {18, 902}, {18, 915}, {1, 903}, {123, 904}}}},
    {"a duplicate of captions on a clip that holds four",
     [](auto& d) { return DuplicateEffect(d.sequenceId, d.full, 912); }, Refuses{}},
    {"a duplicate of an effect the clip does not have",
     [](auto& d) { return DuplicateEffect(d.sequenceId, d.late, 902); }, Refuses{}},
    // Inserting copies.
    {"a copy goes before its anchor of the same stage",
     [](auto& d) {
       return InsertEffectCopy(u"Paste", d.sequenceId, BareEffect(0, 902), Ids({d.clipId}), 903, 0);
     },
     Applies{kMain, EffectStackStack{{10, 901}, {18, 902}, {0, 915}, {1, 903}, {123, 904}}}},
    {"a copy goes after its anchor of the same stage",
     [](auto& d) {
       return InsertEffectCopy(u"Paste", d.sequenceId, BareEffect(0, 7), Ids({d.clipId}), 0, 902);
     },
     Applies{kMain, EffectStackStack{{10, 901}, {18, 902}, {0, 915}, {1, 903}, {123, 904}}}},
    {"an anchor of another stage leaves the copy at the end of its stage",
     [](auto& d) {
       return InsertEffectCopy(u"Paste", d.sequenceId, BareEffect(0, 7), Ids({d.clipId}), 904, 0);
     },
     Applies{kMain, EffectStackStack{{10, 901}, {18, 902}, {1, 903}, {0, 915}, {123, 904}}}},
    {"an anchor the clip does not have leaves the copy at the end of its stage",
     [](auto& d) {
       return InsertEffectCopy(u"Paste", d.sequenceId, BareEffect(0, 7), Ids({d.clipId}), 0, 999);
     },
     Applies{kMain, EffectStackStack{{10, 901}, {18, 902}, {1, 903}, {0, 915}, {123, 904}}}},
    {"a pasted effect never keeps the id it was copied with",
     [](auto& d) { return PasteEffect(d.sequenceId, BareEffect(18, 902), Ids({d.late}), 0, 0); },
     Applies{kLate, EffectStackStack{{18, 915}}}},
    {"a pasted audio effect on a picture clip",
     [](auto& d) { return PasteEffect(d.sequenceId, BareEffect(42, 1), Ids({d.late}), 0, 0); },
     Refuses{}},
    {"a pasted captions effect on a clip that holds four",
     [](auto& d) { return PasteEffect(d.sequenceId, BareEffect(125, 1), Ids({d.full}), 0, 0); },
     Refuses{}},
    {"a built-in look puts its effect on the clip",
     [](auto& d) { return ApplyBuiltinLook(d.sequenceId, BuiltinLooks()[0], Ids({d.late})); },
     Applies{kLate, EffectStackStack{{static_cast<std::int32_t>(BuiltinLooks()[0].effectType), 915}}}},
    // Moving.
    {"a move within its stage",
     [](auto& d) { return MoveEffect(d.sequenceId, d.clipId, 903, 1); },
     Applies{kMain, EffectStackStack{{10, 901}, {1, 903}, {18, 902}, {123, 904}}}},
    {"a move to where it stands", [](auto& d) { return MoveEffect(d.sequenceId, d.clipId, 903, 2); },
     ChangesNothing{}},
    {"a move into another stage",
     [](auto& d) { return MoveEffect(d.sequenceId, d.clipId, 903, 0); }, Refuses{}},
    {"a move before the first place",
     [](auto& d) { return MoveEffect(d.sequenceId, d.clipId, 903, -1); }, Refuses{}},
    {"a move past the last place",
     [](auto& d) { return MoveEffect(d.sequenceId, d.clipId, 903, 4); }, Refuses{}},
    // Removing and switching.
    {"removing an effect", [](auto& d) { return RemoveEffect(d.sequenceId, d.clipId, 904); },
     Applies{kMain, EffectStackStack{{10, 901}, {18, 902}, {1, 903}}}},
    {"removing an effect the clip does not have",
     [](auto& d) { return RemoveEffect(d.sequenceId, d.late, 904); }, Refuses{}},
    {"switching an effect off",
     [](auto& d) { return SetEffectEnabled(d.sequenceId, d.clipId, 902, false); },
     Applies{[](const auto& d) { return d.FindClip(d.clipId)->effects[1].enabled; }, false}},
    {"switching on an effect that is on",
     [](auto& d) { return SetEffectEnabled(d.sequenceId, d.clipId, 902, true); },
     ChangesNothing{}},
    {"switching an effect on a locked track",
     [](auto& d) {
       d.SetTrack(d.videoTrackId, [](Track::Data& t) { t.locked = true; });
       return SetEffectEnabled(d.sequenceId, d.clipId, 902, false);
     },
     Refuses{}},
};

TEST(EffectStackTest, Edits) {
  CheckEdits(kEffectStackCases);
}

TEST(EffectStackTest, CommandsAndLabels) {
  EXPECT_EQ(AddEffect(1, {}, Type(0)), nullptr);
  EXPECT_EQ(AddEffect(1, {2}, Type(39)), nullptr) << "particles describe a generated clip";
  EXPECT_EQ(AddEffect(1, {2}, Type(46)), nullptr) << "a backdrop describes a generated clip";
  EXPECT_EQ(InsertEffectCopy(u"Paste", 1, BareEffect(0, 3), {2}, 4, 5), nullptr) << "two anchors";
  EXPECT_EQ(PasteEffect(1, BareEffect(50, 3), {2}, 0, 0), nullptr);
  EXPECT_EQ(DuplicateEffect(1, 0, 3), nullptr);
  EXPECT_EQ(DuplicateEffect(1, 2, 0), nullptr);
  EXPECT_EQ(AddEffect(1, {2}, Type(42))->Label(), u"Add Gain");
  EXPECT_EQ(PasteEffect(1, BareEffect(0, 3), {2}, 0, 0)->Label(), u"Paste Effect");
  EXPECT_EQ(ApplyBuiltinLook(1, BuiltinLooks()[0], {2})->Label(),
            u"Apply " + std::u16string(BuiltinLooks()[0].name));
  EXPECT_EQ(SetEffectEnabled(1, 2, 3, false)->Label(), u"Disable Effect");
  EXPECT_EQ(MoveEffect(1, 2, 3, 0)->Label(), u"Reorder Effect");
  EXPECT_EQ(RemoveEffect(1, 2, 3)->Label(), u"Delete Effect");
}

}  // namespace
}  // namespace rhv::project::commands
