#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "automation/choreography/channel_track.h"
#include "automation/choreography/choreo_document.h"

namespace crl::ui {
class Element;
}

namespace crl::ui::choreo {

enum class TargetKind : std::uint8_t { Element = 0, Camera = 1, Scrim = 2, Pointer = 3 };

enum class EventKind : std::uint8_t {
  Lift,
  Drop,
  Show,
  Hide,
  Focus,
  Maximize,
  Action,
  Call,
  Playhead,
  PointerMove,
  ButtonDown,
  ButtonUp,
  Wheel,
  Key,
  Type,
};

// Fourteen animated channels of one thing the choreography moves, found by name by the player.
struct PlanTarget {
  TargetKind kind = TargetKind::Element;
  std::string name;
  std::weak_ptr<Element> element;
  std::array<ChannelTrack, kChannelCount> tracks;
  double stretch = 0.12;
  double lean = 6.0;
  double arc = 0.12;
  double speedReference = 1200.0;
  double trailDelay = 0.04;
  RevealEdge revealEdge = RevealEdge::Left;
  std::uint8_t viewMode = 0;  // 0 center, 1 in view
  bool keepInView = false;
  std::int64_t keepInViewAt = 0;
  float keepInViewResponse = 0.45f, keepInViewDamping = 0.82f;
  std::int64_t returnAt = kNoTick;
  float returnResponse = 0.45f, returnDamping = 0.82f;
  bool lifted = false;

  ChannelTrack& Track(Channel channel) { return tracks[static_cast<std::size_t>(channel)]; }
  const ChannelTrack& Track(Channel channel) const {
    return tracks[static_cast<std::size_t>(channel)];
  }
  void ResetTracks();
  // A squash-and-stretch pulse: out over 0.06 s, then a spring back to 1.
  void AddImpact(std::int64_t start, double amount, bool horizontal);
};

struct Event {
  std::int64_t time = 0;
  std::int64_t glide = 0;
  EventKind kind = EventKind::Lift;
  std::int32_t target = -1;
  std::string text;
  std::string payload;
  double amount = 0;
};

// A compiled choreography: what the player performs and the recorder records.
struct Plan {
  std::int32_t version = 1;
  std::string app;
  std::int32_t canvasWidth = 1920;
  std::int32_t canvasHeight = 1080;
  float canvasScale = 1.0f;
  Rational fps{60, 1};
  float shutter = 0;
  std::int32_t samples = 1;
  std::vector<PlanTarget> targets;
  std::vector<Event> events;       // stable-sorted by time
  std::vector<Event> setupEvents;  // all at time 0
  std::vector<std::string> warnings;
  std::int64_t duration = 0;  // a whole number of frames
};

// A document read without errors becomes a plan; compiling cannot fail. Questionable results are
// warnings.
Plan Compile(const Document& document);

// Seconds to ticks, snapped down to the start of the frame that holds them; 0 for an unusable
// rate.
std::int64_t SecondsToFrameTicks(double seconds, Rational rate);

// The plan's warnings, then the loop checks in rule order.
std::vector<std::string> LintPlan(const Plan& plan);

}  // namespace crl::ui::choreo
