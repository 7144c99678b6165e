#include "ui/dock/dock_node.h"

#include <algorithm>
#include <cmath>

#include "platform/text/text_conversion.h"

namespace crl::ui::dock {
namespace {

float ClampRatio(float r) {
  if (!(r >= 0.05f)) return 0.05f;  // NaN too
  if (r >= 0.95f) return 0.95f;
  return r;
}

}  // namespace

DockNode::~DockNode() {
  // Long chains of splits are released iteratively, so a deep tree cannot exhaust the stack.
  std::vector<DockNodePtr> pending;
  if (first) pending.push_back(std::move(first));
  if (second) pending.push_back(std::move(second));
  while (!pending.empty()) {
    DockNodePtr node = std::move(pending.back());
    pending.pop_back();
    if (node->first) pending.push_back(std::move(node->first));
    if (node->second) pending.push_back(std::move(node->second));
  }
}

DockNodePtr DockNode::MakeSplit(bool vertical, float ratio, DockNodePtr a, DockNodePtr b) {
  if (!a) return b;
  if (!b) return a;
  auto node = std::make_unique<DockNode>();
  node->kind = 0;
  node->vertical = vertical;
  node->ratio = ClampRatio(ratio);
  node->first = std::move(a);
  node->second = std::move(b);
  return node;
}

DockNodePtr DockNode::MakeTabs(std::vector<std::u16string> ids, int32_t active) {
  auto node = std::make_unique<DockNode>();
  node->kind = 1;
  const int32_t count = static_cast<int32_t>(ids.size());
  node->active = (count == 0 || active < 0) ? 0 : std::min(active, count - 1);
  node->panelIds = std::move(ids);
  return node;
}

DockNodePtr DockNode::Clone(const DockNode* node) {
  if (!node) return nullptr;
  auto copy = std::make_unique<DockNode>();
  copy->kind = node->kind;
  copy->vertical = node->vertical;
  copy->ratio = node->ratio;
  copy->panelIds = node->panelIds;
  copy->active = node->active;
  copy->first = Clone(node->first.get());
  copy->second = Clone(node->second.get());
  return copy;
}

DockNode* DockNode::FindGroup(DockNode* node, std::u16string_view id) {
  if (!node) return nullptr;
  if (node->IsGroup()) {
    for (const auto& p : node->panelIds) {
      if (p == id) return node;
    }
  }
  if (DockNode* found = FindGroup(node->first.get(), id)) return found;
  return FindGroup(node->second.get(), id);
}

bool DockNode::ContainsPanel(DockNode* node, std::u16string_view id) {
  return FindGroup(node, id) != nullptr;
}

std::u16string DockNode::ActivePanelId(const DockNode* node) {
  if (!node || !node->IsGroup() || node->panelIds.empty()) return {};
  const int32_t n = static_cast<int32_t>(node->panelIds.size());
  return node->panelIds[static_cast<size_t>(std::clamp(node->active, 0, n - 1))];
}

std::u16string FirstActivePanelId(const DockNode* root) {
  if (!root) return {};
  if (root->IsGroup()) {
    std::u16string id = DockNode::ActivePanelId(root);
    if (!id.empty()) return id;
  }
  std::u16string id = FirstActivePanelId(root->first.get());
  return id.empty() ? FirstActivePanelId(root->second.get()) : id;
}

void DockNode::CollectPanels(const DockNode* node, std::vector<std::u16string>& list) {
  if (!node) return;
  if (node->IsGroup()) list.insert(list.end(), node->panelIds.begin(), node->panelIds.end());
  CollectPanels(node->first.get(), list);
  CollectPanels(node->second.get(), list);
}

DockNode* DockNode::FindParent(DockNode* root, const DockNode* child) {
  if (!root || !child || !root->IsSplit()) return nullptr;
  if (root->first.get() == child || root->second.get() == child) return root;
  if (DockNode* p = FindParent(root->first.get(), child)) return p;
  return FindParent(root->second.get(), child);
}

DockNodePtr* DockNode::FindSlot(DockNodePtr& slot, const DockNode* node) {
  if (!node || !slot) return nullptr;
  if (slot.get() == node) return &slot;
  if (!slot->IsSplit()) return nullptr;
  if (DockNodePtr* s = FindSlot(slot->first, node)) return s;
  return FindSlot(slot->second, node);
}

bool DockNode::Equals(const DockNode* a, const DockNode* b) {
  if (!a || !b) return a == b;
  if (a->kind != b->kind) return false;
  if (a->IsSplit()) {
    return a->vertical == b->vertical && std::fabs(a->ratio - b->ratio) <= 0.001f &&
           Equals(a->first.get(), b->first.get()) && Equals(a->second.get(), b->second.get());
  }
  return a->panelIds == b->panelIds && a->active == b->active;
}

void DockNode::ForEachGroup(DockNode* node, const std::function<void(DockNode&)>& visitor) {
  if (!node) return;
  if (node->IsGroup()) visitor(*node);
  ForEachGroup(node->first.get(), visitor);
  ForEachGroup(node->second.get(), visitor);
}

void DockNode::ForEachNode(DockNode* node, const std::function<void(DockNode&)>& visitor) {
  if (!node) return;
  visitor(*node);
  ForEachNode(node->first.get(), visitor);
  ForEachNode(node->second.get(), visitor);
}

bool DockNode::ActivatePanel(DockNode* root, std::u16string_view id) {
  DockNode* group = FindGroup(root, id);
  if (!group) return false;
  const auto it = std::find(group->panelIds.begin(), group->panelIds.end(), id);
  group->active = static_cast<int32_t>(it - group->panelIds.begin());
  group->revealActiveTab = true;
  return true;
}

bool DockNode::InsertPanel(DockNodePtr& rootSlot, std::u16string id, DockNode* target,
                           DockZone zone) {
  if (id.empty() || zone == kZoneNone) return false;
  if (!rootSlot) {
    rootSlot = MakeTabs({std::move(id)}, 0);
    return true;
  }
  DockNodePtr* slot = target ? FindSlot(rootSlot, target) : &rootSlot;
  if (!slot || !*slot) return false;
  DockNode& node = **slot;
  if (zone == kZoneCenter && node.IsGroup()) {
    node.panelIds.push_back(std::move(id));
    node.active = static_cast<int32_t>(node.panelIds.size()) - 1;
    return true;
  }
  if (zone == kZoneCenter) zone = kZoneLeft;
  DockNodePtr group = MakeTabs({std::move(id)}, 0);
  DockNodePtr old = std::move(*slot);
  const bool vertical = zone == kZoneTop || zone == kZoneBottom;
  const bool newFirst = zone == kZoneLeft || zone == kZoneTop;
  *slot = newFirst ? MakeSplit(vertical, 0.5f, std::move(group), std::move(old))
                   : MakeSplit(vertical, 0.5f, std::move(old), std::move(group));
  return true;
}

bool DockNode::RemovePanel(DockNodePtr& slot, std::u16string_view id) {
  if (!slot) return false;
  DockNode& node = *slot;
  if (node.IsGroup()) {
    auto it = std::find(node.panelIds.begin(), node.panelIds.end(), id);
    if (it == node.panelIds.end()) return false;
    const int32_t index = static_cast<int32_t>(it - node.panelIds.begin());
    node.panelIds.erase(it);
    if (node.panelIds.empty()) {
      slot.reset();
      return true;
    }
    if (node.active >= index) node.active = std::max(node.active - 1, 0);
    node.active = std::clamp(node.active, 0, static_cast<int32_t>(node.panelIds.size()) - 1);
    return true;
  }
  if (!RemovePanel(node.first, id) && !RemovePanel(node.second, id)) return false;
  if (!node.first && !node.second) {
    slot.reset();
  } else if (!node.first || !node.second) {
    DockNodePtr rest = std::move(node.first ? node.first : node.second);
    slot = std::move(rest);
  }
  return true;
}

bool DockNode::MovePanel(DockNodePtr& rootSlot, std::u16string id, DockNode* target,
                         DockZone zone) {
  if (!rootSlot || zone == kZoneNone) return false;
  DockNode* holder = FindGroup(rootSlot.get(), id);
  if (!holder) return false;
  if (target == holder) {
    if (zone == kZoneCenter) return ActivatePanel(rootSlot.get(), id);
    if (holder->panelIds.size() == 1) return false;
  }
  std::u16string anchor;
  if (target) {
    std::vector<std::u16string> ids;
    CollectPanels(target, ids);
    for (const auto& p : ids) {
      if (p != id) {
        anchor = p;
        break;
      }
    }
    if (anchor.empty()) return false;
  }
  if (!RemovePanel(rootSlot, id)) return false;
  DockNode* place = nullptr;
  if (target) {
    place = FindGroup(rootSlot.get(), anchor);
    if (!place) return false;
  } else {
    place = rootSlot.get();
  }
  return InsertPanel(rootSlot, std::move(id), place, zone);
}

bool DockNode::ReorderTab(DockNode* group, std::u16string_view id, int32_t index) {
  if (!group || !group->IsGroup() || index < 0) return false;
  auto it = std::find(group->panelIds.begin(), group->panelIds.end(), id);
  if (it == group->panelIds.end()) return false;
  const int32_t current = static_cast<int32_t>(it - group->panelIds.begin());
  int32_t target = std::min(index, static_cast<int32_t>(group->panelIds.size()));
  if (current < target) --target;
  if (target != current) {
    std::u16string moved = std::move(*it);
    group->panelIds.erase(it);
    group->panelIds.insert(group->panelIds.begin() + target, std::move(moved));
    group->active = target;
    group->tabWidths.clear();
    group->tabRects.clear();
    group->revealActiveTab = true;
    return true;
  }
  group->active = current;
  group->revealActiveTab = true;
  return false;
}

platform::Json DockNode::ToJson(const DockNode* node) {
  platform::Json out = platform::Json::MakeObject();
  if (!node) return out;
  if (node->IsGroup()) {
    out.Set("kind", "tabs");
    platform::Json panels = platform::Json::MakeArray();
    for (const auto& id : node->panelIds) panels.Append(platform::Json(id));
    out.Set("panels", std::move(panels));
    out.Set("active", static_cast<int64_t>(node->active));
    return out;
  }
  out.Set("kind", "split");
  out.Set("orientation", node->vertical ? "vertical" : "horizontal");
  out.Set("ratio", static_cast<double>(node->ratio));
  if (node->first) out.Set("first", ToJson(node->first.get()));
  if (node->second) out.Set("second", ToJson(node->second.get()));
  return out;
}

DockNodePtr DockNode::FromJson(const platform::Json& json) { return FromJsonAt(json, 0); }

DockNodePtr DockNode::FromJsonAt(const platform::Json& json, int depth) {
  using platform::JsonKind;
  if (json.Kind() != JsonKind::kObject || depth >= kMaxDockDepth) return nullptr;
  const std::string kindText = json.Member("kind").StringOr("");
  if (kindText == "split") {
    DockNodePtr a = FromJsonAt(json.Member("first"), depth + 1);
    DockNodePtr b = FromJsonAt(json.Member("second"), depth + 1);
    const bool vertical = json.Member("orientation").StringOr("") == "vertical";
    const platform::Json& r = json.Member("ratio");
    double ratio = 0.5;
    switch (r.Kind()) {
      case JsonKind::kBool: ratio = r.BoolOr(false) ? 1 : 0; break;
      case JsonKind::kInt:
      case JsonKind::kUnsigned:
      case JsonKind::kDouble: ratio = r.DoubleOr(0.5); break;
      default: break;
    }
    return MakeSplit(vertical, static_cast<float>(ratio), std::move(a), std::move(b));
  }
  if (kindText == "tabs") {
    std::vector<std::u16string> ids;
    for (const platform::Json& item : json.Member("panels").ArrayItems()) {
      if (item.Kind() != JsonKind::kString) continue;
      std::u16string id = platform::WidenText(item.StringOr(""));
      if (!id.empty()) ids.push_back(std::move(id));
    }
    if (ids.empty()) return nullptr;
    const platform::Json& a = json.Member("active");
    int64_t active = 0;
    if (a.Kind() == JsonKind::kInt || a.Kind() == JsonKind::kUnsigned ||
        a.Kind() == JsonKind::kDouble || a.Kind() == JsonKind::kBool) {
      active = a.Kind() == JsonKind::kBool ? (a.BoolOr(false) ? 1 : 0) : a.IntOr(0);
    }
    const int64_t count = static_cast<int64_t>(ids.size());
    return MakeTabs(std::move(ids), static_cast<int32_t>(std::clamp<int64_t>(active, 0, count - 1)));
  }
  return nullptr;
}

}  // namespace crl::ui::dock
