#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "automation/choreography/choreo_document.h"
#include "platform/text/c_locale.h"

namespace crl::ui::choreo {
namespace {

using platform::Json;
using platform::JsonKind;

constexpr std::string_view kVerbNames[kVerbCount] = {
    "hold",  "lift",         "settle",      "move",   "dim",  "spotlight", "show",
    "hide",  "focus",        "maximize",    "action", "call", "camera",    "pointer",
    "click", "double_click", "right_click", "wheel",  "key",  "type",      "playhead"};
constexpr std::string_view kChannelNames[kChannelCount] = {
    "x",     "y",       "scale",  "scaleX", "scaleY", "rotation", "skewX",
    "skewY", "opacity", "reveal", "glow",   "shadow", "anchorX",  "anchorY"};
constexpr std::string_view kEntranceNames[] = {"none",      "pop",    "punch-in", "slide-in",
                                               "slide-out", "rise",   "drop",     "float",
                                               "drift",     "settle", "fade"};
constexpr std::string_view kEdgeNames[] = {"left", "right", "top", "bottom", "center"};
constexpr int kMaxExpansionDepth = 8;
// A def used twice inside itself doubles at every level, so nesting alone does not bound the work:
// a document is refused once it has expanded into this many cues.
constexpr std::size_t kMaxCues = 65536;

// The reader's working state; copied for each def expansion, sharing the error list.
struct ReadContext {
  std::vector<std::string>* errors;
  std::size_t* cuesRead;
  std::map<std::string, std::string, std::less<>> props;
  std::map<std::string, Json, std::less<>> defs;
  int depth = 0;
};

bool TakesTargetList(Verb verb) {
  switch (verb) {
    case Verb::Dim:
    case Verb::Action:
    case Verb::Call:
    case Verb::Camera:
    case Verb::Key:
    case Verb::Type:
    case Verb::Playhead:
      return false;
    default:
      return true;
  }
}

bool IsNumber(const Json& value) {
  const JsonKind kind = value.Kind();
  return kind == JsonKind::kInt || kind == JsonKind::kUnsigned || kind == JsonKind::kDouble;
}

// The longest leading decimal number, as the C library reads it; 0 without one.
double LeadingNumber(std::string_view text, const char** end = nullptr) {
  const std::string copy(text);
  char* stop = nullptr;
  const double value = strtod_l(copy.c_str(), &stop, platform::ClassicCLocale());
  if (end != nullptr) *end = text.data() + (stop - copy.c_str());
  return stop == copy.c_str() ? 0 : value;
}

double FramesPerSecond(Rational rate) {
  return rate.den == 0 ? 0 : static_cast<double>(rate.num) / static_cast<double>(rate.den);
}

double ReadTime(const Json& value, Rational rate, double fallback) {
  if (IsNumber(value)) return value.DoubleOr(fallback);
  if (value.Kind() != JsonKind::kString) return fallback;
  const std::string text = value.StringOr("");
  if (!text.empty() && (text.back() == 'f' || text.back() == 'F')) {
    const double fps = FramesPerSecond(rate);
    if (!(fps > 0)) return fallback;
    return LeadingNumber(text) / fps;
  }
  return LeadingNumber(text);
}

bool IsNameCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

std::string SubstituteProps(std::string_view text, const ReadContext& context) {
  if (text.find('$') == std::string_view::npos) return std::string(text);
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] != '$') {
      out.push_back(text[i++]);
      continue;
    }
    std::size_t end = i + 1;
    while (end < text.size() && IsNameCharacter(text[end])) {
      ++end;
    }
    const std::string_view name = text.substr(i + 1, end - i - 1);
    const auto found = context.props.find(name);
    if (!name.empty() && found != context.props.end()) {
      out += found->second;
    } else {
      out += text.substr(i, end - i);
    }
    i = end;
  }
  return out;
}

std::vector<std::string> ReadTargets(const Json& value, const ReadContext& context) {
  std::vector<std::string> names;
  if (value.Kind() == JsonKind::kString) {
    names.push_back(SubstituteProps(value.StringOr(""), context));
  } else if (value.Kind() == JsonKind::kArray) {
    for (const Json& item : value.ArrayItems())
      names.push_back(SubstituteProps(item.StringOr(""), context));
  }
  return names;
}

