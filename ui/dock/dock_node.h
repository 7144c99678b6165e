#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/json/json.h"
#include "ui/geometry/geometry.h"

namespace crl::ui::dock {

// Where a panel is docked relative to a target.
enum DockZone : int32_t {
  kZoneNone = 0,
  kZoneLeft = 1,
  kZoneTop = 2,
  kZoneRight = 3,
  kZoneBottom = 4,
  kZoneCenter = 5,
};

// Trees read from files deeper than this are cut: the deeper subtrees are dropped (and the
// splits above them collapse), so a hostile or damaged file cannot exhaust the stack.
inline constexpr int kMaxDockDepth = 64;

class DockNode;
using DockNodePtr = std::unique_ptr<DockNode>;

// One node of a dock layout tree: a split between two subtrees, or a tab group of panel ids.
// The tree holds ids, not panels; dock hosts lay it out and write the layout results back.
class DockNode {
 public:
  DockNode() = default;
  DockNode(const DockNode&) = delete;
  DockNode& operator=(const DockNode&) = delete;
  ~DockNode();

  // Persistent fields.
  int32_t kind = 1;  // 0 split, 1 tab group
  bool vertical = false;
  float ratio = 0.5f;
  DockNodePtr first;
  DockNodePtr second;
  std::vector<std::u16string> panelIds;
  int32_t active = 0;

  // Layout results, never saved or compared.
  Rect bounds;
  Rect tabStripRect;
  Rect contentRect;
  Rect splitBarRect;
  std::vector<Rect> tabRects;
  float tabScroll = 0;
  Rect overflowButtonRect;
  float tabsWidth = 0;
  std::vector<float> tabWidths;
  bool revealActiveTab = true;

  bool IsSplit() const { return kind == 0; }
  bool IsGroup() const { return kind == 1; }

  // Builders.
  static DockNodePtr MakeSplit(bool vertical, float ratio, DockNodePtr first, DockNodePtr second);
  static DockNodePtr MakeTabs(std::vector<std::u16string> panelIds, int32_t active);
  static DockNodePtr Clone(const DockNode* node);

  // Queries.
  static DockNode* FindGroup(DockNode* node, std::u16string_view panelId);
  static bool ContainsPanel(DockNode* node, std::u16string_view panelId);
  static std::u16string ActivePanelId(const DockNode* node);
  static void CollectPanels(const DockNode* node, std::vector<std::u16string>& list);
  static DockNode* FindParent(DockNode* root, const DockNode* child);
  static DockNodePtr* FindSlot(DockNodePtr& rootSlot, const DockNode* node);
  static bool Equals(const DockNode* a, const DockNode* b);
  static void ForEachGroup(DockNode* node, const std::function<void(DockNode&)>& visitor);
  static void ForEachNode(DockNode* node, const std::function<void(DockNode&)>& visitor);

  // Edits of a tree given by its root slot; true when the tree changed as asked.
  static bool ActivatePanel(DockNode* root, std::u16string_view panelId);
  static bool InsertPanel(DockNodePtr& rootSlot, std::u16string panelId, DockNode* target,
                          DockZone zone);
  static bool RemovePanel(DockNodePtr& rootSlot, std::u16string_view panelId);
  static bool MovePanel(DockNodePtr& rootSlot, std::u16string panelId, DockNode* target,
                        DockZone zone);
  static bool ReorderTab(DockNode* group, std::u16string_view panelId, int32_t index);

  // The JSON form, the "layout" value of the workspace file.
  static platform::Json ToJson(const DockNode* node);
  static DockNodePtr FromJson(const platform::Json& json);

 private:
  static DockNodePtr FromJsonAt(const platform::Json& json, int depth);
};

// The first non-empty active panel id of the tab groups in walk order.
std::u16string FirstActivePanelId(const DockNode* root);

}  // namespace crl::ui::dock
