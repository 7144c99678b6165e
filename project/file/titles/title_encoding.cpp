#include "project/file/titles/title_encoding.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "platform/time/saturating_ticks.h"
#include "project/file/name_tables.h"
#include "project/file/project_ids.h"
#include "project/file/values/curve_encoding.h"
#include "project/file/values/read_failure.h"

namespace rhv::project {
namespace {

using crl::platform::Json;
using crl::platform::JsonKind;

// The most marks an animation or a segment holds.
constexpr std::size_t kMaxTitleMarks = 4096;

constexpr std::array<std::string_view, 19> kPresetNames{
    "none",         "typewriter", "fadeUnits",    "pop",      "bounce",
    "slideUp",      "marquee",    "wordPop",      "wordWave", "wordTumble",
    "skewSlide",    "shearSnap",  "jellyMorph",   "cuteHop",  "heartbeatWords",
    "rainbowMorph", "candyPop",   "confettiToss", "neonPulse"};
// Retired preset names of older documents: these read as Type On...
constexpr std::array<std::string_view, 20> kLegacyTypeOnNames{
    "inkScribbleIn",       "speechBubbleFight", "ashReveal",       "sparkWelded",
    "arcadeInsertCoin",    "comboCounter",      "powerUpType",     "pixelSpawn",
    "corruptDecode",       "copperBarType",     "fractalAlphabet", "laserEtch",
    "alienEggHatch",       "teethType",         "slimeAlphabet",   "photocopierJam",
    "cardboardPuppetType", "confettiGrammar",   "waveformLetters", "argumentativeSubtitle"};
// ...and these as Pop.
constexpr std::array<std::string_view, 26> kLegacyPopNames{
    "toonBonk",          "rubberWord",           "comicShout",          "meltingCaption",
    "flamingHeadline",   "fireExtinguisherExit", "bossTitle",           "criticalHit",
    "lowHealthSubtitle", "voxelAvalanche",       "glitchPossession",    "rasterRibbon",
    "plasmaFill",        "infiniteZoomTitle",    "kaleidoscopeKaraoke", "metaballLetters",
    "chromeScroller",    "perspectiveGridCrawl", "eyeballText",         "googlyCaption",
    "panicStamp",        "claySquish",           "drumSoloTypography",  "runawayCredits",
    "stageFright",       "tooMuchEntrance"};
constexpr std::array<std::string_view, 3> kUnitNames{"character", "word", "line"};
constexpr std::array<std::string_view, 4> kAlignNames{"left", "center", "right", "justify"};
constexpr std::array<std::string_view, 3> kVerticalAlignNames{"top", "middle", "bottom"};
constexpr std::array<std::string_view, 3> kPlateFitNames{"box", "text", "lines"};
constexpr std::array<std::string_view, 4> kEaseNames{"linear", "outCubic", "outBack", "inOutCubic"};
constexpr std::array<std::string_view, 2> kPreStateNames{"entrance", "neutral"};
constexpr std::array<std::string_view, 5> kOrderNames{"forward", "reverse", "centerOut", "edgesIn",
                                                      "shuffled"};
constexpr std::array<std::string_view, 4> kDirectionNames{"left", "right", "up", "down"};
constexpr std::array<std::string_view, 4> kCadenceNames{"pixel", "character", "word", "sentence"};
constexpr std::array<std::string_view, 3> kAlignmentNames{"start", "center", "end"};

Json TickArray(const std::vector<std::int64_t>& ticks) {
  Json array = Json::MakeArray();
  for (const std::int64_t tick : ticks)
    array.Append(tick);
  return array;
}

// Marks of an animation or segment, read only when the member is an array.
bool ReadMarks(const Json& value, std::vector<std::int64_t>* out, const char* tooMany,
               std::string* message) {
  if (value.Kind() != JsonKind::kArray) return true;
  if (value.Size() > kMaxTitleMarks) return FailWith(message, tooMany);
  std::vector<std::int64_t> marks;
  marks.reserve(value.Size());
  for (const Json& item : value.ArrayItems()) {
    std::int64_t mark = 0;
    if (!ReadTitleAnimationTime(item, "mark", &mark, message, 0)) return false;
    marks.push_back(mark);
  }
  *out = std::move(marks);
  return true;
}

using crl::ticks::SaturatingAdd;

bool IsDefaultMarquee(const TitleMarquee& marquee) {
  return marquee == TitleMarquee();
}

void ReadColorOr(const Json& object, const char* key, crl::Color* out, crl::Color fallback) {
  if (!object.Contains(key)) return;
  if (!ReadColor(object.Member(key), out)) *out = fallback;
}

}  // namespace

std::string_view TitleAnimationTypeName(TitleAnimationType preset) {
  return NameOfValue(kPresetNames, preset, 0);
}

std::string_view TitleUnitName(TitleUnit unit) {
  return NameOfValue(kUnitNames, unit, 0);
}

std::string_view TextAlignName(TextAlign align) {
  return NameOfValue(kAlignNames, align, 1);
}

std::string_view TextVerticalAlignName(VerticalAlign align) {
  return NameOfValue(kVerticalAlignNames, align, 1);
}

std::string_view PlateFitName(BackgroundFit fit) {
  return NameOfValue(kPlateFitNames, fit, 0);
}

bool ParseTitleAnimationType(std::string_view text, TitleAnimationType* out) {
  int index = NameIndex(kPresetNames, text);
  if (index < 0 && NameIndex(kLegacyTypeOnNames, text) >= 0) index = 1;
  if (index < 0 && NameIndex(kLegacyPopNames, text) >= 0) index = 3;
  if (index < 0 || out == nullptr) return false;
  *out = static_cast<TitleAnimationType>(index);
  return true;
}

bool ParseTextAlign(std::string_view text, TextAlign* out) {
  return ParseName(text, kAlignNames, out);
}

bool ParseTextVerticalAlign(std::string_view text, VerticalAlign* out) {
  return ParseName(text, kVerticalAlignNames, out);
}

// --- Unit motion and marquee ------------------------------------------------------------------

Json WriteTitleUnitMotion(const TitleMotion& motion) {
  Json object = Json::MakeObject();
  object.Set("ease", std::string(NameOfValue(kEaseNames, motion.ease, 0)));
  object.Set("preState", std::string(NameOfValue(kPreStateNames, motion.preState, 0)));
  object.Set("order", std::string(NameOfValue(kOrderNames, motion.order, 0)));
  object.Set("seed", static_cast<std::int64_t>(motion.seed));
  object.Set("overlap", motion.overlap);
  object.Set("syncOffset", motion.syncOffset);
  object.Set("unitDuration", motion.unitDuration);
  object.Set("offsetX", motion.offsetX);
  object.Set("offsetY", motion.offsetY);
  object.Set("scaleX", motion.scaleX);
  object.Set("scaleY", motion.scaleY);
  object.Set("rotation", motion.rotation);
  object.Set("skewX", motion.skewX);
  object.Set("skewY", motion.skewY);
  object.Set("opacity", motion.opacity);
  object.Set("colorMix", motion.colorMix);
  object.Set("color", WriteColor(motion.color));
  return object;
}

bool ReadTitleUnitMotion(const Json& value, TitleMotion* out, std::string* message) {
  if (out == nullptr) return FailWith(message, "A title unit motion has no destination.");
  if (value.Kind() != JsonKind::kObject)
    return FailWith(message, "Expected a title unit motion object.");
  TitleMotion motion;
  motion.ease = NamedValueOr(value.Member("ease"), kEaseNames, TitleEase::Linear);
  motion.preState = NamedValueOr(value.Member("preState"), kPreStateNames, TitlePreState::Entrance);
  motion.order = NamedValueOr(value.Member("order"), kOrderNames, TitleUnitOrder::Forward);
  // The model keeps 32 bits of the seed; a shuffle only needs that many.
  motion.seed = static_cast<std::uint32_t>(value.Member("seed").IntOr(0));
  motion.overlap = value.Member("overlap").DoubleOr(0.55);
  if (!ReadTitleAnimationTime(value.Member("syncOffset"), "sync offset", &motion.syncOffset,
                              message, 0) ||
      !ReadTitleAnimationTime(value.Member("unitDuration"), "unit duration", &motion.unitDuration,
                              message, 0))
    return false;
  motion.offsetX = value.Member("offsetX").DoubleOr(0.0);
  motion.offsetY = value.Member("offsetY").DoubleOr(0.0);
  motion.scaleX = value.Member("scaleX").DoubleOr(1.0);
  motion.scaleY = value.Member("scaleY").DoubleOr(1.0);
  motion.rotation = value.Member("rotation").DoubleOr(0.0);
  motion.skewX = value.Member("skewX").DoubleOr(0.0);
  motion.skewY = value.Member("skewY").DoubleOr(0.0);
  motion.opacity = value.Member("opacity").DoubleOr(1.0);
  motion.colorMix = value.Member("colorMix").DoubleOr(0.0);
  ReadColorOr(value, "color", &motion.color, crl::Color{1, 1, 1, 1});
  *out = std::move(motion);
  return true;
}

Json WriteTitleMarquee(const TitleMarquee& marquee) {
  Json object = Json::MakeObject();
  object.Set("direction", std::string(NameOfValue(kDirectionNames, marquee.direction, 0)));
  object.Set("cadence", std::string(NameOfValue(kCadenceNames, marquee.cadence, 0)));
  object.Set("alignment", std::string(NameOfValue(kAlignmentNames, marquee.alignment, 1)));
  object.Set("speed", marquee.speed);
  object.Set("pauseSeconds", marquee.pauseSeconds);
  object.Set("rotation", marquee.rotation);
  return object;
}

bool ReadTitleMarquee(const Json& value, TitleMarquee* out, std::string* message) {
  if (out == nullptr) return FailWith(message, "A title marquee has no destination.");
  if (value.Kind() != JsonKind::kObject)
    return FailWith(message, "Expected a title marquee object.");
  TitleMarquee marquee;
  marquee.direction =
      NamedValueOr(value.Member("direction"), kDirectionNames, MarqueeDirection::Left);
  marquee.cadence = NamedValueOr(value.Member("cadence"), kCadenceNames, MarqueeCadence::Pixel);
  marquee.alignment =
      NamedValueOr(value.Member("alignment"), kAlignmentNames, MarqueeAlignment::Center);
  marquee.speed = std::clamp(value.Member("speed").DoubleOr(0.2), 0.01, 4.0);
  marquee.pauseSeconds = std::clamp(value.Member("pauseSeconds").DoubleOr(0.0), 0.0, 60.0);
  marquee.rotation = std::clamp(value.Member("rotation").DoubleOr(0.0), -180.0, 180.0);
  *out = marquee;
  return true;
}

// --- Unit program -----------------------------------------------------------------------------

Json WriteTitleUnitTreatment(const TitleTreatment& treatment) {
  Json object = Json::MakeObject();
  const crl::Color white{1, 1, 1, 1};
  if (treatment.colorEnabled) object.Set("colorEnabled", true);
  if (treatment.colorEnabled || treatment.color != white)
    object.Set("color", WriteColor(treatment.color));
  if (treatment.opacity != 1.0) object.Set("opacity", treatment.opacity);
  if (treatment.scale != 1.0) object.Set("scale", treatment.scale);
  return object;
}

Json WriteTitleUnitSegment(const TitleSegment& segment) {
  Json object = Json::MakeObject();
  object.Set("begin", segment.begin);
  object.Set("end", segment.end);
  if (segment.timing == TitleTiming::Marks) object.Set("timing", "marks");
  if (!segment.marks.empty()) object.Set("marks", TickArray(segment.marks));
  if (segment.shape != TitleSegmentShape::Once)
    object.Set("shape", segment.shape == TitleSegmentShape::Cycle ? "cycle" : "once");
  if (segment.repeat != 1) object.Set("repeat", static_cast<std::int64_t>(segment.repeat));
  if (segment.period != 0) object.Set("period", segment.period);
  object.Set("motion", WriteTitleUnitMotion(segment.motion));
  if (segment.motion.preset != TitleAnimationType::Still)
    object.Set("preset", std::string(TitleAnimationTypeName(segment.motion.preset)));
  return object;
}

bool ReadTitleUnitSegment(const Json& value, TitleSegment* out, std::string* message) {
  if (out == nullptr) return FailWith(message, "A title unit segment has no destination.");
  if (value.Kind() != JsonKind::kObject)
    return FailWith(message, "Expected a title unit segment object.");
  TitleSegment segment;
  if (!ReadTitleAnimationTime(value.Member("begin"), "segment begin", &segment.begin, message, 0) ||
      !ReadTitleAnimationTime(value.Member("end"), "segment end", &segment.end, message, 0) ||
      !ReadTitleAnimationTime(value.Member("period"), "segment period", &segment.period, message,
                              0))
    return false;
  segment.timing = value.Member("timing").StringOr(std::string()) == "marks" ? TitleTiming::Marks
                                                                             : TitleTiming::Stagger;
  if (!ReadMarks(value.Member("marks"), &segment.marks,
                 "A title animation segment carries more marks than a project can hold.", message))
    return false;
  segment.shape = value.Member("shape").StringOr(std::string()) == "cycle"
                      ? TitleSegmentShape::Cycle
                      : TitleSegmentShape::Once;
  const std::int64_t repeat = value.Member("repeat").IntOr(1);
  if (repeat < 0 || repeat > std::numeric_limits<std::int32_t>::max()) {
    return FailWith(message,
                    "A title animation segment repeats a number of times a project cannot hold.");
  }
  segment.repeat = static_cast<std::int32_t>(repeat);
  if (value.Contains("motion") &&
      !ReadTitleUnitMotion(value.Member("motion"), &segment.motion, message))
    return false;
  if (value.Contains("preset")) {
    ParseTitleAnimationType(value.Member("preset").StringOr("none"), &segment.motion.preset);
  }
  *out = std::move(segment);
  return true;
}

Json WriteTitleUnitGroup(const TitleUnitGroup& group) {
  Json object = Json::MakeObject();
  if (!group.spans.empty()) {
    Json spans = Json::MakeArray();
    for (const TitleTextUnit& span : group.spans) {
      Json item = Json::MakeObject();
      item.Set("begin", static_cast<std::int64_t>(span.begin));
      item.Set("end", static_cast<std::int64_t>(span.end));
      spans.Append(std::move(item));
    }
    object.Set("spans", std::move(spans));
  }
  if (!group.match.empty()) object.Set("match", Json(group.match));
  object.Set("unit", std::string(TitleUnitName(group.unit)));
  if (!TitleTreatmentIsNeutral(group.treatment) || group.treatment.color != crl::Color{1, 1, 1, 1})
    object.Set("treatment", WriteTitleUnitTreatment(group.treatment));
  if (!group.segments.empty()) {
    Json segments = Json::MakeArray();
    for (const TitleSegment& segment : group.segments) {
      segments.Append(WriteTitleUnitSegment(segment));
    }
    object.Set("segments", std::move(segments));
  }
  return object;
}

bool ReadTitleUnitGroup(const Json& value, TitleUnitGroup* out, std::string* message) {
  if (out == nullptr) return FailWith(message, "A title unit group has no destination.");
  if (value.Kind() != JsonKind::kObject)
    return FailWith(message, "Expected a title unit group object.");
  TitleUnitGroup group;
  const Json& spans = value.Member("spans");
  if (spans.Kind() == JsonKind::kArray) {
    group.spans.reserve(spans.Size());
    for (const Json& item : spans.ArrayItems()) {
      if (item.Kind() != JsonKind::kObject)
        return FailWith(message, "A title unit group has an invalid range.");
      const std::int64_t begin = item.Member("begin").IntOr(0);
      const std::int64_t end = item.Member("end").IntOr(0);
      if (begin < 0 || end < 0)
        return FailWith(message, "A title unit group has a negative range.");
      group.spans.push_back(
          TitleTextUnit{static_cast<std::uint64_t>(begin), static_cast<std::uint64_t>(end)});
    }
  }
  group.match = value.Member("match").WideStringOr(std::u16string());
  group.unit = NamedValueOr(value.Member("unit"), kUnitNames, TitleUnit::Character);
  if (value.Contains("treatment")) {
    const Json& treatment = value.Member("treatment");
    if (treatment.Kind() != JsonKind::kObject)
      return FailWith(message, "Expected a title unit treatment object.");
    group.treatment.colorEnabled = treatment.Member("colorEnabled").BoolOr(false);
    ReadColorOr(treatment, "color", &group.treatment.color, crl::Color{1, 1, 1, 1});
    group.treatment.opacity = treatment.Member("opacity").DoubleOr(1.0);
    group.treatment.scale = treatment.Member("scale").DoubleOr(1.0);
  }
  const Json& segments = value.Member("segments");
  if (segments.Kind() == JsonKind::kArray) {
    group.segments.reserve(segments.Size());
    for (const Json& item : segments.ArrayItems()) {
      TitleSegment segment;
      if (!ReadTitleUnitSegment(item, &segment, message)) return false;
      group.segments.push_back(std::move(segment));
    }
  }
  *out = std::move(group);
  return true;
}

Json WriteTitleUnitProgram(const TitleUnitProgram& program) {
  Json groups = Json::MakeArray();
  for (const TitleUnitGroup& group : program)
    groups.Append(WriteTitleUnitGroup(group));
  Json object = Json::MakeObject();
  object.Set("groups", std::move(groups));
  return object;
}

bool ReadTitleUnitProgram(const Json& value, TitleUnitProgram* out, std::string* message) {
  if (out == nullptr) return FailWith(message, "A title unit program has no destination.");
  if (value.Kind() != JsonKind::kObject)
    return FailWith(message, "Expected a title unit program object.");
  const Json& groups = value.Member("groups");
  if (groups.Kind() != JsonKind::kArray)
    return FailWith(message, "A title unit program has no group list.");
  TitleUnitProgram program;
  program.reserve(groups.Size());
  for (const Json& item : groups.ArrayItems()) {
    TitleUnitGroup group;
    if (!ReadTitleUnitGroup(item, &group, message)) return false;
    program.push_back(std::move(group));
  }
  if (!program.empty()) *out = std::move(program);
  return true;
}

// --- Animation and title text -----------------------------------------------------------------

Json WriteTitleAnimation(const TitleAnimation& animation) {
  Json object = Json::MakeObject();
  object.Set("enabled", animation.enabled);
  object.Set("preset", std::string(TitleAnimationTypeName(animation.preset)));
  object.Set("unit", std::string(TitleUnitName(animation.unit)));
  object.Set("begin", animation.begin);
  // A span without an explicit end is stored as the end it gives.
  std::int64_t end = 0;
  if (animation.end > animation.begin) {
    end = animation.end;
  } else if (animation.entranceDuration >= 1) {
    end = SaturatingAdd(animation.begin, animation.entranceDuration);
  }
  object.Set("end", end);
  if (animation.timing != TitleTiming::Stagger) object.Set("timing", "marks");
  if (!animation.marks.empty()) object.Set("marks", TickArray(animation.marks));
  if (!(animation.motion == TitleMotion()))
    object.Set("motion", WriteTitleUnitMotion(animation.motion));
  if (!IsDefaultMarquee(animation.marquee))
    object.Set("marquee", WriteTitleMarquee(animation.marquee));
  if (animation.program != nullptr && !animation.program->empty())
    object.Set("program", WriteTitleUnitProgram(*animation.program));
  return object;
}

bool ReadTitleAnimation(const Json& value, TitleAnimation* out, std::string* message) {
  if (out == nullptr || value.Kind() != JsonKind::kObject)
    return FailWith(message, "Expected a title animation object.");
  TitleAnimation animation;
  animation.enabled = value.Member("enabled").BoolOr(false);
  if (!ParseTitleAnimationType(value.Member("preset").StringOr("none"), &animation.preset))
    animation.preset = TitleAnimationType::Still;
  animation.unit = NamedValueOr(value.Member("unit"), kUnitNames, TitleUnit::Character);
  if (!ReadTitleAnimationTime(value.Member("entranceDuration"), "entrance duration",
                              &animation.entranceDuration, message, 0) ||
      !ReadTitleAnimationTime(value.Member("begin"), "begin", &animation.begin, message, 0) ||
      !ReadTitleAnimationTime(value.Member("end"), "end", &animation.end, message, 0))
    return false;
  if (animation.entranceDuration < 0)
    return FailWith(message, "A title animation has a negative entrance duration.");
  // Both times lie within 100 days of 0, so neither sum nor difference can overflow.
  if (animation.end > animation.begin) {
    animation.entranceDuration = animation.end - animation.begin;
  } else if (animation.entranceDuration > 0) {
    animation.end = animation.begin + animation.entranceDuration;
  }
  animation.timing = value.Member("timing").StringOr(std::string()) == "marks"
                         ? TitleTiming::Marks
                         : TitleTiming::Stagger;
  if (!ReadMarks(value.Member("marks"), &animation.marks,
                 "A title animation carries more marks than a project can hold.", message))
    return false;
  if (value.Contains("motion") &&
      !ReadTitleUnitMotion(value.Member("motion"), &animation.motion, message))
    return false;
  if (value.Contains("marquee") &&
      !ReadTitleMarquee(value.Member("marquee"), &animation.marquee, message))
    return false;
  if (value.Contains("program")) {
    TitleUnitProgram program;
    if (!ReadTitleUnitProgram(value.Member("program"), &program, message)) return false;
    if (!program.empty())
      animation.program = std::make_unique<TitleUnitProgram>(std::move(program));
  }
  *out = std::move(animation);
  return true;
}

Json WriteTitleText(const TitleText& title) {
  Json object = Json::MakeObject();
  object.Set("text", Json(title.text));
  object.Set("fontFamily", Json(title.fontFamily));
  if (title.fontMediaId != 0) object.Set("fontMediaId", title.fontMediaId);
  object.Set("fontSize", title.fontSize);
  object.Set("bold", title.bold);
  object.Set("italic", title.italic);
  object.Set("tracking", title.tracking);
  object.Set("lineHeight", title.lineHeight);
  object.Set("multiline", title.multiline);
  object.Set("wordWrap", title.wordWrap);
  object.Set("boxX", title.boxX);
  object.Set("boxY", title.boxY);
  object.Set("boxWidth", title.boxWidth);
  object.Set("boxHeight", title.boxHeight);
  object.Set("align", std::string(TextAlignName(title.align)));
  object.Set("verticalAlign", std::string(TextVerticalAlignName(title.verticalAlign)));
  object.Set("paddingLeft", title.paddingLeft);
  object.Set("paddingTop", title.paddingTop);
  object.Set("paddingRight", title.paddingRight);
  object.Set("paddingBottom", title.paddingBottom);
  object.Set("fill", WriteColor(title.fill));
  object.Set("strokeEnabled", title.strokeEnabled);
  object.Set("strokeWidth", title.strokeWidth);
  object.Set("strokeColor", WriteColor(title.strokeColor));
  object.Set("shadowEnabled", title.shadowEnabled);
  object.Set("shadowOffsetX", title.shadowOffsetX);
  object.Set("shadowOffsetY", title.shadowOffsetY);
  object.Set("shadowBlur", title.shadowBlur);
  object.Set("shadowOpacity", title.shadowOpacity);
  object.Set("shadowColor", WriteColor(title.shadowColor));
  object.Set("backgroundEnabled", title.backgroundEnabled);
  object.Set("backgroundColor", WriteColor(title.backgroundColor));
  object.Set("backgroundRadius", title.backgroundRadius);
  object.Set("backgroundFit", std::string(PlateFitName(title.backgroundFit)));
  object.Set("animation", WriteTitleAnimation(title.animation));
  return object;
}

bool ReadTitleText(const Json& value, TitleText* out, std::string* message) {
  if (out == nullptr || value.Kind() != JsonKind::kObject)
    return FailWith(message, "Expected a title object.");
  TitleText title;
  const TitleText defaults;
  title.text = value.Member("text").WideStringOr(defaults.text);
  title.fontFamily = value.Member("fontFamily").WideStringOr(defaults.fontFamily);
  title.fontMediaId = value.Member("fontMediaId").UnsignedOr(0);
  title.fontSize = value.Member("fontSize").DoubleOr(defaults.fontSize);
  title.bold = value.Member("bold").BoolOr(defaults.bold);
  title.italic = value.Member("italic").BoolOr(defaults.italic);
  title.tracking = value.Member("tracking").DoubleOr(defaults.tracking);
  title.lineHeight = value.Member("lineHeight").DoubleOr(defaults.lineHeight);
  title.multiline = value.Member("multiline").BoolOr(defaults.multiline);
  title.wordWrap = value.Member("wordWrap").BoolOr(defaults.wordWrap);
  title.boxX = value.Member("boxX").DoubleOr(defaults.boxX);
  title.boxY = value.Member("boxY").DoubleOr(defaults.boxY);
  title.boxWidth = value.Member("boxWidth").DoubleOr(defaults.boxWidth);
  title.boxHeight = value.Member("boxHeight").DoubleOr(defaults.boxHeight);
  if (!ParseTextAlign(value.Member("align").StringOr("center"), &title.align))
    return FailWith(message, "A title has an unknown horizontal alignment.");
  if (!ParseTextVerticalAlign(value.Member("verticalAlign").StringOr("middle"),
                              &title.verticalAlign))
    return FailWith(message, "A title has an unknown vertical alignment.");
  title.paddingLeft = value.Member("paddingLeft").DoubleOr(defaults.paddingLeft);
  title.paddingTop = value.Member("paddingTop").DoubleOr(defaults.paddingTop);
  title.paddingRight = value.Member("paddingRight").DoubleOr(defaults.paddingRight);
  title.paddingBottom = value.Member("paddingBottom").DoubleOr(defaults.paddingBottom);
  struct NamedColor {
    const char* key;
    crl::Color* color;
  };
  for (const NamedColor& named :
       {NamedColor{"fill", &title.fill}, NamedColor{"strokeColor", &title.strokeColor},
        NamedColor{"shadowColor", &title.shadowColor},
        NamedColor{"backgroundColor", &title.backgroundColor}}) {
    if (value.Contains(named.key) && !ReadColor(value.Member(named.key), named.color, message))
      return false;
  }
  title.strokeEnabled = value.Member("strokeEnabled").BoolOr(defaults.strokeEnabled);
  title.strokeWidth = value.Member("strokeWidth").DoubleOr(defaults.strokeWidth);
  title.shadowEnabled = value.Member("shadowEnabled").BoolOr(defaults.shadowEnabled);
  title.shadowOffsetX = value.Member("shadowOffsetX").DoubleOr(defaults.shadowOffsetX);
  title.shadowOffsetY = value.Member("shadowOffsetY").DoubleOr(defaults.shadowOffsetY);
  title.shadowBlur = value.Member("shadowBlur").DoubleOr(defaults.shadowBlur);
  title.shadowOpacity = value.Member("shadowOpacity").DoubleOr(defaults.shadowOpacity);
  title.backgroundEnabled = value.Member("backgroundEnabled").BoolOr(defaults.backgroundEnabled);
  title.backgroundRadius = value.Member("backgroundRadius").DoubleOr(defaults.backgroundRadius);
  const int fit = NameIndex(kPlateFitNames, value.Member("backgroundFit").StringOr("box"));
  if (fit < 0) return FailWith(message, "A title has an unknown plate fit.");
  title.backgroundFit = static_cast<BackgroundFit>(fit);
  if (value.Contains("animation") &&
      !ReadTitleAnimation(value.Member("animation"), &title.animation, message))
    return false;
  *out = std::move(title);
  return true;
}

}  // namespace rhv::project
