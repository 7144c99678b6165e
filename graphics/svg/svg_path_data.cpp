#include <cmath>
#include <cstddef>
#include <string_view>

#include "graphics/svg/svg_parser_state.h"

namespace rhv::media {

namespace {

constexpr float kArcPi = 3.1415927f;
constexpr int kMaxCommandNumbers = 10;

bool IsPathSeparator(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == ',';
}

int NumbersPerCommand(char command) {
  switch (command) {
    case 'M': case 'm': case 'L': case 'l': case 'T': case 't': return 2;
    case 'H': case 'h': case 'V': case 'v': return 1;
    case 'C': case 'c': return 6;
    case 'S': case 's': case 'Q': case 'q': return 4;
    case 'A': case 'a': return 7;
    case 'Z': case 'z': return 0;
    default: return -1;
  }
}

float VectorAngle(float ux, float uy, float vx, float vy) {
  const float lengths = std::sqrt(ux * ux + uy * uy) * std::sqrt(vx * vx + vy * vy);
  float ratio = (ux * vx + uy * vy) / lengths;
  if (!(ratio >= -1.0f)) ratio = -1.0f;
  if (ratio > 1.0f) ratio = 1.0f;
  return (ux * vy < uy * vx ? -1.0f : 1.0f) * std::acos(ratio);
}

// The position of a path command: the current point and the control point S and T reflect.
struct PathCursor {
  float x = 0.0f;
  float y = 0.0f;
  float controlX = 0.0f;
  float controlY = 0.0f;
};

}  // namespace

// Endpoint to centre conversion of the SVG implementation notes, then at most 90° per cubic.
static void AppendSvgArc(SvgParser& parser, PathCursor& at, const float* n, bool relative) {
  float rx = std::fabs(n[0]);
  float ry = std::fabs(n[1]);
  const float rotation = n[2] / 180.0f * kArcPi;
  const bool largeArc = std::fabs(n[3]) > 1e-6f;
  const bool sweep = std::fabs(n[4]) > 1e-6f;
  const float x1 = at.x;
  const float y1 = at.y;
  const float x2 = relative ? at.x + n[5] : n[5];
  const float y2 = relative ? at.y + n[6] : n[6];
  at.x = x2;
  at.y = y2;

  float dx = x1 - x2;
  float dy = y1 - y2;
  const float chord = std::sqrt(dx * dx + dy * dy);
  if (chord < 1e-6f || rx < 1e-6f || ry < 1e-6f) {
    parser.LineTo(x2, y2);
    return;
  }
  const float sinR = std::sin(rotation);
  const float cosR = std::cos(rotation);
  const float x1p = cosR * dx / 2.0f + sinR * dy / 2.0f;
  const float y1p = -sinR * dx / 2.0f + cosR * dy / 2.0f;
  const float lambda = x1p * x1p / (rx * rx) + y1p * y1p / (ry * ry);
  if (lambda > 1.0f) {
    rx *= std::sqrt(lambda);
    ry *= std::sqrt(lambda);
  }
  float sa = rx * rx * ry * ry - rx * rx * y1p * y1p - ry * ry * x1p * x1p;
  const float sb = rx * rx * y1p * y1p + ry * ry * x1p * x1p;
  if (sa < 0.0f) sa = 0.0f;
  float s = sb > 0.0f ? std::sqrt(sa / sb) : 0.0f;
  if (largeArc == sweep) s = -s;
  const float cxp = s * rx * y1p / ry;
  const float cyp = s * -ry * x1p / rx;
  const float cx = (x1 + x2) / 2.0f + cosR * cxp - sinR * cyp;
  const float cy = (y1 + y2) / 2.0f + sinR * cxp + cosR * cyp;
  const float ux = (x1p - cxp) / rx;
  const float uy = (y1p - cyp) / ry;
  const float vx = (-x1p - cxp) / rx;
  const float vy = (-y1p - cyp) / ry;
  const float startAngle = VectorAngle(1.0f, 0.0f, ux, uy);
  float sweepAngle = VectorAngle(ux, uy, vx, vy);
  if (!sweep && sweepAngle > 0.0f) {
    sweepAngle -= 2.0f * kArcPi;
  } else if (sweep && sweepAngle < 0.0f) {
    sweepAngle += 2.0f * kArcPi;
  }
  // Huge or infinite coordinates leave no usable angle; the arc then falls back to its chord.
  if (!std::isfinite(startAngle) || !std::isfinite(sweepAngle) || !std::isfinite(cx) ||
      !std::isfinite(cy)) {
    parser.LineTo(x2, y2);
    return;
  }

  const SvgTransform t{cosR, sinR, -sinR, cosR, cx, cy};
  const int divisions = static_cast<int>(std::fabs(sweepAngle) / (kArcPi * 0.5f) + 1.0f);
  float h = sweepAngle / static_cast<float>(divisions) / 2.0f;
  h = (h < 1e-3f && h > -1e-3f) ? h * 0.5f : (1.0f - std::cos(h)) / std::sin(h);
  float kappa = std::fabs(4.0f / 3.0f * h);
  if (sweepAngle < 0.0f) kappa = -kappa;

  float px = 0.0f, py = 0.0f, ptx = 0.0f, pty = 0.0f;
  for (int i = 0; i <= divisions; ++i) {
    const float angle =
        startAngle + sweepAngle * (static_cast<float>(i) / static_cast<float>(divisions));
    const float ca = std::cos(angle);
    const float sa2 = std::sin(angle);
    float x = 0.0f, y = 0.0f;
    ApplySvgTransform(t, ca * rx, sa2 * ry, x, y);
    const float tx = (-sa2 * rx * kappa) * t.a + (ca * ry * kappa) * t.c;
    const float ty = (-sa2 * rx * kappa) * t.b + (ca * ry * kappa) * t.d;
    if (i > 0) parser.CubicTo(px + ptx, py + pty, x - tx, y - ty, x, y);
    px = x;
    py = y;
    ptx = tx;
    pty = ty;
  }
}

void SvgParser::ReadPathData(std::string_view data) {
  ResetPath();
  char command = '\0';
  int needed = 0;
  float n[kMaxCommandNumbers] = {};
  int count = 0;
  bool started = false;
  PathCursor at;

  const auto runCommand = [&] {
    const bool rel = command >= 'a' && command <= 'z';
    const float ox = rel ? at.x : 0.0f;
    const float oy = rel ? at.y : 0.0f;
    switch (command) {
      case 'M': case 'm':
        at.x = ox + n[0];
        at.y = oy + n[1];
        MoveTo(at.x, at.y);
        command = rel ? 'l' : 'L';
        needed = 2;
        at.controlX = at.x;
        at.controlY = at.y;
        started = true;
        break;
      case 'L': case 'l': case 'H': case 'h': case 'V': case 'v': {
        const char upper = rel ? static_cast<char>(command - 'a' + 'A') : command;
        if (upper != 'V') at.x = ox + n[0];
        if (upper == 'L') at.y = oy + n[1];
        if (upper == 'V') at.y = oy + n[0];
        LineTo(at.x, at.y);
        at.controlX = at.x;
        at.controlY = at.y;
        break;
      }
      case 'C': case 'c':
        CubicTo(ox + n[0], oy + n[1], ox + n[2], oy + n[3], ox + n[4], oy + n[5]);
        at.controlX = ox + n[2];
        at.controlY = oy + n[3];
        at.x = ox + n[4];
        at.y = oy + n[5];
        break;
      case 'S': case 's': {
        const float c1x = 2.0f * at.x - at.controlX;
        const float c1y = 2.0f * at.y - at.controlY;
        CubicTo(c1x, c1y, ox + n[0], oy + n[1], ox + n[2], oy + n[3]);
        at.controlX = ox + n[0];
        at.controlY = oy + n[1];
        at.x = ox + n[2];
        at.y = oy + n[3];
        break;
      }
      case 'Q': case 'q': case 'T': case 't': {
        const bool smooth = command == 'T' || command == 't';
        const float qx = smooth ? 2.0f * at.x - at.controlX : ox + n[0];
        const float qy = smooth ? 2.0f * at.y - at.controlY : oy + n[1];
        const float ex = smooth ? ox + n[0] : ox + n[2];
        const float ey = smooth ? oy + n[1] : oy + n[3];
        CubicTo(at.x + 2.0f / 3.0f * (qx - at.x), at.y + 2.0f / 3.0f * (qy - at.y),
                ex + 2.0f / 3.0f * (qx - ex), ey + 2.0f / 3.0f * (qy - ey), ex, ey);
        at.controlX = qx;
        at.controlY = qy;
        at.x = ex;
        at.y = ey;
        break;
      }
      case 'A': case 'a':
        AppendSvgArc(*this, at, n, rel);
        at.controlX = at.x;
        at.controlY = at.y;
        break;
      default:
        break;
    }
  };

  std::size_t i = 0;
  while (i < data.size()) {
    if (IsPathSeparator(data[i])) {
      ++i;
      continue;
    }
    const char c = data[i];
    const bool arcFlag = (command == 'A' || command == 'a') && (count == 3 || count == 4);
    if (arcFlag && (c == '0' || c == '1')) {
      if (count < kMaxCommandNumbers) n[count++] = static_cast<float>(c - '0');
      ++i;
    } else if (StartsSvgNumber(c)) {
      double value = 0.0;
      i += ReadSvgNumber(data.substr(i), value);
      if (count < kMaxCommandNumbers) n[count++] = static_cast<float>(value);
    } else {
      ++i;
      command = c;
      count = 0;
      if (c == 'M' || c == 'm') {
        if (HasPathPoints()) CommitPath(false);
        ResetPath();
      } else if (!started) {
        command = '\0';
      }
      if (command == 'Z' || command == 'z') {
        if (HasPathPoints()) {
          at.x = FirstPathX();
          at.y = FirstPathY();
          at.controlX = at.x;
          at.controlY = at.y;
          CommitPath(true);
        }
        ResetPath();
        MoveTo(at.x, at.y);
      }
      needed = NumbersPerCommand(command);
      if (needed < 0) {
        command = '\0';
        needed = 0;
      }
      continue;
    }
    if (count >= needed) {
      runCommand();
      count = 0;
    }
  }
  if (HasPathPoints()) CommitPath(false);
}

}  // namespace rhv::media
