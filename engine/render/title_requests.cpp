#include "engine/render/title_requests.h"

#include <algorithm>

#include "project/titles/title_program.h"
#include "project/titles/title_text_units.h"
#include "project/titles/title_unit_motion.h"
#include "project/transcripts/caption_text.h"

namespace rhv::engine {
namespace {

rhv::gfx::TitleColor TitleRequestColor(const crl::Color& c) { return {c.r, c.g, c.b, c.a}; }

rhv::gfx::TitleTreatmentRun TitleRequestRun(std::uint64_t begin, std::uint64_t end,
                                            const rhv::project::TitleUnitTransform& t,
                                            std::int32_t height) {
  rhv::gfx::TitleTreatmentRun run;
  run.begin = static_cast<std::uint32_t>(begin);
  run.end = static_cast<std::uint32_t>(end);
  run.offsetX = static_cast<float>(t.offsetX * height);
  run.offsetY = static_cast<float>(t.offsetY * height);
  run.scaleX = static_cast<float>(t.scaleX);
  run.scaleY = static_cast<float>(t.scaleY);
  run.rotation = static_cast<float>(t.rotation);
  run.skewX = static_cast<float>(t.skewX);
  run.skewY = static_cast<float>(t.skewY);
  run.opacity = static_cast<float>(t.opacity);
  run.tint = static_cast<float>(t.colorMix);
  run.colour = TitleRequestColor(t.color);
  return run;
}

}  // namespace

std::vector<rhv::gfx::TitleTreatmentRun> BuildTitleUnitStates(
    const rhv::project::TitleText& title, std::int32_t /*width*/, std::int32_t height,
    std::int64_t tick, std::int64_t length, const rhv::project::CaptionWordTiming* words) {
  std::vector<rhv::gfx::TitleTreatmentRun> runs;
  const std::u16string text = title.VisibleText(tick, length);
  // A caption's words follow the speech; when its timing cannot drive the words it moves by its
  // title's own animation like any other title.
  if (words != nullptr) {
    for (const rhv::project::CaptionWordStyle& state :
         rhv::project::EvaluateWordUnitStates(text, *words, tick)) {
      runs.push_back(TitleRequestRun(state.range.begin, state.range.end, state.transform, height));
    }
    if (!runs.empty()) return runs;
  }
  const rhv::project::TitleAnimation& animation = title.animation;
  if (animation.HasActiveProgram()) {
    for (const rhv::project::TitleRun& state :
         rhv::project::EvaluateTitleProgram(text, animation, tick, length)) {
      runs.push_back(TitleRequestRun(state.begin, state.end, state.transform, height));
    }
    return runs;
  }
  const std::vector<rhv::project::TitleUnitTransform> states =
      rhv::project::EvaluateTitleUnitMotion(text, animation, tick, length);
  const std::vector<rhv::project::TitleTextUnit> units =
      rhv::project::SplitTitleUnits(text, animation.unit);
  if (states.empty() || states.size() != units.size()) return runs;
  runs.reserve(states.size());
  for (std::size_t i = 0; i < states.size(); ++i) {
    runs.push_back(TitleRequestRun(units[i].begin, units[i].end, states[i], height));
  }
  return runs;
}

rhv::gfx::TitleRenderRequest MakeTitleRenderRequest(const rhv::project::TitleText& title,
                                                    std::int32_t width, std::int32_t height,
                                                    std::int64_t tick, std::int64_t length,
                                                    const rhv::project::CaptionWordTiming* words) {
  rhv::gfx::TitleRenderRequest r;
  r.width = width;
  r.height = height;
  r.text = title.VisibleText(tick, length);
  r.fontFamily = title.fontFamily;
  r.fontMediaId = title.fontMediaId;
  r.fontSize = static_cast<float>(title.fontSize);
  r.bold = title.bold;
  r.italic = title.italic;
  r.tracking = static_cast<float>(title.tracking);
  r.lineHeight = static_cast<float>(title.lineHeight);
  r.wordWrap = title.wordWrap;
  double boxX = 0.0, boxY = 0.0, boxWidth = 0.0, boxHeight = 0.0;
  title.ResolveBox(width, height, &boxX, &boxY, &boxWidth, &boxHeight);
  r.boxX = static_cast<float>(boxX);
  r.boxY = static_cast<float>(boxY);
  r.boxWidth = static_cast<float>(boxWidth);
  r.boxHeight = static_cast<float>(boxHeight);
  const auto align = static_cast<std::int32_t>(title.align);
  r.align = align >= 0 && align <= 3 ? align : 1;
  const auto vertical = static_cast<std::int32_t>(title.verticalAlign);
  r.verticalAlign = vertical >= 0 && vertical <= 2 ? vertical : 1;
  r.paddingLeft = static_cast<float>(title.paddingLeft);
  r.paddingTop = static_cast<float>(title.paddingTop);
  r.paddingRight = static_cast<float>(title.paddingRight);
  r.paddingBottom = static_cast<float>(title.paddingBottom);
  r.fill = TitleRequestColor(title.fill);
  r.strokeEnabled = title.strokeEnabled;
  r.strokeWidth = static_cast<float>(title.strokeWidth);
  r.strokeColor = TitleRequestColor(title.strokeColor);
  r.shadowEnabled = title.shadowEnabled;
  r.shadowOffsetX = static_cast<float>(title.shadowOffsetX);
  r.shadowOffsetY = static_cast<float>(title.shadowOffsetY);
  r.shadowBlur = static_cast<float>(title.shadowBlur);
  r.shadowOpacity = static_cast<float>(title.shadowOpacity);
  r.shadowColor = TitleRequestColor(title.shadowColor);
  r.backgroundEnabled = title.backgroundEnabled;
  r.backgroundColor = TitleRequestColor(title.backgroundColor);
  r.backgroundRadius = static_cast<float>(title.backgroundRadius);
  const auto fit = static_cast<std::int32_t>(title.backgroundFit);
  r.backgroundFit = fit >= 0 && fit <= 2 ? fit : 0;
  r.runs = BuildTitleUnitStates(title, width, height, tick, length, words);
  return r;
}

rhv::project::TitleText MakeDiagnosticSlateTitle(const MediaSlate& slate, std::int32_t width,
                                                 std::int32_t height) {
  rhv::project::TitleText t;
  t.text = slate.heading;
  if (!slate.name.empty()) t.text += u"\n\n" + slate.name;
  if (!slate.hint.empty()) t.text += u"\n\n" + slate.hint;
  t.fontSize = std::clamp(0.055 * std::min(width, height), 18.0, 110.0);
  t.bold = true;
  t.lineHeight = 1.25;
  t.boxX = 0;
  t.boxY = 0;
  t.boxWidth = width;
  t.boxHeight = height;
  t.paddingLeft = t.paddingRight = 0.08 * width;
  t.paddingTop = t.paddingBottom = 0.08 * height;
  t.backgroundEnabled = true;
  t.backgroundColor = rhv::project::TitleText{}.strokeColor;
  return t;
}

}  // namespace rhv::engine
