#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

namespace crl::platform {

enum class SelectionState : int {
  NotSelected = 0,
  Selected = 1,
  InheritedSelected = 2,
  Excluded = 3,
};

// Include and exclude rules on keys, where a key without a rule of its own takes the nearest
// ancestor's. Not thread-safe: the owner holds its own lock around every call.
class SelectionMap {
 public:
  // Create or overwrite the key's rule.
  void Include(std::string_view key);
  void Exclude(std::string_view key);
  // Removes the key's own rule; its ancestors' rules then decide for it.
  void Remove(std::string_view key);

  // `ancestors` runs from the outermost to the nearest.
  SelectionState StateOf(std::string_view key, std::span<const std::string> ancestors) const;

 private:
  struct KeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view key) const {
      return std::hash<std::string_view>{}(key);
    }
  };

  void SetRule(std::string_view key, bool include);

  std::unordered_map<std::string, bool, KeyHash, std::equal_to<>> rules_;
};

}  // namespace crl::platform
