#include "platform/access/path_objects.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "platform/text/text_conversion.h"

namespace crl::platform {
namespace {

// Empty when the text holds a NUL character: the system would read only the part before it,
// which is a different path.
std::filesystem::path SystemPathOf(std::u16string_view path) {
  if (path.find(u'\0') != std::u16string_view::npos) return {};
  return std::filesystem::path(NarrowText(path));
}

bool StatPath(std::u16string_view path, struct stat& st) {
  const std::filesystem::path system = SystemPathOf(path);
  if (system.empty()) return false;
  int rc = -1;
  do {
    rc = stat(system.c_str(), &st);
  } while (rc != 0 && errno == EINTR);
  return rc == 0;
}

}  // namespace

bool PathExists(std::u16string_view path) {
  struct stat st {};
  return StatPath(path, st);
}

std::u16string CanonicalPathForm(std::u16string_view path) {
  const std::filesystem::path system = SystemPathOf(path);
  if (system.empty()) return {};
  const std::unique_ptr<char, decltype(&std::free)> resolved(realpath(system.c_str(), nullptr),
                                                             &std::free);
  if (!resolved) return {};
  const std::string_view text(resolved.get());
  std::u16string wide = WidenText(text);
  // A name that is not UTF-8 cannot be written as UTF-16 and back; its text would lead
  // elsewhere.
  if (NarrowText(wide) != text) return {};
  return wide;
}

SameObjectResult TestSameObject(std::u16string_view a, std::u16string_view b) {
  struct stat first {};
  struct stat second {};
  if (!StatPath(a, first) || !StatPath(b, second)) return SameObjectResult::kError;
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino
             ? SameObjectResult::kSame
             : SameObjectResult::kDifferent;
}

}  // namespace crl::platform
