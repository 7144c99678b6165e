#include <algorithm>
#include <cmath>

#include "automation/choreography/plan.h"
#include "platform/time/tick_math.h"

namespace crl::ui::choreo {
namespace {

// The largest value of a channel sampled at every frame from 0 through the duration, starting
// from `floor`; `transform` maps each value first.
template <typename Transform>
double LargestOverFrames(const ChannelTrack& track, const Plan& plan, double floor,
                         Transform transform) {
  const std::int64_t frame = FrameDuration(plan.fps);
  double largest = floor;
  if (frame <= 0) return std::max(largest, transform(track.ValueAt(0)));
  for (std::int64_t tick = 0; tick <= plan.duration; tick += frame)
    largest = std::max(largest, transform(track.ValueAt(tick)));
  return largest;
}

}  // namespace

std::vector<std::string> LintPlan(const Plan& plan) {
  std::vector<std::string> findings = plan.warnings;
  const double seconds = static_cast<double>(plan.duration) / static_cast<double>(kTicksPerSecond);
  if (seconds > 8)
    findings.push_back("this take is longer than a loop holds; consider splitting it");
  if (seconds > 0 && seconds < 3) {
    findings.push_back("shorter than three seconds reads as a glitch rather than as a move");
  }
  for (const PlanTarget& target : plan.targets) {
    if (target.kind != TargetKind::Element) continue;
    const auto same = [](double v) { return v; };
    if (LargestOverFrames(target.Track(Channel::Scale), plan, 1, same) > 1.1) {
      findings.push_back(target.name +
                         " grows past the cap, where a panel stops reading as itself");
    }
    if (LargestOverFrames(target.Track(Channel::Rotation), plan, 0,
                          [](double v) { return std::fabs(v); }) > 3) {
      findings.push_back(target.name + " tilts past the cap");
    }
  }
  for (const PlanTarget& target : plan.targets) {
    const ChannelTrack& opacity = target.Track(Channel::Opacity);
    if (!opacity.segments.empty() && opacity.ValueAt(0) <= 0.01 &&
        opacity.ValueAt(plan.duration) <= 0.01) {
      continue;  // invisible at both ends, it may end anywhere
    }
    for (int i = 0; i < kChannelCount; ++i) {
      const auto channel = static_cast<Channel>(i);
      const ChannelTrack& track = target.Track(channel);
      if (track.segments.empty()) continue;
      if (std::fabs(track.ValueAt(0) - track.ValueAt(plan.duration)) >
          10 * ChannelThreshold(channel)) {
        findings.push_back(target.name + " ends on a different " +
                           std::string(ChannelName(channel)) + " than it started, so a loop jumps");
        break;
      }
    }
  }
  for (const Event& event : plan.events) {
    if (event.kind == EventKind::PointerMove) break;
    if (event.kind == EventKind::ButtonDown) {
      findings.push_back(
          "a click before the pointer has travelled anywhere; the cursor will appear rather than "
          "arrive");
      break;
    }
  }
  return findings;
}

}  // namespace crl::ui::choreo
