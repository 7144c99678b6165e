#pragma once

#include <filesystem>
#include <string>

namespace crl::platform {

// The program that a recent-documents entry names as the one that used the document.
struct RecentApplication {
  std::string name;
  // Command line that opens a document: the program's quoted path followed by "%u".
  std::string exec;
};

// The desktop's shared list of recently used documents: recently-used.xbel in
// $XDG_DATA_HOME (when it holds an absolute path), else in ~/.local/share.
std::filesystem::path RecentDocumentsFile();

// This program, as a recent-documents entry names it.
RecentApplication CurrentRecentApplication();

// Adds `item` (the absolute path of an existing file or folder) to the XBEL list `list`, or
// refreshes its entry, keeping every other entry. The list is replaced in one move, never
// rewritten in place. A list that exists but cannot be read is left as it is, since writing a new
// one would drop the entries of every other program; false then and when writing fails.
bool AddToRecentDocumentsFile(const std::filesystem::path& list, const std::filesystem::path& item,
                              const RecentApplication& application);

}  // namespace crl::platform
