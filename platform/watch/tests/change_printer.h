#pragma once

#include <ostream>

#include "platform/text/text_conversion.h"
#include "platform/watch/directory_change.h"

namespace crl::platform {

// Lets failed expectations show changes as text.
inline void PrintTo(const DirectoryChange& change, std::ostream* out) {
  static constexpr const char* kNames[] = {"Added",     "Removed", "Modified",
                                           "MovedAway", "Renamed", "Rescan"};
  const auto kind = static_cast<int>(change.kind);
  *out << ((kind >= 0 && kind < 6) ? kNames[kind] : "?") << " " << NarrowText(change.path);
  if (!change.new_path.empty()) *out << " -> " << NarrowText(change.new_path);
  *out << " (root " << NarrowText(change.root) << ", tag " << change.tag << ")";
}

}  // namespace crl::platform
