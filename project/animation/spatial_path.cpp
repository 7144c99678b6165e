#include <algorithm>
#include <cmath>
#include <optional>

#include "project/animation/key_times.h"
#include "project/animation/motion.h"

namespace rhv::project {
namespace {

constexpr double kTinyLength = 1e-12;

// The position keys of both curves around a time.
struct Neighbours {
  bool exact = false;  // a key of either curve sits at the time
  std::optional<std::int64_t> prev;
  std::optional<std::int64_t> next;
};

enum class PrevRule {
  AtOrBefore,  // the path: the segment that holds the time starts at prev
  Before,      // a key: its neighbours on either side
};

void AddNeighbours(const Curve& curve, std::int64_t time, PrevRule rule, Neighbours& n) {
  const CowArray<CurveKey>& keys = curve.keys;
  const std::size_t lower = LowerBoundIndex(keys.begin(), keys.end(), time);
  const std::size_t upper = UpperBoundIndex(keys.begin(), keys.end(), time);
  if (lower < upper) n.exact = true;
  const std::size_t prevEnd = rule == PrevRule::AtOrBefore ? upper : lower;
  if (prevEnd > 0 && (!n.prev || keys[prevEnd - 1].time > *n.prev)) {
    n.prev = keys[prevEnd - 1].time;
  }
  if (upper < keys.size() && (!n.next || keys[upper].time < *n.next)) n.next = keys[upper].time;
}

Neighbours NeighboursOf(const Motion& motion, std::int64_t time, PrevRule rule) {
  Neighbours n;
  AddNeighbours(motion.positionX, time, rule, n);
  AddNeighbours(motion.positionY, time, rule, n);
  return n;
}

Point2 Minus(Point2 a, Point2 b) {
  return {a.x - b.x, a.y - b.y};
}
double Length(Point2 p) {
  return std::hypot(p.x, p.y);
}

Point2 Normalised(Point2 p) {
  const double length = Length(p);
  if (!(length > kTinyLength)) return {};
  return {p.x / length, p.y / length};
}

bool IsZero(double x, double y) {
  return x == 0.0 && y == 0.0;
}

bool IsKnown(SpatialInterpolation interpolation) {
  const auto number = static_cast<std::int32_t>(interpolation);
  return number >= 0 && number <= 3;
}

// The index of the spatial key at exactly the time in a private list, or none.
std::optional<std::size_t> IndexAt(const std::vector<SpatialPositionKey>& list, std::int64_t time) {
  const std::size_t index = LowerBoundIndex(list.data(), list.data() + list.size(), time);
  if (index < list.size() && list[index].time == time) return index;
  return std::nullopt;
}

void SetIn(SpatialPositionKey& key, const SpatialTangents& t) {
  key.inTangentX = t.hasIn ? t.inX : 0.0;
  key.inTangentY = t.hasIn ? t.inY : 0.0;
}

void SetOut(SpatialPositionKey& key, const SpatialTangents& t) {
  key.outTangentX = t.hasOut ? t.outX : 0.0;
  key.outTangentY = t.hasOut ? t.outY : 0.0;
}

}  // namespace

SpatialTangents Motion::SpatialTangentsAt(std::int64_t time) const {
  const Neighbours n = NeighboursOf(*this, time, PrevRule::Before);
  const SpatialPositionKey* key = FindSpatialKey(time);
  if (!n.exact || key == nullptr) return {};
  if (key->interpolation == SpatialInterpolation::AutoBezier) return AutoSpatialTangents(time);

  // A linear key with zero tangents leaves both of its segments straight.
  const bool linear = key->interpolation == SpatialInterpolation::Linear;
  SpatialTangents t;
  if (n.prev && (!linear || !IsZero(key->inTangentX, key->inTangentY))) {
    t.hasIn = true;
    t.inX = key->inTangentX;
    t.inY = key->inTangentY;
  }
  if (n.next && (!linear || !IsZero(key->outTangentX, key->outTangentY))) {
    t.hasOut = true;
    t.outX = key->outTangentX;
    t.outY = key->outTangentY;
  }
  return t;
}

SpatialTangents Motion::AutoSpatialTangents(std::int64_t time) const {
  const Neighbours n = NeighboursOf(*this, time, PrevRule::Before);
  if (!n.exact) return {};
  // Distances are measured in square pixels: X is divided by the pixel aspect.
  const double aspect = positionSpatialAspect;
  const auto square = [&](std::int64_t at) {
    return Point2{positionX.ValueAt(at) / aspect, positionY.ValueAt(at)};
  };
  const Point2 current = square(time);

  SpatialTangents t;
  Point2 direction;
  if (n.prev) {
    const Point2 previous = square(*n.prev);
    direction = Normalised(Minus(n.next ? square(*n.next) : current, previous));
    const double length = Length(Minus(current, previous));
    t.hasIn = true;
    t.inX = -direction.x * length / 3.0;
    t.inY = -direction.y * length / 3.0;
  } else if (n.next) {
    direction = Normalised(Minus(square(*n.next), current));
  }
  if (n.next) {
    const double length = Length(Minus(square(*n.next), current));
    t.hasOut = true;
    t.outX = direction.x * length / 3.0;
    t.outY = direction.y * length / 3.0;
  }
  t.inX *= aspect;
  t.outX *= aspect;
  return t;
}

Point2 Motion::PositionAt(std::int64_t time) const {
  const Point2 plain{positionX.ValueAt(time), positionY.ValueAt(time)};
  if (positionSpatial.empty()) return plain;
  const Neighbours n = NeighboursOf(*this, time, PrevRule::AtOrBefore);
  if (!n.prev || !n.next || *n.prev >= *n.next) return plain;
  const SpatialTangents start = SpatialTangentsAt(*n.prev);
  const SpatialTangents end = SpatialTangentsAt(*n.next);
  if (!start.hasOut && !end.hasIn) return plain;

  const Point2 p0{positionX.ValueAt(*n.prev), positionY.ValueAt(*n.prev)};
  const Point2 p3{positionX.ValueAt(*n.next), positionY.ValueAt(*n.next)};
  const double dx = p3.x - p0.x;
  const double dy = p3.y - p0.y;

  // The position curves set the pace along the segment; the path only bends it. Progress is
  // read from the axis that moves further.
  double u = 0.0;
  if (std::fabs(dx) / positionSpatialAspect >= std::fabs(dy) && std::fabs(dx) > kTinyLength) {
    u = (plain.x - p0.x) / dx;
  } else if (std::fabs(dy) > kTinyLength) {
    u = (plain.y - p0.y) / dy;
  } else {
    u = TicksBetween(*n.prev, time) / TicksBetween(*n.prev, *n.next);
  }
  u = std::clamp(u, 0.0, 1.0);

  const Point2 p1{p0.x + start.outX, p0.y + start.outY};
  const Point2 p2{p3.x + end.inX, p3.y + end.inY};
  const double v = 1.0 - u;
  const auto bezier = [&](double a, double b, double c, double d) {
    return v * v * v * a + 3.0 * v * v * u * b + 3.0 * v * u * u * c + u * u * u * d;
  };
  return {bezier(p0.x, p1.x, p2.x, p3.x), bezier(p0.y, p1.y, p2.y, p3.y)};
}

bool Motion::SetSpatialInterpolation(std::int64_t time, SpatialInterpolation interpolation) {
  // A number the project file cannot name would make the saved project unreadable.
  if (!IsKnown(interpolation)) return false;
  const Neighbours n = NeighboursOf(*this, time, PrevRule::Before);
  if (!n.exact) return false;
  const SpatialPositionKey* existing = FindSpatialKey(time);
  const SpatialInterpolation old =
      existing != nullptr ? existing->interpolation : SpatialInterpolation::Linear;
  if (interpolation == old) return false;
  SpatialTangents t = SpatialTangentsAt(time);

  if (interpolation == SpatialInterpolation::Linear) {
    std::vector<SpatialPositionKey>& list = positionSpatial.Edit();
    if (const auto at = IndexAt(list, time)) {
      list[*at] = SpatialPositionKey{.time = time};
    }
    // The straight segments on either side lose the tangents that faced this key.
    if (n.prev) {
      if (const auto at = IndexAt(list, *n.prev);
          at && list[*at].interpolation == SpatialInterpolation::Linear) {
        list[*at].outTangentX = 0.0;
        list[*at].outTangentY = 0.0;
      }
    }
    if (n.next) {
      if (const auto at = IndexAt(list, *n.next);
          at && list[*at].interpolation == SpatialInterpolation::Linear) {
        list[*at].inTangentX = 0.0;
        list[*at].inTangentY = 0.0;
      }
    }
    // Linear keys with zero tangents say nothing the position keys do not.
    std::erase_if(list, [](const SpatialPositionKey& key) {
      return key == SpatialPositionKey{.time = key.time};
    });
    if (list.empty()) positionSpatial.clear();
    return true;
  }

  if (!t.hasIn && !t.hasOut) t = AutoSpatialTangents(time);
  const bool bendsStraightKey =
      interpolation == SpatialInterpolation::Bezier && old == SpatialInterpolation::Linear;
  if (bendsStraightKey) {
    // Fresh handles a third of the way towards each neighbour, in frame pixels.
    t = {};
    const Point2 here{positionX.ValueAt(time), positionY.ValueAt(time)};
    if (n.prev) {
      EnsureSpatialKey(*n.prev);
      t.hasIn = true;
      t.inX = (positionX.ValueAt(*n.prev) - here.x) / 3.0;
      t.inY = (positionY.ValueAt(*n.prev) - here.y) / 3.0;
    }
    if (n.next) {
      EnsureSpatialKey(*n.next);
      t.hasOut = true;
      t.outX = (positionX.ValueAt(*n.next) - here.x) / 3.0;
      t.outY = (positionY.ValueAt(*n.next) - here.y) / 3.0;
    }
  }

  EnsureSpatialKey(time);
  std::vector<SpatialPositionKey>& list = positionSpatial.Edit();
  SpatialPositionKey& key = list[*IndexAt(list, time)];
  key.interpolation = interpolation;
  SetIn(key, t);
  SetOut(key, t);

  if (bendsStraightKey) {
    // Straight neighbours bend to meet the new curve.
    if (n.prev && t.hasIn) {
      SpatialPositionKey& previous = list[*IndexAt(list, *n.prev)];
      if (previous.interpolation == SpatialInterpolation::Linear &&
          IsZero(previous.outTangentX, previous.outTangentY)) {
        previous.outTangentX = -t.inX;
        previous.outTangentY = -t.inY;
      }
    }
    if (n.next && t.hasOut) {
      SpatialPositionKey& following = list[*IndexAt(list, *n.next)];
      if (following.interpolation == SpatialInterpolation::Linear &&
          IsZero(following.inTangentX, following.inTangentY)) {
        following.inTangentX = -t.outX;
        following.inTangentY = -t.outY;
      }
    }
  }

  if (interpolation == SpatialInterpolation::AutoBezier) {
    // Computed from the neighbours whenever they are needed.
    key.inTangentX = key.inTangentY = key.outTangentX = key.outTangentY = 0.0;
  } else if (interpolation == SpatialInterpolation::ContinuousBezier) {
    Point2 direction;
    double inLength = 0.0;
    if (t.hasOut) {
      direction = Normalised({t.outX, t.outY});
      inLength = t.hasIn ? Length({t.inX, t.inY}) : 0.0;
    } else if (t.hasIn) {
      direction = Normalised({-t.inX, -t.inY});
      inLength = Length({t.inX, t.inY});
    }
    const double outLength = t.hasOut ? Length({t.outX, t.outY}) : 0.0;
    key.inTangentX = -direction.x * inLength;
    key.inTangentY = -direction.y * inLength;
    key.outTangentX = direction.x * outLength;
    key.outTangentY = direction.y * outLength;
  }
  return true;
}

bool Motion::SetSpatialTangent(std::int64_t time, SpatialTangentSide side, double x, double y,
                               bool breakLink) {
  if (!std::isfinite(x) || !std::isfinite(y)) return false;
  if (side != SpatialTangentSide::Out && side != SpatialTangentSide::In) return false;
  const SpatialTangents t = SpatialTangentsAt(time);
  if (side == SpatialTangentSide::In ? !t.hasIn : !t.hasOut) return false;
  const SpatialPositionKey* found = FindSpatialKey(time);
  if (found == nullptr) return false;

  // Worked on a copy, so a tangent set to what it already is does not detach the path.
  SpatialPositionKey key = *found;
  bool changed = false;
  if (key.interpolation == SpatialInterpolation::AutoBezier) {
    // The computed tangents become the key's own, the starting point of the edit.
    SetIn(key, t);
    SetOut(key, t);
    key.interpolation =
        breakLink ? SpatialInterpolation::Bezier : SpatialInterpolation::ContinuousBezier;
    changed = true;
  } else if (key.interpolation == SpatialInterpolation::Linear ||
             (key.interpolation == SpatialInterpolation::ContinuousBezier && breakLink)) {
    key.interpolation = SpatialInterpolation::Bezier;
    changed = true;
  }

  const bool editsIn = side == SpatialTangentSide::In;
  double& editedX = editsIn ? key.inTangentX : key.outTangentX;
  double& editedY = editsIn ? key.inTangentY : key.outTangentY;
  if (editedX != x || editedY != y) {
    editedX = x;
    editedY = y;
    changed = true;
  }

  if (key.interpolation == SpatialInterpolation::ContinuousBezier) {
    // The other tangent turns to point exactly opposite and keeps its length.
    double& otherX = editsIn ? key.outTangentX : key.inTangentX;
    double& otherY = editsIn ? key.outTangentY : key.inTangentY;
    const Point2 direction = Normalised({-x, -y});
    double otherLength = Length({otherX, otherY});
    if (!(otherLength > kTinyLength)) otherLength = Length({x, y});
    const double newX = direction.x * otherLength;
    const double newY = direction.y * otherLength;
    if (otherX != newX || otherY != newY) {
      otherX = newX;
      otherY = newY;
      changed = true;
    }
  }

  if (changed) {
    std::vector<SpatialPositionKey>& list = positionSpatial.Edit();
    list[*IndexAt(list, time)] = key;
  }
  return changed;
}

}  // namespace rhv::project