bool ReadEase(const Json& value, EaseSpec* ease) {
  if (value.Kind() == JsonKind::kString) {
    const std::string text = value.StringOr("");
    const auto spring = [&](float response, float damping) {
      ease->kind = EaseKind::Spring;
      ease->response = response;
      ease->damping = damping;
      return true;
    };
    if (text == "spring-settle") return spring(0.45f, 0.82f);
    if (text == "spring-pop" || text == "bounce") return spring(0.38f, 0.62f);
    if (text == "spring-snap") return spring(0.24f, 0.9f);
    bool found = false;
    const platform::Easing curve = platform::ParseEasing(text, &found);
    if (!found) return false;
    ease->kind = EaseKind::Curve;
    ease->curve = curve;
    return true;
  }
  if (value.Kind() == JsonKind::kArray && value.Size() == 4) {
    ease->kind = EaseKind::Bezier;
    ease->x1 = static_cast<float>(IsNumber(value.Item(0)) ? value.Item(0).DoubleOr(0) : 0);
    ease->y1 = static_cast<float>(IsNumber(value.Item(1)) ? value.Item(1).DoubleOr(0) : 0);
    ease->x2 = static_cast<float>(IsNumber(value.Item(2)) ? value.Item(2).DoubleOr(0) : 0);
    ease->y2 = static_cast<float>(IsNumber(value.Item(3)) ? value.Item(3).DoubleOr(0) : 0);
    return true;
  }
  if (value.Kind() == JsonKind::kObject && value.Contains("spring")) {
    const Json& spring = value.Member("spring");
    ease->kind = EaseKind::Spring;
    ease->response = static_cast<float>(
        IsNumber(spring.Member("response")) ? spring.Member("response").DoubleOr(0.45) : 0.45);
    ease->damping = static_cast<float>(
        IsNumber(spring.Member("damping")) ? spring.Member("damping").DoubleOr(0.82) : 0.82);
    return true;
  }
  return false;
}

// "center" and "inView": the value when it is a boolean or an integer, true for any other kind.
bool ReadFlag(const Json& value) {
  const JsonKind kind = value.Kind();
  if (kind == JsonKind::kBool || kind == JsonKind::kInt || kind == JsonKind::kUnsigned) {
    return value.BoolOr(true);
  }
  return true;
}

void ReadVerbValue(const Json& value, const ReadContext& context, Cue* cue) {
  if (IsNumber(value)) {
    cue->value = value.DoubleOr(0);
    cue->hasValue = true;
  } else if (value.Kind() == JsonKind::kString) {
    const std::string text = SubstituteProps(value.StringOr(""), context);
    double number = 0;
    if (ParseNumberText(text, &number)) {
      cue->value = number;
      cue->hasValue = true;
    } else {
      cue->argument = text;
    }
  } else if (value.Kind() == JsonKind::kObject) {
    const Json& zoom = value.Member("zoom");
    if (value.Contains("zoom")) {
      cue->value = IsNumber(zoom) ? zoom.DoubleOr(1.4) : 1.4;
      cue->hasValue = true;
    }
    cue->argument = SubstituteProps(value.Member("anchor").StringOr(""), context);
    cue->targets.push_back("camera");
  } else {
    cue->argument.clear();
  }
}

void ReadCueList(const Json& value, Rational rate, ReadContext& context, std::vector<Cue>* out);

