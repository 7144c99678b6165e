#pragma once

#include <string>

#include "platform/json/json.h"
#include "ui/core/element.h"

namespace crl::ui::dock {

class DockWindowHost;

// The base of every editor panel the docking system can show as a tab, move, float, maximize
// and close. Panels are made by the registry's factories and owned by the dock manager.
class DockablePanel : public Element {
 public:
  DockablePanel(std::u16string panelId, std::u16string title);

  // Operations the dock host and manager call; all do nothing by default.
  virtual platform::Json SavePanelState() { return platform::Json(); }
  virtual void RestorePanelState(const platform::Json&) {}
  virtual void ResetPanelState() {}
  virtual void OnActivated() {}
  virtual void OnHidden() {}
  virtual void OnWindowHostChanged(DockWindowHost*) {}
  virtual void Tick(double) {}
  virtual Size MinimumSize() const { return {}; }

  void PaintBackground(Renderer& renderer) override;
  void PaintOverlay(Renderer& renderer) override;
  bool IsDockablePanel() const override { return true; }

  void SetTitle(std::u16string title);
  void SetLiteralTitle(bool literal);
  void SetPlaying(bool playing);
  const std::u16string& PanelId() const { return panelId_; }
  const std::u16string& Title() const { return title_; }
  bool LiteralTitle() const { return literalTitle_; }
  bool Playing() const { return playing_; }
  DockWindowHost* WindowHost() const { return windowHost_; }
  void SetWindowHostReference(DockWindowHost* host) { windowHost_ = host; }

 private:
  std::u16string panelId_;
  std::u16string title_;
  bool literalTitle_ = false;
  bool playing_ = false;
  DockWindowHost* windowHost_ = nullptr;
};

}  // namespace crl::ui::dock
