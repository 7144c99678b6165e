#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/json/json.h"
#include "ui/dock/dock_node.h"

namespace crl::ui::dock {

// Position and size of a floating panel window in screen pixels; valid when both sides are
// above 0.
struct PanelWindowPlacement {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
  bool Valid() const { return width > 0 && height > 0; }
  friend bool operator==(const PanelWindowPlacement&, const PanelWindowPlacement&) = default;
};

// One window of a workspace.
struct WorkspaceWindow {
  DockNodePtr layout;
  PanelWindowPlacement placement;
  bool main = false;
  std::u16string maximizedPanel;
};

using WindowList = std::vector<WorkspaceWindow>;

WindowList WindowsFromLayout(DockNodePtr layout);
// Main window first and only one, no window without a layout, no panel id in two windows.
void NormalizeWindows(WindowList& list);
WindowList CloneWindows(const WindowList& list);
WindowList ReadWindows(const platform::Json& value);
platform::Json WindowsToJson(const WindowList& list);

// One named arrangement of the editor's panels.
struct WorkspaceEntry {
  std::u16string name;
  WindowList windows;         // the saved arrangement
  WindowList currentWindows;  // the current one; empty means the saved one is current
  std::shared_ptr<const platform::Json> panelState;
  std::shared_ptr<const platform::Json> currentPanelState;
  bool builtIn = false;
};

// The built-in and user workspaces and the workspace file ("workspaces.json"), versions 1 to 3
// read, version 3 written. The store never touches windows or panels.
class WorkspaceStore {
 public:
  using Factory = std::function<DockNodePtr()>;
  struct Preset {
    std::u16string name;
    Factory factory;
  };

  void SetPresets(std::vector<Preset> presets) { presets_ = std::move(presets); }
  void ResetToPresets();
  bool Load(const std::filesystem::path& path);
  bool Save(const std::filesystem::path& path) const;
  platform::Json ToJson() const;

  WorkspaceEntry* Find(std::u16string_view name);
  WindowList SavedWindows(std::u16string_view name);
  WindowList CurrentWindows(std::u16string_view name);
  void SetSavedWindows(std::u16string_view name, WindowList list);
  void SetSavedLayout(std::u16string_view name, DockNodePtr layout);
  void SetCurrentWindows(std::u16string_view name, WindowList list);
  void SetCurrentLayout(std::u16string_view name, DockNodePtr layout);
  platform::Json PanelStateFor(std::u16string_view name);
  void SetSavedPanelState(std::u16string_view name, const platform::Json& state);
  void SetCurrentPanelState(std::u16string_view name, const platform::Json& state);
  bool Remove(std::u16string_view name);
  bool ResetToFactory(std::u16string_view name);
  bool RevertToSaved(std::u16string_view name);

  const std::vector<WorkspaceEntry>& Workspaces() const { return workspaces_; }
  int32_t LastLoadStatus() const { return lastLoadStatus_; }
  const std::string& LastLoadError() const { return lastLoadError_; }
  const std::string& LastLoadBackupError() const { return lastLoadBackupError_; }

 private:
  WindowList Fallback() const;
  WorkspaceEntry& AppendUser(std::u16string_view name, WindowList list);

  std::vector<Preset> presets_;
  std::vector<WorkspaceEntry> workspaces_;
  int32_t lastLoadStatus_ = 0;
  std::string lastLoadError_;
  std::string lastLoadBackupError_;
};

}  // namespace crl::ui::dock
