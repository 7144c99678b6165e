#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/colors/color.h"

namespace rhv::project {

// Every enumeration below is stored as a plain 32-bit number. A number outside its table is
// kept as it is and behaves as the table's fallback row wherever it is shown or evaluated.

// What one step of an animation covers. Fallback: Character.
enum class TitleUnit : int32_t {
  Character = 0,
  Word = 1,
  Line = 2,
};

// The named animation of a title. Fallback: Still.
enum class TitleAnimationType : int32_t {
  Still = 0,
  TypeOn = 1,
  RevealByUnit = 2,
  Pop = 3,
  Bounce = 4,
  SlideUp = 5,
  Marquee = 6,
  WordPop = 7,
  WordWave = 8,
  WordTumble = 9,
  SkewSlide = 10,
  ShearSnap = 11,
  JellyMorph = 12,
  CuteHop = 13,
  Heartbeat = 14,
  RainbowMorph = 15,
  CandyPop = 16,
  ConfettiToss = 17,
  NeonPulse = 18,
};

// Fallback: Linear.
enum class TitleEase : int32_t {
  Linear = 0,
  OutCubic = 1,
  OutBack = 2,
  InOutCubic = 3,
};

// Fallback: Entrance.
enum class TitlePreState : int32_t {
  Entrance = 0,
  Neutral = 1,
};

// Fallback: Forward.
enum class TitleUnitOrder : int32_t {
  Forward = 0,
  Reverse = 1,
  CenterOut = 2,
  EdgesIn = 3,
  Shuffled = 4,
};

// Fallback: Stagger.
enum class TitleTiming : int32_t {
  Stagger = 0,
  Marks = 1,
};

// Fallback: Once.
enum class TitleSegmentShape : int32_t {
  Once = 0,
  Cycle = 1,
};

// The screen edge a marquee travels toward. Fallback: Left.
enum class MarqueeDirection : int32_t {
  Left = 0,
  Right = 1,
  Up = 2,
  Down = 3,
};

// How marquee travel advances. Fallback: Pixel.
enum class MarqueeCadence : int32_t {
  Pixel = 0,
  Character = 1,
  Word = 2,
  Sentence = 3,
};

// Placement across the marquee's travel lane. Fallback: Center.
enum class MarqueeAlignment : int32_t {
  Start = 0,
  Center = 1,
  End = 2,
};

// A half-open range [begin, end) of UTF-16 code-unit offsets into a title's text.
struct TitleTextUnit {
  uint64_t begin = 0;
  uint64_t end = 0;

  friend bool operator==(const TitleTextUnit&, const TitleTextUnit&) = default;
};

// How one unit of a title is drawn away from its still place. Offsets are fractions of the
// frame height; angles are degrees about the unit's own centre; colorMix says how much of
// color is mixed over the title's fill. Neutral is the default value.
struct TitleUnitTransform {
  double offsetX = 0;
  double offsetY = 0;
  double scaleX = 1;
  double scaleY = 1;
  double rotation = 0;
  double skewX = 0;
  double skewY = 0;
  double opacity = 1;
  double colorMix = 0;
  crl::Color color{1, 1, 1, 1};

  friend bool operator==(const TitleUnitTransform&, const TitleUnitTransform&) = default;
};

// A per-unit motion: the entrance state of one unit (the transform it is made of) and how the
// units take their turns. Each unit eases from that state to the neutral (still) title over its
// turn.
struct TitleMotion : TitleUnitTransform {
  // Only read in a program segment, where a named per-unit animation replaces the channels.
  TitleAnimationType preset = TitleAnimationType::Still;
  TitleEase ease = TitleEase::Linear;
  TitlePreState preState = TitlePreState::Entrance;
  TitleUnitOrder order = TitleUnitOrder::Forward;
  uint32_t seed = 0;
  double overlap = 0.55;
  int64_t syncOffset = 0;
  int64_t unitDuration = 0;

  friend bool operator==(const TitleMotion&, const TitleMotion&) = default;
};

struct TitleMarquee {
  MarqueeDirection direction = MarqueeDirection::Left;
  MarqueeCadence cadence = MarqueeCadence::Pixel;
  MarqueeAlignment alignment = MarqueeAlignment::Center;
  // Frame widths (or heights) crossed per second: 0.2 is one pass in five seconds.
  double speed = 0.2;
  double pauseSeconds = 0;
  // The title turns; its direction of travel stays screen-relative.
  double rotation = 0;

