#include "ui/dock/workspace_store.h"

#include <algorithm>
#include <limits>
#include <set>

#include "platform/json/json_file.h"
#include "platform/text/text_conversion.h"

namespace crl::ui::dock {
namespace {

using platform::Json;
using platform::JsonKind;

std::shared_ptr<const Json> ObjectCopy(const Json& state, bool allowEmpty) {
  if (state.Kind() != JsonKind::kObject) return nullptr;
  if (!allowEmpty && state.Size() == 0) return nullptr;
  return std::make_shared<const Json>(state);
}

int32_t ReadInt32(const Json& value) {
  const int64_t v = value.IntOr(0);
  return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

bool ReadMain(const Json& value) {
  switch (value.Kind()) {
    case JsonKind::kBool:
    case JsonKind::kInt:
    case JsonKind::kUnsigned: return value.BoolOr(false);
    default: return false;
  }
}

}  // namespace

WindowList WindowsFromLayout(DockNodePtr layout) {
  WindowList list;
  if (!layout) return list;
  WorkspaceWindow w;
  w.layout = std::move(layout);
  w.main = true;
  list.push_back(std::move(w));
  return list;
}

void NormalizeWindows(WindowList& list) {
  std::erase_if(list, [](const WorkspaceWindow& w) { return !w.layout; });
  if (list.empty()) return;
  auto mainIt = std::find_if(list.begin(), list.end(), [](const auto& w) { return w.main; });
  if (mainIt != list.end()) std::rotate(list.begin(), mainIt, mainIt + 1);
  for (size_t i = 0; i < list.size(); ++i) list[i].main = i == 0;
  std::set<std::u16string> seen;
  for (WorkspaceWindow& w : list) {
    std::vector<std::u16string> ids;
    DockNode::CollectPanels(w.layout.get(), ids);
    for (const auto& id : ids) {
      if (!seen.insert(id).second) DockNode::RemovePanel(w.layout, id);
    }
  }
  std::erase_if(list, [](const WorkspaceWindow& w) { return !w.layout; });
}

WindowList CloneWindows(const WindowList& list) {
  WindowList out;
  for (const WorkspaceWindow& w : list) {
    if (!w.layout) continue;
    WorkspaceWindow c;
    c.layout = DockNode::Clone(w.layout.get());
    c.placement = w.placement;
    c.main = w.main;
    c.maximizedPanel = w.maximizedPanel;
    out.push_back(std::move(c));
  }
  return out;
}

WindowList ReadWindows(const Json& value) {
  WindowList list;
  for (const Json& item : value.ArrayItems()) {
    DockNodePtr layout = DockNode::FromJson(item.Member("layout"));
    if (!layout) continue;
    WorkspaceWindow w;
    w.layout = std::move(layout);
    w.main = ReadMain(item.Member("main"));
    w.placement = {ReadInt32(item.Member("x")), ReadInt32(item.Member("y")),
                   ReadInt32(item.Member("width")), ReadInt32(item.Member("height"))};
    w.maximizedPanel = item.Member("maximizedPanel").WideStringOr(u"");
    list.push_back(std::move(w));
  }
  NormalizeWindows(list);
  return list;
}

Json WindowsToJson(const WindowList& list) {
  Json out = Json::MakeArray();
  for (const WorkspaceWindow& w : list) {
    if (!w.layout) continue;
    Json item = Json::MakeObject();
    item.Set("main", w.main);
    item.Set("layout", DockNode::ToJson(w.layout.get()));
    if (!w.main && w.placement.Valid()) {
      item.Set("x", static_cast<int64_t>(w.placement.x));
      item.Set("y", static_cast<int64_t>(w.placement.y));
      item.Set("width", static_cast<int64_t>(w.placement.width));
      item.Set("height", static_cast<int64_t>(w.placement.height));
    }
    if (!w.maximizedPanel.empty()) item.Set("maximizedPanel", Json(w.maximizedPanel));
    out.Append(std::move(item));
  }
  return out;
}

void WorkspaceStore::ResetToPresets() {
  workspaces_.clear();
  for (const Preset& p : presets_) {
    if (!p.factory) continue;
    WorkspaceEntry e;
    e.name = p.name;
    e.windows = WindowsFromLayout(p.factory());
    e.currentWindows = CloneWindows(e.windows);
    e.builtIn = true;
    workspaces_.push_back(std::move(e));
  }
}

WorkspaceEntry* WorkspaceStore::Find(std::u16string_view name) {
  for (WorkspaceEntry& e : workspaces_) {
    if (e.name == name) return &e;
  }
  return nullptr;
}

WindowList WorkspaceStore::Fallback() const {
  if (presets_.empty() || !presets_.front().factory) return {};
  return WindowsFromLayout(presets_.front().factory());
}

WindowList WorkspaceStore::SavedWindows(std::u16string_view name) {
  WorkspaceEntry* e = Find(name);
  if (!e || e->windows.empty()) return Fallback();
  return CloneWindows(e->windows);
}

WindowList WorkspaceStore::CurrentWindows(std::u16string_view name) {
  WorkspaceEntry* e = Find(name);
  if (e && !e->currentWindows.empty()) return CloneWindows(e->currentWindows);
  if (e && !e->windows.empty()) return CloneWindows(e->windows);
  return Fallback();
}

WorkspaceEntry& WorkspaceStore::AppendUser(std::u16string_view name, WindowList list) {
  WorkspaceEntry e;
  e.name = std::u16string(name);
  e.currentWindows = CloneWindows(list);
  e.windows = std::move(list);
  workspaces_.push_back(std::move(e));
  return workspaces_.back();
}

void WorkspaceStore::SetSavedWindows(std::u16string_view name, WindowList list) {
  NormalizeWindows(list);
  if (list.empty()) return;
  if (WorkspaceEntry* e = Find(name)) {
    e->currentWindows = CloneWindows(list);
    e->windows = std::move(list);
    return;
  }
  AppendUser(name, std::move(list));
}

void WorkspaceStore::SetSavedLayout(std::u16string_view name, DockNodePtr layout) {
  SetSavedWindows(name, WindowsFromLayout(std::move(layout)));
}

void WorkspaceStore::SetCurrentWindows(std::u16string_view name, WindowList list) {
  NormalizeWindows(list);
  if (list.empty()) return;
  if (WorkspaceEntry* e = Find(name)) {
    e->currentWindows = std::move(list);
    return;
  }
  AppendUser(name, std::move(list));
}

void WorkspaceStore::SetCurrentLayout(std::u16string_view name, DockNodePtr layout) {
  SetCurrentWindows(name, WindowsFromLayout(std::move(layout)));
}

Json WorkspaceStore::PanelStateFor(std::u16string_view name) {
  WorkspaceEntry* e = Find(name);
  if (!e) return Json();
  if (e->currentPanelState) return *e->currentPanelState;
  if (e->panelState) return *e->panelState;
  return Json();
}

void WorkspaceStore::SetSavedPanelState(std::u16string_view name, const Json& state) {
  WorkspaceEntry* e = Find(name);
  if (!e) return;
  e->panelState = ObjectCopy(state, false);
  e->currentPanelState = e->panelState ? std::make_shared<const Json>(state) : nullptr;
}

void WorkspaceStore::SetCurrentPanelState(std::u16string_view name, const Json& state) {
  if (WorkspaceEntry* e = Find(name)) e->currentPanelState = ObjectCopy(state, false);
}

bool WorkspaceStore::Remove(std::u16string_view name) {
  auto it = std::find_if(workspaces_.begin(), workspaces_.end(),
                         [&](const WorkspaceEntry& e) { return e.name == name; });
  if (it == workspaces_.end() || it->builtIn) return false;
  workspaces_.erase(it);
  return true;
}

bool WorkspaceStore::ResetToFactory(std::u16string_view name) {
  WorkspaceEntry* e = Find(name);
  if (!e || !e->builtIn) return false;
  auto preset = std::find_if(presets_.begin(), presets_.end(),
                             [&](const Preset& p) { return p.name == name; });
  if (preset == presets_.end() || !preset->factory) return false;
  e->windows = WindowsFromLayout(preset->factory());
  e->currentWindows = CloneWindows(e->windows);
  e->panelState.reset();
  e->currentPanelState.reset();
  return true;
}

bool WorkspaceStore::RevertToSaved(std::u16string_view name) {
  WorkspaceEntry* e = Find(name);
  if (!e || e->windows.empty()) return false;
  e->currentWindows = CloneWindows(e->windows);
  e->currentPanelState = e->panelState ? std::make_shared<const Json>(*e->panelState) : nullptr;
  return true;
}

bool WorkspaceStore::Load(const std::filesystem::path& path) {
  Json doc;
  const platform::JsonFileLoad result = platform::ReadJsonFile(path, &doc, [](const Json& d) {
    const int64_t v = d.Member("version").IntOr(0);
    return v >= 1 && v <= 3;
  });
  lastLoadStatus_ = static_cast<int32_t>(result.status);
  lastLoadError_ = result.error;
  lastLoadBackupError_ = result.backupError;
  if (result.status != platform::JsonFileStatus::Loaded &&
      result.status != platform::JsonFileStatus::Restored) {
    return false;
  }
  const int64_t version = doc.Member("version").IntOr(0);
  ResetToPresets();
  for (const Json& item : doc.Member("workspaces").ArrayItems()) {
    const std::u16string name = item.Member("name").WideStringOr(u"");
    if (name.empty()) continue;
    if (version == 1) {
      if (DockNodePtr layout = DockNode::FromJson(item.Member("layout"))) {
        SetSavedLayout(name, std::move(layout));
        if (DockNodePtr current = DockNode::FromJson(item.Member("currentLayout"))) {
          SetCurrentLayout(name, std::move(current));
        }
      }
      continue;
    }
    WindowList windows = ReadWindows(item.Member("windows"));
    if (windows.empty()) continue;
    SetSavedWindows(name, std::move(windows));
    WindowList current = ReadWindows(item.Member("currentWindows"));
    if (!current.empty()) SetCurrentWindows(name, std::move(current));
    WorkspaceEntry* e = Find(name);
    const Json& state = item.Member("panelState");
    if (e && state.Kind() == JsonKind::kObject) {
      e->panelState = std::make_shared<const Json>(state);
      e->currentPanelState = std::make_shared<const Json>(state);
    }
    const Json& currentState = item.Member("currentPanelState");
    if (e && version == 3 && currentState.Kind() == JsonKind::kObject) {
      e->currentPanelState = std::make_shared<const Json>(currentState);
    }
  }
  return true;
}

Json WorkspaceStore::ToJson() const {
  Json out = Json::MakeObject();
  out.Set("version", static_cast<int64_t>(3));
  Json list = Json::MakeArray();
  for (const WorkspaceEntry& e : workspaces_) {
    if (e.windows.empty() || !e.windows.front().layout) continue;
    Json item = Json::MakeObject();
    item.Set("name", Json(e.name));
    item.Set("builtIn", e.builtIn);
    item.Set("windows", WindowsToJson(e.windows));
    if (!e.currentWindows.empty()) item.Set("currentWindows", WindowsToJson(e.currentWindows));
    if (e.panelState && e.panelState->Kind() == JsonKind::kObject && e.panelState->Size() > 0) {
      item.Set("panelState", *e.panelState);
    }
    if (e.currentPanelState && e.currentPanelState->Kind() == JsonKind::kObject &&
        e.currentPanelState->Size() > 0) {
      item.Set("currentPanelState", *e.currentPanelState);
    }
    list.Append(std::move(item));
  }
  out.Set("workspaces", std::move(list));
  return out;
}

bool WorkspaceStore::Save(const std::filesystem::path& path) const {
  return platform::WriteJsonFile(path, ToJson(), 2);
}

}  // namespace crl::ui::dock
