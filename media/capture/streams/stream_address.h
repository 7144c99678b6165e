#pragma once

#include <cstddef>
#include <optional>
#include <string>

// Network feed addresses: where their user information and host lie, the credentials kept for
// them in the secret store, the names of their parts, and whether this build may open them.
namespace rhv::media::capture {

inline constexpr std::size_t kNoPosition = static_cast<std::size_t>(-1);

struct StreamUrlParts {
  std::size_t authorityStart = 0;
  std::size_t authorityEnd = 0;
  std::size_t userInfoEnd = kNoPosition;  // the "@" that ends the user information
  std::size_t hostStart = 0;
  std::size_t hostEnd = 0;
  bool valid = false;
};

StreamUrlParts ParseStreamUrl(const std::string& address);
// Empty when the address does not parse.
std::string StreamHost(const std::string& address);
// The scheme before "://", as written; empty without one.
std::string StreamScheme(const std::string& address);

// The secret store's key of a feed: its scheme, host and port, so that a password given for one
// service of a host never goes to another. `asWritten` keeps the host's letter case.
std::string StreamCredentialTarget(const std::string& address, bool asWritten = false);

// The address without its user information, which goes to the secret store; nothing when it
// could not be stored (the address with it is then kept nowhere). Addresses without user
// information, or that do not parse, come back as they are.
std::optional<std::string> StripStreamCredentials(const std::string& address);
// The address with its stored user information put back after "://".
std::string ResolveStreamCredentials(const std::string& address);

// The file of part n + 1 beside the first part: "Feed.mp4" gives "Feed part 2.mp4" for n = 1.
std::u16string StreamPartPath(const std::u16string& firstPath, int n);

// Only network feeds are recorded: the address must name a network protocol this FFmpeg build
// has. Paths, "pipe:", "fd:", "concat:" and the like never reach FFmpeg.
bool IsProtocolSupported(const std::string& address);
// The protocols the reader of a feed may use, nested reads included.
const char* StreamProtocolWhitelist();

}  // namespace rhv::media::capture