void ReadCommonKeys(const Json& object, Rational rate, ReadContext& context, Cue* cue) {
  if (object.Contains("center")) cue->center = ReadFlag(object.Member("center"));
  if (object.Contains("inView")) cue->inView = ReadFlag(object.Member("inView"));
  if (object.Contains("at")) {
    cue->placement = Placement::At;
    cue->at = ReadTime(object.Member("at"), rate, 0);
  } else if (object.Contains("after")) {
    cue->placement = Placement::After;
    cue->after = ReadTime(object.Member("after"), rate, 0);
  } else if (object.Contains("with") && object.Member("with").BoolOr(false)) {
    cue->placement = Placement::With;
  }
  if (object.Contains("for")) cue->duration = ReadTime(object.Member("for"), rate, -1);
  if (object.Contains("ease")) {
    if (ReadEase(object.Member("ease"), &cue->ease)) {
      cue->hasEase = true;
    } else {
      context.errors->push_back("unrecognized ease");
    }
  }
  const auto readEntrance = [&](const char* key, const char* error) {
    if (!object.Contains(key)) return;
    bool found = false;
    const Entrance entrance = ParseEntrance(object.Member(key).StringOr(""), &found);
    if (found) {
      cue->entrance = entrance;
    } else {
      cue->entrance = Entrance::None;
      context.errors->push_back(error);
    }
  };
  readEntrance("preset", "unrecognized preset");
  readEntrance("enter", "unrecognized entrance");
  if (object.Contains("except")) cue->except = ReadTargets(object.Member("except"), context);
  if (object.Contains("arguments")) cue->payload = object.Member("arguments").Dump(0);
  if (object.Contains("text"))
    cue->payload = SubstituteProps(object.Member("text").StringOr(""), context);
  if (object.Member("revealFrom").Kind() == JsonKind::kString) {
    bool found = false;
    const RevealEdge edge = ParseRevealEdge(object.Member("revealFrom").StringOr(""), &found);
    if (found) {
      cue->revealFrom = edge;
      cue->hasRevealFrom = true;
    }
  }
  const Json& stagger = object.Member("stagger");
  if (IsNumber(stagger)) {
    cue->stagger = stagger.DoubleOr(0);
  } else if (stagger.Kind() == JsonKind::kObject) {
    cue->stagger = ReadTime(stagger.Member("every"), rate, 0);
    const std::string order = stagger.Member("order").StringOr("");
    cue->staggerOrder = order == "reverse"      ? StaggerOrder::Reverse
                        : order == "center-out" ? StaggerOrder::CenterOut
                        : order == "edges-in"   ? StaggerOrder::EdgesIn
                                                : StaggerOrder::Forward;
  }
  const auto shaping = [&](const char* key, double* field) {
    if (IsNumber(object.Member(key))) *field = object.Member(key).DoubleOr(-1);
  };
  shaping("stretch", &cue->stretch);
  shaping("lean", &cue->lean);
  shaping("arc", &cue->arc);
  shaping("land", &cue->land);
  shaping("anticipate", &cue->anticipate);
  for (const auto& [key, value] : object.ObjectItems()) {
    bool found = false;
    const Channel channel = ParseChannel(key, &found);
    if (!found) continue;
    double number = 0;
    if (value.Kind() == JsonKind::kString) {
      const std::string text = value.StringOr("");
      number = LeadingNumber(text);
      if (!text.empty() && text.back() == '%') number /= 100;
    } else if (IsNumber(value) || value.Kind() == JsonKind::kBool) {
      number = value.DoubleOr(0);
    }
    cue->channels.push_back(ChannelSetting{channel, number});
  }
}

bool ReadCue(const Json& value, Rational rate, ReadContext& context, Cue* cue) {
  if (++*context.cuesRead > kMaxCues) {
    if (*context.cuesRead == kMaxCues + 1) {
      context.errors->push_back("the choreography expands into more than " +
                                std::to_string(kMaxCues) + " cues");
    }
    return false;
  }
  if (value.Kind() != JsonKind::kObject) {
    context.errors->push_back("a cue must be an object");
    return false;
  }
  if (value.Contains("use")) {
    const std::string name = value.Member("use").StringOr("");
    const auto def = context.defs.find(name);
    if (def == context.defs.end()) {
      context.errors->push_back("no def named " + name);
      return false;
    }
    if (context.depth > kMaxExpansionDepth) {
      context.errors->push_back("def " + name + " expands into itself");
      return false;
    }
    ReadContext inner = context;
    inner.depth += 1;
    for (const auto& [key, member] : value.ObjectItems()) {
      if (key == "use" || member.Kind() != JsonKind::kString) continue;
      inner.props[key] = SubstituteProps(member.StringOr(""), context);
    }
    cue->isGroup = true;
    cue->verb = Verb::Hold;
    const Json body = def->second;  // the def table may change under a deeper expansion's copy
    ReadCueList(body.Member("cues"), rate, inner, &cue->children);
    return true;
  }
  if (value.Contains("cues")) {
    cue->isGroup = true;
    ReadCueList(value.Member("cues"), rate, context, &cue->children);
  } else {
    int verb = 0;
    while (verb < kVerbCount && !value.Contains(kVerbNames[verb]))
      ++verb;
    if (verb == kVerbCount) {
      context.errors->push_back("a cue names no verb");
      return false;
    }
    cue->verb = static_cast<Verb>(verb);
    const Json& verbValue = value.Member(kVerbNames[verb]);
    if (cue->verb == Verb::Hold) {
      cue->duration = ReadTime(verbValue, rate, 0);
    } else if (TakesTargetList(cue->verb)) {
      cue->targets = ReadTargets(verbValue, context);
    } else {
      ReadVerbValue(verbValue, context, cue);
    }
    if (cue->verb == Verb::Dim && cue->targets.empty()) cue->targets = {"scrim"};
    if (cue->verb == Verb::Camera && cue->targets.empty()) cue->targets = {"camera"};
  }
  ReadCommonKeys(value, rate, context, cue);
  return true;
}

