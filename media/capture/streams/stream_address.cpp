#include "media/capture/streams/stream_address.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <string_view>

extern "C" {
#include <libavformat/avformat.h>
}

#include "platform/secrets/credential_store.h"
#include "platform/text/text_conversion.h"

namespace rhv::media::capture {
namespace {

// Protocols that carry a feed over the network, and the default ports of those with one.
struct NetworkScheme {
  std::string_view name;
  std::string_view defaultPort;
};
constexpr std::array<NetworkScheme, 17> kNetworkSchemes = {{
    {"http", "80"},   {"https", "443"},  {"rtmp", "1935"}, {"rtmps", "443"},
    {"rtmpt", "80"},  {"rtmpts", "443"}, {"rtmpe", "1935"}, {"rtmpte", "80"},
    {"rtsp", "554"},  {"rtsps", "322"},  {"srt", ""},      {"tcp", ""},
    {"udp", ""},      {"rtp", ""},       {"rist", ""},     {"mmsh", "80"},
    {"mmst", "1755"},
}};

constexpr const char* kWhitelist =
    "http,https,tcp,tls,udp,rtp,srtp,rtmp,rtmps,rtmpt,rtmpts,rtmpe,rtmpte,ffrtmphttp,"
    "ffrtmpcrypt,rtsp,rtsps,srt,rist,mmsh,mmst,crypto,httpproxy";

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

const NetworkScheme* FindScheme(const std::string& scheme) {
  const std::string lower = Lower(scheme);
  for (const NetworkScheme& known : kNetworkSchemes) {
    if (known.name == lower) return &known;
  }
  return nullptr;
}

// The port written after the host, or empty.
std::string PortOf(const std::string& address, const StreamUrlParts& parts) {
  std::size_t at = parts.hostEnd;
  if (at < address.size() && address[at] == ']') ++at;
  if (at >= parts.authorityEnd || address[at] != ':') return {};
  return address.substr(at + 1, parts.authorityEnd - at - 1);
}

}  // namespace

StreamUrlParts ParseStreamUrl(const std::string& address) {
  StreamUrlParts parts;
  const std::size_t separator = address.find("://");
  if (address.size() < 3 || separator == std::string::npos || separator == 0) return parts;
  parts.authorityStart = separator + 3;
  parts.authorityEnd = address.find_first_of("/?#", parts.authorityStart);
  if (parts.authorityEnd == std::string::npos) parts.authorityEnd = address.size();
  if (parts.authorityEnd <= parts.authorityStart) return parts;
  const std::size_t at = address.rfind('@', parts.authorityEnd - 1);
  if (at != std::string::npos && at >= parts.authorityStart) {
    parts.userInfoEnd = at;
    parts.hostStart = at + 1;
  } else {
    parts.hostStart = parts.authorityStart;
  }
  if (parts.hostStart >= parts.authorityEnd) return parts;
  if (address[parts.hostStart] == '[') {
    const std::size_t close = address.find(']', parts.hostStart + 1);
    if (close == std::string::npos || close >= parts.authorityEnd ||
        close == parts.hostStart + 1) {
      return parts;
    }
    if (close + 1 != parts.authorityEnd && address[close + 1] != ':') return parts;
    parts.hostStart += 1;
    parts.hostEnd = close;
  } else {
    parts.hostEnd = parts.authorityEnd;
    const std::size_t firstColon = address.find(':', parts.hostStart);
    const std::size_t lastColon = address.rfind(':', parts.authorityEnd - 1);
    if (firstColon != std::string::npos && firstColon == lastColon &&
        firstColon < parts.authorityEnd) {
      parts.hostEnd = firstColon;
    }
  }
  parts.valid = parts.hostEnd > parts.hostStart;
  return parts;
}

std::string StreamHost(const std::string& address) {
  const StreamUrlParts parts = ParseStreamUrl(address);
  if (!parts.valid) return {};
  return address.substr(parts.hostStart, parts.hostEnd - parts.hostStart);
}

std::string StreamScheme(const std::string& address) {
  const std::size_t separator = address.find("://");
  return separator == std::string::npos ? std::string() : address.substr(0, separator);
}

std::string StreamCredentialTarget(const std::string& address, bool asWritten) {
  const StreamUrlParts parts = ParseStreamUrl(address);
  if (!parts.valid) return {};
  const std::string scheme = Lower(StreamScheme(address));
  std::string host = address.substr(parts.hostStart, parts.hostEnd - parts.hostStart);
  if (!asWritten) host = Lower(std::move(host));
  std::string port = PortOf(address, parts);
  if (port.empty()) {
    const NetworkScheme* known = FindScheme(scheme);
    if (known != nullptr) port = std::string(known->defaultPort);
  }
  return "rhv.stream." + scheme + "://" + host + (port.empty() ? "" : ":" + port);
}

std::optional<std::string> StripStreamCredentials(const std::string& address) {
  const StreamUrlParts parts = ParseStreamUrl(address);
  if (!parts.valid || parts.userInfoEnd == kNoPosition) return address;
  const std::string userInfo =
      address.substr(parts.authorityStart, parts.userInfoEnd - parts.authorityStart);
  const std::string stripped =
      address.substr(0, parts.authorityStart) + address.substr(parts.userInfoEnd + 1);
  if (userInfo.empty()) return stripped;
  if (!crl::platform::WriteCredential(StreamCredentialTarget(stripped), userInfo)) {
    return std::nullopt;
  }
  return stripped;
}

std::string ResolveStreamCredentials(const std::string& address) {
  const StreamUrlParts parts = ParseStreamUrl(address);
  if (!parts.valid || parts.userInfoEnd != kNoPosition) return address;
  const std::string target = StreamCredentialTarget(address);
  std::optional<std::string> credential = crl::platform::ReadCredential(target);
  const std::string asWritten = StreamCredentialTarget(address, true);
  if ((!credential || credential->empty()) && asWritten != target) {
    credential = crl::platform::ReadCredential(asWritten);
  }
  if (!credential || credential->empty()) return address;
  return address.substr(0, parts.authorityStart) + *credential + "@" +
         address.substr(parts.authorityStart);
}

std::u16string StreamPartPath(const std::u16string& firstPath, int n) {
  const std::filesystem::path path(crl::platform::NarrowText(firstPath));
  const std::string name = path.stem().string() + " part " + std::to_string(n + 1) +
                           path.extension().string();
  return crl::platform::WidenText((path.parent_path() / name).string());
}

bool IsProtocolSupported(const std::string& address) {
  const std::string scheme = StreamScheme(address);
  if (scheme.empty() || FindScheme(scheme) == nullptr) return false;
  const std::string lower = Lower(scheme);
  void* opaque = nullptr;
  while (const char* name = avio_enum_protocols(&opaque, 0)) {
    if (lower == name) return true;
  }
  return av_find_input_format(lower.c_str()) != nullptr;
}

const char* StreamProtocolWhitelist() {
  return kWhitelist;
}

}  // namespace rhv::media::capture
