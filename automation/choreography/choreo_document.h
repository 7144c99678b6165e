#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/curves/easing.h"
#include "platform/json/json.h"
#include "platform/time/rational.h"

namespace crl::ui::choreo {

// The value is the row of the verb table; stored as a byte.
enum class Verb : std::uint8_t {
  Hold,
  Lift,
  Settle,
  Move,
  Dim,
  Spotlight,
  Show,
  Hide,
  Focus,
  Maximize,
  Action,
  Call,
  Camera,
  Pointer,
  Click,
  DoubleClick,
  RightClick,
  Wheel,
  Key,
  Type,
  Playhead,
};
inline constexpr int kVerbCount = 21;

enum class Placement : std::uint8_t { After = 0, At = 1, With = 2 };
enum class EaseKind : std::int32_t { Curve = 0, Bezier = 1, Spring = 2 };
enum class Entrance : std::uint8_t {
  None,
  Pop,
  PunchIn,
  SlideIn,
  SlideOut,
  Rise,
  Drop,
  Float,
  Drift,
  Settle,
  Fade,
};
enum class RevealEdge : std::uint8_t { Left, Right, Top, Bottom, Center };
enum class StaggerOrder : std::uint8_t { Forward, Reverse, CenterOut, EdgesIn };
enum class Channel : std::uint8_t {
  X,
  Y,
  Scale,
  ScaleX,
  ScaleY,
  Rotation,
  SkewX,
  SkewY,
  Opacity,
  Reveal,
  Glow,
  Shadow,
  AnchorX,
  AnchorY,
};
inline constexpr int kChannelCount = 14;

struct EaseSpec {
  EaseKind kind = EaseKind::Curve;
  platform::Easing curve = platform::Easing::Smooth;
  float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  float response = 0.45f;
  float damping = 0.82f;
};

struct ChannelSetting {
  Channel channel = Channel::X;
  double value = 0;
};

// One cue as read: a verb cue, a group, or the expansion of a def.
struct Cue {
  Verb verb = Verb::Hold;
  Placement placement = Placement::After;
  double at = 0;
  double after = 0;
  double duration = -1;  // seconds; -1 unset
  bool hasEase = false;
  EaseSpec ease;
  std::vector<std::string> targets;
  std::vector<ChannelSetting> channels;
  Entrance entrance = Entrance::None;
  RevealEdge revealFrom = RevealEdge::Left;
  bool hasRevealFrom = false;
  std::string argument;
  std::string payload;
  std::vector<std::string> except;
  double value = 0;
  bool hasValue = false;
  bool center = false;
  bool inView = false;
  double stagger = 0;
  StaggerOrder staggerOrder = StaggerOrder::Forward;
  double stretch = -1, lean = -1, arc = -1, land = -1, anticipate = -1;
  std::vector<Cue> children;
  bool isGroup = false;
};

struct Document {
  std::int32_t version = 1;
  std::string app;
  std::int32_t canvasWidth = 1920;
  std::int32_t canvasHeight = 1080;
  float canvasScale = 1.0f;
  Rational fps{60, 1};
  float shutter = 0;
  std::int32_t samples = 1;
  std::vector<Cue> setup;
  std::vector<Cue> cues;
};

struct ReadResult {
  bool ok = false;
  Document document;
  // Complete lower-case sentences without a final full stop, in the order found.
  std::vector<std::string> errors;
};

using PropOverrides = std::vector<std::pair<std::string, std::string>>;

// Reads a `.choreo.json` file and the include files it names (relative names against its own
// folder). Never throws for bad input: every problem is an entry of `errors`.
ReadResult ReadFile(const std::filesystem::path& path, const PropOverrides& overrides);
// The same from texts, with the include files' texts in include order; no file access.
ReadResult ReadText(std::string_view text, const PropOverrides& overrides,
                    const std::vector<std::string>& includeTexts);
// The schema document of the choreo_schema tool.
std::string SchemaJson();

// Value readers, exposed for their tests.
Rational FpsToRational(double fps);
bool ParseNumberText(std::string_view text, double* value);
Entrance ParseEntrance(std::string_view text, bool* found);
std::string_view EntranceName(Entrance entrance);
std::string_view VerbName(Verb verb);
std::string_view ChannelName(Channel channel);
Channel ParseChannel(std::string_view name, bool* found);
RevealEdge ParseRevealEdge(std::string_view name, bool* found);

}  // namespace crl::ui::choreo
