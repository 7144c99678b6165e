#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ui/render/chrome_painter.h"
#include "ui/render/recording_renderer.h"

namespace crl::ui::testing {

// A chrome painter that writes every part it is asked for as one line ("part 2 state 0x21 fill
// #16191E border #262C33 1 radius 6 elevation 1 at 10 10 80 30"), so a control's face choice is
// checked as text. Its look switches (accent buttons, inverted presses, classic look) are fields.
class RecordingChromePainter : public ChromePainter {
 public:
  Rect PaintSurface(Renderer&, uint8_t part, const ChromeSurface& s) override {
    char state[8];
    std::snprintf(state, sizeof(state), "0x%02X", s.state);
    parts.push_back("part " + std::to_string(part) + " state " + state + " fill " +
                    FormatCallColor(s.fill) + " border " + FormatCallColor(s.borderColor) + " " +
                    FormatCallNumber(s.borderWidth) + " radius " + FormatCallNumber(s.cornerRadius) +
                    " elevation " + std::to_string(s.elevation) + " at " +
                    FormatCallNumber(s.bounds.x) + " " + FormatCallNumber(s.bounds.y) + " " +
                    FormatCallNumber(s.bounds.width) + " " + FormatCallNumber(s.bounds.height));
    return s.bounds;
  }
  bool AccentButtons() const override { return accentButtons; }
  bool InvertsPressed() const override { return invertsPressed; }
  bool ClassicLook() const override { return classic; }
  Size PressedContentOffset() const override { return pressedOffset; }
  Insets WindowFrameInsets() const override { return frameInsets; }
  Insets PopupShadowOutsets() const override { return shadowOutsets; }

  std::vector<std::string> TakeParts() { return std::exchange(parts, {}); }

  std::vector<std::string> parts;
  bool accentButtons = true;
  bool invertsPressed = false;
  bool classic = false;
  Size pressedOffset;
  Insets frameInsets;
  Insets shadowOutsets;
};

// Installs a recording painter for the life of the object and puts the default one back after.
class ScopedRecordingChrome {
 public:
  ScopedRecordingChrome() : painter(std::make_shared<RecordingChromePainter>()) {
    SetChromePainter(painter);
  }
  ~ScopedRecordingChrome() { SetChromePainter(nullptr); }
  ScopedRecordingChrome(const ScopedRecordingChrome&) = delete;
  ScopedRecordingChrome& operator=(const ScopedRecordingChrome&) = delete;

  std::shared_ptr<RecordingChromePainter> painter;
};

}  // namespace crl::ui::testing