void ReadCueList(const Json& value, Rational rate, ReadContext& context, std::vector<Cue>* out) {
  if (value.Kind() != JsonKind::kArray) return;
  for (const Json& element : value.ArrayItems()) {
    Cue cue;
    if (ReadCue(element, rate, context, &cue)) out->push_back(std::move(cue));
  }
}

std::optional<std::string> ReadWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

bool MatchesLoosely(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const bool dashes = (a[i] == '-' || a[i] == '_') && (b[i] == '-' || b[i] == '_');
    if (a[i] != b[i] && !dashes) return false;
  }
  return true;
}

}  // namespace

Rational FpsToRational(double fps) {
  if (std::fabs(fps - 23.976) < 0.01) return {24000, 1001};
  if (std::fabs(fps - 29.97) < 0.01) return {30000, 1001};
  if (std::fabs(fps - 59.94) < 0.01) return {60000, 1001};
  const double rounded = std::round(fps);
  if (!(rounded > 0) || rounded > 1e9) return {60, 1};
  return {static_cast<std::int64_t>(rounded), 1};
}

bool ParseNumberText(std::string_view text, double* value) {
  if (text.empty()) return false;
  const std::string copy(text);
  char* stop = nullptr;
  errno = 0;
  const double number = strtod_l(copy.c_str(), &stop, platform::ClassicCLocale());
  if (stop == copy.c_str() || errno == ERANGE) return false;
  for (const char* rest = stop; *rest != '\0'; ++rest) {
    if (*rest != ' ' && *rest != '\t') return false;
  }
  *value = number;
  return true;
}

Entrance ParseEntrance(std::string_view text, bool* found) {
  for (std::size_t i = 0; i < std::size(kEntranceNames); ++i) {
    if (MatchesLoosely(text, kEntranceNames[i])) {
      *found = true;
      return static_cast<Entrance>(i);
    }
  }
  *found = false;
  return Entrance::None;
}

std::string_view EntranceName(Entrance entrance) {
  const auto index = static_cast<std::size_t>(entrance);
  return index < std::size(kEntranceNames) ? kEntranceNames[index] : std::string_view("none");
}

std::string_view VerbName(Verb verb) {
  const auto index = static_cast<std::size_t>(verb);
  return index < std::size(kVerbNames) ? kVerbNames[index] : std::string_view();
}

std::string_view ChannelName(Channel channel) {
  const auto index = static_cast<std::size_t>(channel);
  return index < std::size(kChannelNames) ? kChannelNames[index] : std::string_view();
}

Channel ParseChannel(std::string_view name, bool* found) {
  for (std::size_t i = 0; i < std::size(kChannelNames); ++i) {
    if (kChannelNames[i] == name) {
      *found = true;
      return static_cast<Channel>(i);
    }
  }
  *found = false;
  return Channel::Opacity;
}

RevealEdge ParseRevealEdge(std::string_view name, bool* found) {
  for (std::size_t i = 0; i < std::size(kEdgeNames); ++i) {
    if (kEdgeNames[i] == name) {
      *found = true;
      return static_cast<RevealEdge>(i);
    }
  }
  *found = false;
  return RevealEdge::Left;
}

