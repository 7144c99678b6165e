#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ui/render/chrome_painter.h"
#include "ui/render/recording_renderer.h"

namespace crl::ui::testing {

// A chrome painter that writes each part it is asked for as one line, "part state fill @ x y w h"
// ("26 0x18 #1C3A44 @ 1 1 160 28"), so a view's choice of parts, states and colours is checked
// as a list. The painter's look queries are fields.
class ChromePartLog : public ChromePainter {
 public:
  Rect PaintSurface(Renderer&, uint8_t part, const ChromeSurface& s) override {
    char state[8];
    std::snprintf(state, sizeof state, "0x%02X", s.state);
    lines.push_back(std::to_string(part) + " " + state + " " + FormatCallColor(s.fill) + " @ " +
                    FormatCallNumber(s.bounds.x) + " " + FormatCallNumber(s.bounds.y) + " " +
                    FormatCallNumber(s.bounds.width) + " " + FormatCallNumber(s.bounds.height));
    return s.bounds;
  }
  bool FixedScrollThumb() const override { return fixedThumb; }
  bool HidesIdleScrollBar() const override { return hidesIdle; }
  bool InvertsPressed() const override { return invertsPressed; }
  Insets PopupShadowOutsets() const override { return popupInsets; }
  Insets WindowFrameInsets() const override { return frameInsets; }
  CaptionSpec GetCaptionSpec() const override {
    return hasCaptionSpec ? captionSpec : ChromePainter::GetCaptionSpec();
  }

  std::vector<std::string> Take() { return std::exchange(lines, {}); }
  // The lines whose part number is `part`.
  std::vector<std::string> OfPart(int part) const {
    std::vector<std::string> out;
    const std::string prefix = std::to_string(part) + " ";
    for (const std::string& line : lines) {
      if (line.compare(0, prefix.size(), prefix) == 0) out.push_back(line);
    }
    return out;
  }

  std::vector<std::string> lines;
  bool fixedThumb = false;
  bool hidesIdle = false;
  bool invertsPressed = false;
  Insets popupInsets;
  Insets frameInsets;
  bool hasCaptionSpec = false;
  CaptionSpec captionSpec;
};

// Installs a part log as the current painter for the life of the object.
class ScopedChromePartLog {
 public:
  ScopedChromePartLog() : log(std::make_shared<ChromePartLog>()) { SetChromePainter(log); }
  ~ScopedChromePartLog() { SetChromePainter(nullptr); }
  ScopedChromePartLog(const ScopedChromePartLog&) = delete;
  ScopedChromePartLog& operator=(const ScopedChromePartLog&) = delete;
  ChromePartLog* operator->() const { return log.get(); }

  std::shared_ptr<ChromePartLog> log;
};

}  // namespace crl::ui::testing
