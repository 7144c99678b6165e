#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ui/controls/basic/button.h"
#include "ui/controls/basic/label.h"
#include "ui/core/element.h"
#include "ui/text_editing/text_area.h"

namespace crl::ui {

// The application's logo, name, tagline, description, build line and link buttons; in its compact
// form a small card or a splash picture the owner shows briefly.
class AboutDialog : public Element {
 public:
  AboutDialog();

  void Show();
  void Open() { Show(); }
  void Dismiss();
  void SetTexts(std::u16string productName, std::u16string productTagline,
                std::u16string productDescription,
                std::vector<std::pair<std::u16string, std::u16string>> linkList,
                std::u16string date);
  // "Version {0}", "File format {0}" and "Built {0}" joined by " | ", after the extra line; only
  // "Build: {0}" when nothing but a build date is known.
  std::u16string BuildLine() const;
  std::u16string BuildInfoText() const { return BuildLine(); }
  bool IsOpen() const { return open; }

  Element* HitTest(Point point) override;
  bool OnPointerMove(PointerEvent& e) override;
  bool OnPointerUp(PointerEvent& e) override;
  bool OnKeyDown(KeyEvent& e) override;
  int32_t GetCursor(Point point, KeyMod mods) override;
  Size OnMeasure(const SizeConstraints& c) override;
  void OnArrange(const Rect& content) override;
  void OnPaint(Renderer& renderer) override;
  void PaintBackground(Renderer& renderer) override;

  std::function<void()> onClosed;
  // Opens a link's target; the system's handler unless replaced.
  std::function<bool(const std::u16string&)> openLink;
  bool open = false;
  bool compact = false;
  std::u16string name, tagline, description, version, fileFormat, extraLine, buildDate,
      compactNote, compactFooter;
  std::vector<std::pair<std::u16string, std::u16string>> links;  // label, target
  uint32_t logoImage = 0;
  uint32_t splashImage = 0;
  Rect cardRect;
  Rect logoRect;
  Rect closeRect;
  std::vector<Rect> linkRects;
  int32_t hoveredLink = -1;

 private:
  int32_t LinkAt(Point p) const;
  void PaintSplash(Renderer& renderer);
};

// The text an AI agent needs to connect to the running application, with Copy and Close and an
// optional "Follow Agent's Work" switch.
class AgentInstructionsDialog : public Element {
 public:
  AgentInstructionsDialog();

  void Show();
  void Open() { Show(); }
  // Selects the whole text and hands it to onCopy, else to the clipboard; says how it went.
  void Copy();
  void Dismiss();
  void SetFollowChecked(bool on);
  void SetFollowVisible(bool on);
  bool IsOpen() const { return open; }

  Element* HitTest(Point point) override;
  bool OnPointerUp(PointerEvent& e) override;
  bool OnKeyDown(KeyEvent& e) override;
  Size OnMeasure(const SizeConstraints& c) override;
  void OnArrange(const Rect& content) override;
  void OnPaint(Renderer& renderer) override;
  void PaintBackground(Renderer& renderer) override;

  std::function<void()> onClosed;
  std::function<void(bool)> onFollowChanged;
  std::function<bool(TextArea&)> onCopy;
  // The current instructions; the automation side supplies them.
  std::function<std::u16string()> instructions;
  bool open = false;
  bool copied = false;
  bool copyFailed = false;
  std::u16string text;
  Rect cardRect;
  Rect headerRect;
  std::shared_ptr<CopyOnClickTextArea> textView;
  std::shared_ptr<Button> copyButton;
  std::shared_ptr<Button> closeButton;
  std::shared_ptr<CheckBox> followSwitch;
};

}  // namespace crl::ui
