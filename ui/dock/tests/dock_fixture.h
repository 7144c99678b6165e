#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ui/dock/dock_host.h"
#include "ui/dock/dock_manager.h"
#include "ui/dock/dockable_panel.h"
#include "ui/window/headless_backend.h"
#include "ui/window/message_pump.h"
#include "ui/window/window.h"

namespace crl::ui::dock::testing {

class TestPanel : public DockablePanel {
 public:
  TestPanel(std::u16string id, std::vector<std::string>* log)
      : DockablePanel(id, id + u" title"), log_(log) {
    focusable = true;
  }
  void OnHidden() override { log_->push_back(Narrow() + ".hidden"); }
  void OnActivated() override { log_->push_back(Narrow() + ".activated"); }
  platform::Json SavePanelState() override { return state; }
  void RestorePanelState(const platform::Json& s) override { restored = s; }
  platform::Json state;
  platform::Json restored;

 private:
  std::string Narrow() const { return std::string(PanelId().begin(), PanelId().end()); }
  std::vector<std::string>* log_;
};

// A headless main window whose content is a dock host, with panels a to f registered.
class DockTest : public ::testing::Test {
 protected:
  DockTest() {
    SetCurrentBackend(std::make_unique<HeadlessBackend>());
    for (const char16_t* id : {u"a", u"b", u"c", u"d", u"e", u"f"}) Register(id);
    host_ = std::make_shared<DockHost>();
    manager().registry = &registry_;
    manager().onActivePanelChanged = [this] { ++activeChanges_; };
    window_ = std::make_unique<crl::ui::Window>();
    WindowOptions options;
    options.secondary = true;
    EXPECT_TRUE(window_->Create(u"Main", 1000, 600, options));
    window_->SetContent(host_);
    window_->ShowAndActivate();
    PumpPendingMessages(100);
  }
  ~DockTest() override {
    window_.reset();
    host_.reset();
    SetCurrentBackend(nullptr);
  }
  void Register(std::u16string id, bool canClose = true, bool canFloat = true) {
    PanelEntry e;
    e.id = id;
    e.title = id + u" title";
    e.canClose = canClose;
    e.canFloat = canFloat;
    e.factory = [this, id] { return std::make_shared<TestPanel>(id, &log_); };
    registry_.Register(std::move(e));
  }
  DockManager& manager() { return host_->Manager(); }
  void Layout() {
    window_->Relayout();
    PumpPendingMessages(100);
  }
  static DockNodePtr Tabs(std::vector<std::u16string> ids, int32_t active = 0) {
    return DockNode::MakeTabs(std::move(ids), active);
  }
  std::vector<std::u16string> Panels(const DockNode* root) const {
    std::vector<std::u16string> ids;
    DockNode::CollectPanels(root, ids);
    return ids;
  }

  PanelRegistry registry_;
  std::vector<std::string> log_;
  std::shared_ptr<DockHost> host_;
  std::unique_ptr<crl::ui::Window> window_;
  int activeChanges_ = 0;
};

}  // namespace crl::ui::dock::testing
