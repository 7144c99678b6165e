#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>

namespace rhv::media::testing {

// Making the media fixtures is most of what a media test binary spends: the ffmpeg program starts
// once for every file. Every test binary of one build tree that uses them therefore shares one
// set, kept in the build folder under a key of the recipes' text and the ffmpeg program in use, so
// that a changed recipe or a different ffmpeg makes a fresh set. Files enter the set only whole:
// each is made in a private staging folder and then linked (a folder: renamed) in, so two
// binaries that make the same file at once both end with a complete one.

inline std::uint64_t FixtureKeyHash(std::string_view text,
                                    std::uint64_t hash = 1469598103934665603ull) {
  for (const unsigned char c : text) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  return hash;
}

// The folder of the build tree the running test binary belongs to (the one holding
// CMakeCache.txt), or nothing for a binary outside a build tree.
inline std::optional<std::filesystem::path> BuildTreeOfThisBinary() {
  std::error_code ec;
  std::filesystem::path folder = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path();
  if (ec) return std::nullopt;
  for (; !folder.empty() && folder != folder.root_path(); folder = folder.parent_path()) {
    if (std::filesystem::exists(folder / "CMakeCache.txt", ec)) return folder;
  }
  return std::nullopt;
}

// Size and modification time of the ffmpeg program found on the search path, as text.
inline std::string FfmpegIdentity() {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path != nullptr ? path : "");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    const std::string program = (folder.empty() ? std::string(".") : folder) + "/ffmpeg";
    struct stat facts {};
    if (::stat(program.c_str(), &facts) == 0 && S_ISREG(facts.st_mode)) {
      return program + ":" + std::to_string(facts.st_size) + ":" +
             std::to_string(facts.st_mtim.tv_sec) + "." + std::to_string(facts.st_mtim.tv_nsec);
    }
  }
  return {};
}

// The shared folder for fixtures made by the recipes in `recipesFile` (its __FILE__, relative to
// the build tree where the compiler cache makes it so), made on first use; empty when there is
// none to share (no build tree, the recipes or ffmpeg not found, the folder could not be made),
// and the fixtures are then made privately.
inline std::filesystem::path SharedFixtureFolder(const char* recipesFile) {
  const std::optional<std::filesystem::path> tree = BuildTreeOfThisBinary();
  if (!tree) return {};
  std::ifstream in(*tree / recipesFile, std::ios::binary);
  const std::string recipes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const std::string ffmpeg = FfmpegIdentity();
  if (recipes.empty() || ffmpeg.empty()) return {};
  std::ostringstream key;
  key << std::hex << FixtureKeyHash(ffmpeg, FixtureKeyHash(recipes));
  const std::filesystem::path folder = *tree / "media-fixtures" / key.str();
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  return ec ? std::filesystem::path() : folder;
}

// Publishes `made` (a file or a folder) as `shared`, unless another process published it first
// (a published fixture is never replaced under a test that reads it); either way `shared` then
// holds a whole one. False when neither could be done.
inline bool PublishFixture(const std::filesystem::path& made, const std::filesystem::path& shared) {
  std::error_code ec;
  if (std::filesystem::is_directory(made, ec)) {
    std::filesystem::rename(made, shared, ec);  // refused when `shared` is there and not empty
  } else {
    std::filesystem::create_hard_link(made, shared, ec);  // refused when `shared` is there
  }
  return !ec || std::filesystem::exists(shared, ec);
}

}  // namespace rhv::media::testing
