#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace crl::platform {

// The access the user granted. Any 32-bit value may be stored; only ReadWrite counts as
// writing, every other value reads as read-only.
enum class FolderAccess : std::int32_t {
  Read = 0,
  ReadWrite = 1,
};

// The user's permission to use one folder, remembered from run to run.
struct FolderGrant {
  std::u16string path;
  // Carried and stored unread; Linux grants need none, so every grant made here has it empty.
  std::vector<std::uint8_t> platformData;
  FolderAccess access = FolderAccess::Read;

  bool operator==(const FolderGrant&) const = default;
};

// The live counterpart of a grant. Linux needs no resource to use a folder, so a scope only
// fixes the canonical path; copies share one state and the access counts as held while any
// copy lives.
struct FolderAccessScope {
  struct State {};

  std::u16string path;
  std::shared_ptr<State> state;
};

// A grant of `path` in its canonical form. Nothing when the path does not exist, its status
// cannot be read or its canonical form cannot be found. Any object qualifies, not only a
// folder.
std::optional<FolderGrant> MakeFolderGrant(std::u16string_view path, FolderAccess access);

// A scope for the grant's folder; neither the platform data nor the access level is consulted.
// Nothing when the folder is gone or its canonical form cannot be found.
std::optional<FolderAccessScope> OpenFolderAccessScope(const FolderGrant& grant);

}  // namespace crl::platform