ReadResult ReadText(std::string_view text, const PropOverrides& overrides,
                    const std::vector<std::string>& includeTexts) {
  ReadResult result;
  Json root;
  std::string parseError;
  if (!Json::Parse(text, &root, &parseError)) {
    result.errors.push_back("not valid JSON: " + parseError);
    return result;
  }
  if (root.Kind() != JsonKind::kObject) {
    result.errors.push_back("a choreography is a JSON object");
    return result;
  }
  Document& document = result.document;
  const std::int64_t version = root.Member("version").IntOr(1);
  if (version != 1) {
    result.errors.push_back("version " + std::to_string(version) +
                            " is not a version this build reads");
    return result;
  }
  document.app = root.Member("app").StringOr("");
  const Json& canvas = root.Member("canvas");
  document.canvasWidth = static_cast<std::int32_t>(canvas.Member("width").IntOr(1920));
  document.canvasHeight = static_cast<std::int32_t>(canvas.Member("height").IntOr(1080));
  document.canvasScale = static_cast<float>(canvas.Member("scale").DoubleOr(1.0));
  document.fps = FpsToRational(IsNumber(root.Member("fps")) ? root.Member("fps").DoubleOr(60) : 60);
  document.shutter = static_cast<float>(root.Member("shutter").DoubleOr(0));
  document.samples =
      static_cast<std::int32_t>(root.Member("samples").IntOr(document.shutter > 0 ? 6 : 1));

  std::size_t cuesRead = 0;
  ReadContext context{&result.errors, &cuesRead, {}, {}, 0};
  for (const auto& [name, value] : root.Member("props").ObjectItems()) {
    context.props[name] = value.Kind() == JsonKind::kString ? value.StringOr("") : value.Dump(0);
  }
  for (const auto& [name, value] : overrides)
    context.props[name] = value;
  for (const std::string& include : includeTexts) {
    Json included;
    if (!Json::Parse(include, &included)) continue;
    for (const auto& [name, def] : included.Member("defs").ObjectItems())
      context.defs[name] = def;
  }
  for (const auto& [name, def] : root.Member("defs").ObjectItems())
    context.defs[name] = def;

  ReadCueList(root.Member("setup"), document.fps, context, &document.setup);
  ReadCueList(root.Member("cues"), document.fps, context, &document.cues);
  if (document.cues.empty())
    result.errors.push_back("a choreography with no cues performs nothing");
  result.ok = result.errors.empty();
  return result;
}

ReadResult ReadFile(const std::filesystem::path& path, const PropOverrides& overrides) {
  const std::optional<std::string> text = ReadWholeFile(path);
  if (!text) {
    ReadResult result;
    result.errors.push_back("cannot read " + path.string());
    return result;
  }
  std::vector<std::string> includes;
  std::vector<std::filesystem::path> missing;
  Json root;
  if (Json::Parse(*text, &root)) {
    for (const Json& entry : root.Member("include").ArrayItems()) {
      const std::filesystem::path name(entry.StringOr(""));
      const std::filesystem::path resolved = name.is_absolute() ? name : path.parent_path() / name;
      if (std::optional<std::string> included = ReadWholeFile(resolved)) {
        includes.push_back(std::move(*included));
      } else {
        missing.push_back(resolved);
      }
    }
  }
  ReadResult result = ReadText(*text, overrides, includes);
  for (const std::filesystem::path& resolved : missing) {
    result.errors.push_back("cannot read include " + resolved.string());
    result.ok = false;
  }
  return result;
}

std::string SchemaJson() {
  Json schema = Json::MakeObject();
  schema.Set("version", 1);
  Json verbs = Json::MakeArray();
  for (const std::string_view name : kVerbNames)
    verbs.Append(std::string(name));
  schema.Set("verbs", std::move(verbs));
  Json channels = Json::MakeArray();
  for (const std::string_view name : kChannelNames)
    channels.Append(std::string(name));
  schema.Set("channels", std::move(channels));
  Json eases = Json::MakeArray();
  for (const char* name : {"linear", "smooth", "ease-out", "ease-in", "anticipate", "overshoot",
                           "spring-settle", "spring-pop", "spring-snap", "bounce"})
    eases.Append(name);
  schema.Set("eases", std::move(eases));
  Json presets = Json::MakeArray();
  for (std::size_t i = 1; i < std::size(kEntranceNames); ++i)
    presets.Append(std::string(kEntranceNames[i]));
  schema.Set("presets", std::move(presets));
  Json placement = Json::MakeArray();
  for (const char* name : {"at", "after", "with"})
    placement.Append(name);
  schema.Set("placement", std::move(placement));
  Json targets = Json::MakeArray();
  for (const char* name : {"panel:<id>", "element:<name>", "camera", "scrim", "pointer"})
    targets.Append(name);
  schema.Set("targets", std::move(targets));
  schema.Set("notes",
             "Cues run one after another unless they say `at`, `after`, or `with`. Times are "
             "seconds, or a frame count written as \"144f\". A channel a cue does not name is not "
             "touched.");
  return schema.Dump(2);
}

}  // namespace crl::ui::choreo
