#include "graphics/model/graphic_descriptions.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "platform/text/char_class.h"
#include "platform/text/text_conversion.h"

namespace rhv::project {
namespace {

constexpr double kDescribedTicksPerSecond = 254016000000.0;

std::u16string Ascii(std::string_view text) {
  return crl::platform::WidenText(text);
}

// As a text stream writes a double by default: six significant digits, no trailing zeros.
std::u16string DefaultNumber(double value) {
  std::array<char, 64> buffer{};
  const auto result =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::general, 6);
  return Ascii(std::string_view(buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data())));
}

std::u16string Integer(std::int64_t value) {
  return Ascii(std::to_string(value));
}

std::u16string FixedTwo(double value) {
  std::array<char, 64> buffer{};
  const auto result =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, 2);
  return Ascii(std::string_view(buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data())));
}

std::int64_t SecondsToTicks(double seconds) {
  return static_cast<std::int64_t>(std::llround(seconds * kDescribedTicksPerSecond));
}

std::u16string_view UnitWord(TitleUnit unit, bool plural) {
  switch (unit) {
    case TitleUnit::Character:
      return plural ? u"characters" : u"character";
    case TitleUnit::Word:
      return plural ? u"words" : u"word";
    case TitleUnit::Line:
      return plural ? u"lines" : u"line";
    default:
      return plural ? u"units" : u"unit";
  }
}

std::u16string JoinPhrases(const std::vector<std::u16string_view>& phrases) {
  std::u16string out;
  for (std::size_t i = 0; i < phrases.size(); ++i) {
    if (i > 0) out += i + 1 == phrases.size() ? u" and " : u", ";
    out += phrases[i];
  }
  return out;
}

struct BindingSentence {
  std::string_view property;
  std::u16string_view before;
  std::u16string_view after;
};

// The sentences of properties that say what they do: label, before, node name, after.
constexpr std::array<BindingSentence, 9> kBindingSentences{{
    {"text.emphasis", u" chooses which word of ", u" receives the emphasis treatment."},
    {"text.typewriter", u" types ", u" one character at a time."},
    {"text.typewriter-duration", u" sets how long ", u" takes to type."},
    {"layout.align", u" places the box of ", u" left, center, or right."},
    {"layout.vertical-align", u" places the box of ", u" top, middle, or bottom."},
    {"text.align", u" aligns the characters of ", u" inside its box."},
    {"text.vertical-align", u" aligns ", u" vertically inside its box."},
    {"text.margin", u" insets ", u" from the frame edges."},
    {"text.padding", u" insets the characters of ", u" inside its box."},
}};

}  // namespace

std::u16string GraphicNodeDisplayName(const GraphicDefinition& definition,
                                      std::string_view nodeId) {
  const GraphicNode* node = definition.FindNode(nodeId);
  if (node != nullptr && !node->name.empty()) return node->name;
  return Ascii(nodeId);
}

std::u16string DescribeGraphicBinding(const GraphicDefinition& definition,
                                      const GraphicParameter& parameter,
                                      const GraphicBinding& binding) {
  const std::u16string node = GraphicNodeDisplayName(definition, binding.nodeId);
  for (const BindingSentence& sentence : kBindingSentences) {
    if (sentence.property == binding.property) {
      return parameter.label + std::u16string(sentence.before) + node +
             std::u16string(sentence.after);
    }
  }
  std::u16string text = parameter.label + u" writes " + Ascii(binding.property) + u" on " + node;
  // A NaN differs from 1 and 0 and is written.
  if (!(binding.scale == 1.0)) text += u", scaled x" + DefaultNumber(binding.scale);
  if (!(binding.offset == 0.0)) text += u", offset by " + DefaultNumber(binding.offset);
  return text + u".";
}

std::vector<GraphicParameterDescription> DescribeGraphicParameters(
    const GraphicDefinition& definition) {
  std::vector<GraphicParameterDescription> out;
  for (const GraphicParameter& parameter : definition.parameters) {
    GraphicParameterDescription row{parameter.id, parameter.label, parameter.type, parameter.detail,
                                    {}};
    for (const GraphicBinding& binding : definition.bindings) {
      if (binding.parameterId != parameter.id) continue;
      row.writes.push_back(
          {binding.nodeId, binding.property, DescribeGraphicBinding(definition, parameter, binding)});
    }
    out.push_back(std::move(row));
  }
  return out;
}

std::u16string TitleAnimationVerb(std::int32_t type) {
  static constexpr std::array<std::u16string_view, 19> kVerbs{
      u"",
      u"appear",
      u"fade in",
      u"pop in",
      u"bounce in",
      u"rise into place",
      u"scroll",
      u"pop into place",
      u"move in a wave",
      u"tumble into place",
      u"slide and skew into place",
      u"shear and snap into place",
      u"stretch and settle",
      u"hop into place",
      u"pulse",
      u"shift through color",
      u"scale and pop",
      u"scatter into place",
      u"pulse with a color glow"};
  if (type < 0 || type >= static_cast<std::int32_t>(kVerbs.size())) return u"move";
  return std::u16string(kVerbs[static_cast<std::size_t>(type)]);
}