  friend bool operator==(const TitleMarquee&, const TitleMarquee&) = default;
};

// A static look that a program group gives its spans.
struct TitleTreatment {
  bool colorEnabled = false;
  crl::Color color{1, 1, 1, 1};
  double opacity = 1;
  double scale = 1;

  friend bool operator==(const TitleTreatment&, const TitleTreatment&) = default;
};

// One timed motion of a program group, played over the window [begin, end) of the clip.
struct TitleSegment {
  int64_t begin = 0;
  int64_t end = 0;
  TitleTiming timing = TitleTiming::Stagger;
  std::vector<int64_t> marks;
  TitleSegmentShape shape = TitleSegmentShape::Once;
  // Turns a unit plays; 0 or less: as many as fit in the window.
  int32_t repeat = 1;
  // Length of one turn; 0 or less: the unit's own turn length.
  int64_t period = 0;
  TitleMotion motion;

  friend bool operator==(const TitleSegment&, const TitleSegment&) = default;
};

// One group of a unit program. Its stretches of text are the explicit spans when there are
// any, else the words equal to match when match is not empty, else every unit of unit.
struct TitleUnitGroup {
  std::vector<TitleTextUnit> spans;
  TitleUnit unit = TitleUnit::Character;
  std::u16string match;
  TitleTreatment treatment;
  std::vector<TitleSegment> segments;

  friend bool operator==(const TitleUnitGroup&, const TitleUnitGroup&) = default;
};

using TitleUnitProgram = std::vector<TitleUnitGroup>;

// The animation of a title, a caption look or an animation parameter. Times are clip-local
// ticks. Copying copies the unit program too, so two titles never share one.
struct TitleAnimation {
  bool enabled = false;
  TitleAnimationType preset = TitleAnimationType::Still;
  TitleUnit unit = TitleUnit::Character;
  // Counted from begin; 0 or less: until the end of the clip. Ignored when end > begin.
  int64_t entranceDuration = 0;
  int64_t begin = 0;
  int64_t end = 0;
  TitleTiming timing = TitleTiming::Stagger;
  std::vector<int64_t> marks;
  // Its preset is not read: the animation's own preset takes its place.
  TitleMotion motion;
  TitleMarquee marquee;
  std::unique_ptr<TitleUnitProgram> program;

  TitleAnimation() = default;
  TitleAnimation(const TitleAnimation& other);
  TitleAnimation& operator=(const TitleAnimation& other);
  TitleAnimation(TitleAnimation&&) noexcept = default;
  TitleAnimation& operator=(TitleAnimation&&) noexcept = default;
  ~TitleAnimation() = default;

  // Enabled, with a per-unit preset or Still with an active motion.
  bool MovesUnits() const;
  // Enabled, with a program that holds an active group; the program then replaces the
  // animation's own per-unit motion when the title is drawn.
  bool HasActiveProgram() const;

  // Compares every field; programs by content, an absent one equal only to an absent one.
  friend bool operator==(const TitleAnimation& a, const TitleAnimation& b);
};

// RevealByUnit and WordPop to NeonPulse.
bool TitleAnimationIsPerUnit(TitleAnimationType preset);
// Pop, Bounce, SlideUp and Marquee.
bool TitleAnimationIsBoxAnimation(TitleAnimationType preset);
bool TitleAnimationIsMarquee(TitleAnimationType preset);
bool TitleAnimationIsTypeOn(TitleAnimationType preset);

// A channel away from neutral (exact comparison, so a NaN counts as moved).
bool TitleMotionIsActive(const TitleMotion& motion);
// No tint, and opacity and scale exactly 1.
bool TitleTreatmentIsNeutral(const TitleTreatment& treatment);
// A treatment that is not neutral, or at least one segment.
bool TitleUnitGroupIsActive(const TitleUnitGroup& group);
// At least one active group.
bool TitleProgramHasEffect(const TitleUnitProgram& groups);

// Called before an edit gives the animation newPreset: leaving Marquee drops the marquee's
// timing (begin, end and entranceDuration become 0) so that it does not carry over.
void ClearMarqueeTiming(TitleAnimationType newPreset, TitleAnimation& animation);

}  // namespace rhv::project
