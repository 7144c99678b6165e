#include <array>
#include <limits>
#include <utility>

#include "project/file/name_tables.h"
#include "project/file/project_ids.h"
#include "project/file/records/record_encoding.h"
#include "project/file/values/read_failure.h"

namespace rhv::project {
namespace {

using crl::platform::Json;
using crl::platform::JsonKind;

constexpr std::array<std::string_view, 3> kSizeNames{"small", "medium", "large"};

Json FreeformItemArray(const std::vector<FreeformItem>& items) {
  Json array = Json::MakeArray();
  for (const FreeformItem& item : items)
    array.Append(WriteFreeformItem(item));
  return array;
}

bool ReadFreeformItems(const Json& value, std::vector<FreeformItem>& out, std::string* message) {
  out.reserve(value.Size());
  for (const Json& element : value.ArrayItems()) {
    FreeformItem item;
    if (!ReadFreeformItem(element, &item, message)) return false;
    out.push_back(item);
  }
  return true;
}

bool IsInt32(std::int64_t value) {
  return value >= std::numeric_limits<std::int32_t>::min() &&
         value <= std::numeric_limits<std::int32_t>::max();
}

}  // namespace

Json WriteIdArray(const std::vector<std::uint64_t>& ids) {
  Json array = Json::MakeArray();
  for (const std::uint64_t id : ids)
    array.Append(id);
  return array;
}

bool ReadBinReferences(const Json& value, std::vector<std::uint64_t>* out, std::string* message) {
  if (out == nullptr || value.Kind() != JsonKind::kArray)
    return FailWith(message, "Bin references must be arrays.");
  std::vector<std::uint64_t> ids;
  ids.reserve(value.Size());
  for (const Json& element : value.ArrayItems()) {
    std::uint64_t id = 0;
    if (!ReadProjectId(element, "bin reference", &id, message)) return false;
    if (id == 0) return FailWith(message, "A bin contains an invalid reference.");
    ids.push_back(id);
  }
  *out = std::move(ids);
  return true;
}

Json WriteFreeformItem(const FreeformItem& item) {
  Json object = Json::MakeObject();
  object.Set("itemId", item.itemId);
  object.Set("x", static_cast<std::int64_t>(item.x));
  object.Set("y", static_cast<std::int64_t>(item.y));
  object.Set("size", std::string(NameOfValue(kSizeNames, item.size, 1)));
  return object;
}

bool ReadFreeformItem(const Json& value, FreeformItem* out, std::string* message) {
  if (out == nullptr || value.Kind() != JsonKind::kObject)
    return FailWith(message, "Expected a Freeform item object.");
  const std::int64_t itemId = value.Member("itemId").IntOr(0);
  const std::int64_t x = value.Member("x").IntOr(0);
  const std::int64_t y = value.Member("y").IntOr(0);
  FreeformItem item;
  if (itemId == 0 || !IsInt32(x) || !IsInt32(y) ||
      !ParseName(value.Member("size").StringOr("medium"), kSizeNames, &item.size))
    return FailWith(message, "A Freeform item contains invalid metadata.");
  item.itemId = static_cast<std::uint64_t>(itemId);
  item.x = static_cast<std::int32_t>(x);
  item.y = static_cast<std::int32_t>(y);
  *out = item;
  return true;
}

Json WriteBin(const Bin& bin) {
  Json object = Json::MakeObject();
  object.Set("id", bin.id);
  object.Set("name", Json(bin.name));
  object.Set("parentId", bin.parentId);
  object.Set("mediaIds", WriteIdArray(bin.mediaIds));
  object.Set("sequenceIds", WriteIdArray(bin.sequenceIds));
  object.Set("childBinIds", WriteIdArray(bin.childBinIds));
  object.Set("iconOrder", WriteIdArray(bin.iconOrder));
  object.Set("manualIconOrder", bin.manualIconOrder);
  object.Set("freeformItems", FreeformItemArray(bin.freeformItems));
  Json layouts = Json::MakeArray();
  for (const FreeformLayout& layout : bin.freeformLayouts) {
    Json entry = Json::MakeObject();
    entry.Set("name", Json(layout.name));
    entry.Set("items", FreeformItemArray(layout.items));
    layouts.Append(std::move(entry));
  }
  object.Set("freeformLayouts", std::move(layouts));
  object.Set("activeFreeformLayout", Json(bin.activeFreeformLayout));
  return object;
}

bool ReadBin(const Json& value, Bin* out, Project* project, std::string* message) {
  if (out == nullptr || project == nullptr || value.Kind() != JsonKind::kObject)
    return FailWith(message, "Expected a bin object.");
  Bin bin;
  if (!ReadProjectId(value.Member("id"), "bin", &bin.id, message)) return false;
  if (bin.id == 0) return FailWith(message, "A bin has an invalid id.");
  bin.name = value.Member("name").WideStringOr(std::u16string());
  if (!ReadProjectId(value.Member("parentId"), "bin parent", &bin.parentId, message) ||
      !ReadBinReferences(value.Member("mediaIds"), &bin.mediaIds, message) ||
      !ReadBinReferences(value.Member("sequenceIds"), &bin.sequenceIds, message) ||
      !ReadBinReferences(value.Member("childBinIds"), &bin.childBinIds, message))
    return false;
  if (!value.Contains("iconOrder")) {
    bin.iconOrder = bin.DefaultIconOrder();
  } else if (!ReadBinReferences(value.Member("iconOrder"), &bin.iconOrder, message)) {
    return false;
  }
  bin.manualIconOrder = value.Member("manualIconOrder").BoolOr(false);
  if (value.Contains("freeformItems")) {
    const Json& items = value.Member("freeformItems");
    if (items.Kind() != JsonKind::kArray)
      return FailWith(message, "Freeform items must be an array.");
    if (!ReadFreeformItems(items, bin.freeformItems, message)) return false;
  }
  if (value.Contains("freeformLayouts")) {
    const Json& layouts = value.Member("freeformLayouts");
    if (layouts.Kind() != JsonKind::kArray)
      return FailWith(message, "Freeform layouts must be an array.");
    for (const Json& entry : layouts.ArrayItems()) {
      if (entry.Member("items").Kind() != JsonKind::kArray)
        return FailWith(message, "A Freeform layout is invalid.");
      FreeformLayout layout;
      layout.name = entry.Member("name").WideStringOr(std::u16string());
      if (!ReadFreeformItems(entry.Member("items"), layout.items, message)) return false;
      bin.freeformLayouts.push_back(std::move(layout));
    }
  }
  bin.activeFreeformLayout = value.Member("activeFreeformLayout").WideStringOr(std::u16string());
  project->AdoptId(bin.id);
  *out = std::move(bin);
  return true;
}

}  // namespace rhv::project