std::u16string DescribeUnitPreState(const TitleMotion& m) {
  std::vector<std::u16string_view> phrases;
  if (m.offsetY > 0.0001) phrases.push_back(u"rise");
  if (m.offsetY < -0.0001) phrases.push_back(u"fall");
  if (m.offsetX > 0.0001) phrases.push_back(u"move in from the right");
  if (m.offsetX < -0.0001) phrases.push_back(u"move in from the left");
  if (m.scaleX < 0.999 || m.scaleY < 0.999) {
    phrases.push_back(u"grow");
  } else if (m.scaleX > 1.001 || m.scaleY > 1.001) {
    phrases.push_back(u"shrink into place");
  }
  if (m.opacity < 0.999) phrases.push_back(u"fade in");
  if (std::fabs(m.rotation) > 0.01) phrases.push_back(u"turn into place");
  if (std::fabs(m.skewX) > 0.01 || std::fabs(m.skewY) > 0.01) {
    phrases.push_back(u"straighten from a lean");
  }
  if (m.colorMix > 0.001) phrases.push_back(u"return from an accent tint");
  if (phrases.empty()) return u"hold their authored treatment";
  return JoinPhrases(phrases);
}

std::u16string DescribeUnitMotion(const TitleMotion& motion) {
  std::u16string verb = TitleAnimationVerb(static_cast<std::int32_t>(motion.preset));
  return verb.empty() ? DescribeUnitPreState(motion) : verb;
}

std::u16string DescribeSegmentStagger(const TitleSegment& segment) {
  if (segment.timing == TitleTiming::Marks && !segment.marks.empty()) return u" on authored marks";
  const double overlap = std::clamp(segment.motion.overlap, 0.0, 1.0);
  return u", staggered with " + Integer(std::llround(100.0 * overlap)) + u" percent overlap";
}

std::u16string DescribeSegmentRepeat(const TitleSegment& segment) {
  if (segment.shape == TitleSegmentShape::Cycle) {
    if (segment.period <= 0) return u", cycling through the segment";
    return u", cycling every " +
           FixedTwo(static_cast<double>(segment.period) / kDescribedTicksPerSecond) + u" s";
  }
  if (segment.repeat == 0) return u", repeating through the segment";
  if (segment.repeat >= 2) return u", repeated " + Integer(segment.repeat) + u" times";
  return {};
}

std::u16string DescribeUnitGroupSubject(const GraphicNode& node, const TitleUnitGroup& group) {
  if (!group.match.empty()) {
    return u"The matching " + std::u16string(UnitWord(group.unit, false)) + u" " + group.match +
           u" in " + node.name;
  }
  std::u16string plural(UnitWord(group.unit, true));
  if (group.spans.empty()) {
    plural[0] = crl::platform::UpperCaseUnit(plural[0]);
    return plural + u" of " + node.name;
  }
  std::uint64_t last = 0;
  for (const TitleTextUnit& span : group.spans)
    last = std::max(last, span.end);
  return plural + u" " + Ascii(std::to_string(group.spans.front().begin + 1)) + u"-" +
         Ascii(std::to_string(last)) + u" of " + node.name;
}

std::vector<GraphicTimelineEntry> DescribeGraphicTimeline(const GraphicDefinition& definition) {
  const std::int64_t o = std::max<std::int64_t>(definition.defaultDuration, 0);
  const std::int64_t p = std::clamp<std::int64_t>(definition.introDuration, 0, o);
  const std::int64_t q = std::clamp<std::int64_t>(definition.outroDuration, 0, o);
  std::vector<GraphicTimelineEntry> entries;
  if (p == 0) {
    entries.push_back({0, 0, u"There is no separate authored entrance."});
  } else {
    entries.push_back({0, p, u"The authored entrance runs."});
  }
  const std::int64_t hold = std::max(p, o - q);
  if (hold > p) entries.push_back({p, hold, u"The package holds its designed state."});
  if (q == 0) {
    entries.push_back({o, o, u"There is no separate authored outro."});
  } else {
    entries.push_back({o - q, o, u"The authored outro runs."});
  }
  for (const GraphicNode& node : definition.nodes) {
    if (node.kind == GraphicNodeKind::Text && node.typewriter) {
      const std::int64_t end =
          std::clamp<std::int64_t>(SecondsToTicks(node.typewriterDuration.ValueAt(0)), 0, o);
      entries.push_back({0, end, node.name + u" types on character by character."});
    }
    if (node.kind == GraphicNodeKind::Text && node.program) {
      for (const TitleUnitGroup& group : *node.program) {
        for (const TitleSegment& segment : group.segments) {
          const std::int64_t start = std::clamp<std::int64_t>(segment.begin, 0, o);
          const std::int64_t end = std::clamp<std::int64_t>(
              segment.end > segment.begin ? segment.end : o, start, o);
          entries.push_back({start, end,
                             DescribeUnitGroupSubject(node, group) + u" " +
                                 DescribeUnitMotion(segment.motion) +
                                 DescribeSegmentStagger(segment) +
                                 DescribeSegmentRepeat(segment) + u"."});
        }
      }
    }
    if (node.condition != GraphicNodeCondition::Always) {
      const std::u16string_view state = node.condition == GraphicNodeCondition::SlotEmpty ? u"is empty"
                                        : node.condition == GraphicNodeCondition::SlotFilled
                                            ? u"has media"
                                            : u"is offline";
      entries.push_back({0, o,
                         node.name + u" shows only while the " + Ascii(node.conditionParameterId) +
                             u" media slot " + std::u16string(state) + u"."});
    }
  }
  for (const GraphicSoundCue& cue : definition.sounds) {
    const std::int64_t at = std::clamp<std::int64_t>(cue.eventTime, 0, o);
    std::u16string text = cue.name + u" plays";
    if (!(cue.gainDb == 0.0)) text += u" at " + DefaultNumber(cue.gainDb) + u" dB";
    entries.push_back({at, at, text + u"."});
  }
  std::stable_sort(entries.begin(), entries.end(),
                   [](const GraphicTimelineEntry& a, const GraphicTimelineEntry& b) {
                     return a.start != b.start ? a.start < b.start : a.end < b.end;
                   });
  return entries;
}

}  // namespace rhv::project
