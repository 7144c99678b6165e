#include "graphics/lottie/dot_lottie.h"

#include <cstdint>
#include <span>

#include "platform/archive/crc32.h"
#include "platform/archive/inflate.h"
#include "platform/json/json.h"
#include "platform/text/fail_with.h"

namespace rhv::media {

using crl::platform::FailWith;

namespace {

constexpr std::size_t kEndRecordSize = 22;
constexpr std::size_t kMaxComment = 65535;
constexpr std::uint32_t kMaxEntries = 2048;
constexpr std::uint64_t kMaxMemberBytes = 16777216;
constexpr std::uint64_t kMaxTotalBytes = 67108864;

std::uint16_t U16(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                    static_cast<unsigned char>(bytes[at + 1]) << 8);
}

std::uint32_t U32(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint32_t>(U16(bytes, at)) | static_cast<std::uint32_t>(U16(bytes, at + 2))
                                                          << 16;
}

// Names that could reach outside the archive's own tree, or that a file system reads otherwise.
bool SafeName(std::string_view name) {
  if (name.empty() || name.front() == '/' || name == "..") return false;
  if (name.find_first_of(std::string_view("\\:\0", 3)) != std::string_view::npos) return false;
  if (name.starts_with("../") || name.ends_with("/..")) return false;
  return name.find("/../") == std::string_view::npos;
}

// The data descriptor after a member written in one pass: with or without its signature.
bool DescriptorMatches(std::string_view archive, std::uint64_t at, std::uint64_t directory,
                       std::uint32_t crc, std::uint32_t compressed, std::uint32_t uncompressed) {
  const auto matches = [&](std::uint64_t from) {
    return U32(archive, from) == crc && U32(archive, from + 4) == compressed &&
           U32(archive, from + 8) == uncompressed;
  };
  if (directory - at >= 16 && U32(archive, at) == 0x08074B50 && matches(at + 4)) return true;
  return directory - at > 11 && matches(at);
}

}  // namespace

bool IndexDotLottie(std::string_view archive, DotLottieIndex* index, std::string* error) {
  const std::size_t length = archive.size();
  if (length < kEndRecordSize) return FailWith(error, "The dotLottie ZIP directory is missing.");
  const std::size_t lowest =
      length > kEndRecordSize + kMaxComment ? length - kEndRecordSize - kMaxComment : 0;
  std::size_t end = std::string_view::npos;
  for (std::size_t at = length - kEndRecordSize;; --at) {
    if (U32(archive, at) == 0x06054B50 && at + kEndRecordSize + U16(archive, at + 20) == length) {
      end = at;
      break;
    }
    if (at == lowest) break;
  }
  if (end == std::string_view::npos)
    return FailWith(error, "The dotLottie ZIP directory is missing.");
  const std::uint32_t entries = U16(archive, end + 10);
  const std::uint64_t directory = U32(archive, end + 16);
  if (U16(archive, end + 4) != 0 || U16(archive, end + 6) != 0 ||
      U16(archive, end + 8) != entries || entries > kMaxEntries || directory > end ||
      U32(archive, end + 12) != end - directory) {
    return FailWith(error, "The dotLottie ZIP directory is unsupported or invalid.");
  }
  constexpr std::uint16_t kAllowedFlags = (1u << 1) | (1u << 2) | (1u << 3) | (1u << 11);
  std::uint64_t total = 0;
  std::uint64_t at = directory;
  for (std::uint32_t entry = 0; entry < entries; ++entry) {
    if (end - at < 46 || U32(archive, at) != 0x02014B50)
      return FailWith(error, "The dotLottie ZIP directory is truncated.");
    const std::uint16_t flags = U16(archive, at + 8);
    const std::uint16_t method = U16(archive, at + 10);
    const std::uint32_t crc = U32(archive, at + 16);
    const std::uint32_t compressed = U32(archive, at + 20);
    const std::uint32_t uncompressed = U32(archive, at + 24);
    const std::uint64_t nameLength = U16(archive, at + 28);
    const std::uint64_t recordLength =
        46 + nameLength + U16(archive, at + 30) + U16(archive, at + 32);
    const std::uint64_t local = U32(archive, at + 42);
    total += uncompressed;
    if (recordLength > end - at || U16(archive, at + 34) != 0 || (flags & ~kAllowedFlags) != 0 ||
        (method != 0 && method != 8) || uncompressed > kMaxMemberBytes || total > kMaxTotalBytes ||
        local > directory || directory - local < 30) {
      return FailWith(error,
                      "The dotLottie ZIP member exceeds limits or uses unsupported encoding.");
    }
    const std::string_view name = archive.substr(at + 46, nameLength);
    if (!SafeName(name))
      return FailWith(error, "The dotLottie ZIP contains an invalid resource path.");

    const std::uint64_t localName = U16(archive, local + 26);
    const std::uint64_t dataStart = local + 30 + localName + U16(archive, local + 28);
    if (U32(archive, local) != 0x04034B50 || U16(archive, local + 6) != flags ||
        U16(archive, local + 8) != method || dataStart > directory ||
        compressed > directory - dataStart || localName != nameLength ||
        archive.substr(local + 30, localName) != name) {
      return FailWith(error, "The dotLottie ZIP member header is inconsistent.");
    }
    if ((flags & (1u << 3)) == 0) {
      if (U32(archive, local + 14) != crc || U32(archive, local + 18) != compressed ||
          U32(archive, local + 22) != uncompressed) {
        return FailWith(error, "The dotLottie ZIP member sizes are inconsistent.");
      }
    } else if (!DescriptorMatches(archive, dataStart + compressed, directory, crc, compressed,
                                  uncompressed)) {
      return FailWith(error, "The dotLottie ZIP data descriptor is inconsistent.");
    }
    if (!index->emplace(std::string(name),
                        DotLottieMember{dataStart, compressed, uncompressed, crc, method})
             .second) {
      return FailWith(error, "The dotLottie ZIP contains duplicate resource names.");
    }
    at += recordLength;
  }
  if (at != end) return FailWith(error, "The dotLottie ZIP directory has trailing records.");
  return true;
}

bool ReadDotLottieMember(const DotLottieIndex& index, std::string_view archive,
                         const std::string& name, std::string* bytes, std::string* error) {
  const auto found = index.find(name);
  if (found == index.end()) return FailWith(error, "A declared dotLottie resource is missing.");
  const DotLottieMember& member = found->second;
  const std::string_view data = archive.substr(member.dataOffset, member.compressedSize);
  if (member.method == 0) {
    bytes->assign(data);
  } else {
    const auto* packed = reinterpret_cast<const std::uint8_t*>(data.data());
    if (!crl::platform::Inflate(packed, data.size(), member.uncompressedSize, *bytes))
      return FailWith(error, "A dotLottie resource could not be decompressed within its limits.");
  }
  const auto* raw = reinterpret_cast<const std::uint8_t*>(bytes->data());
  if (bytes->size() != member.uncompressedSize ||
      crl::platform::Crc32(std::span(raw, bytes->size())) != member.crc) {
    return FailWith(error, "A dotLottie resource failed its size or checksum check.");
  }
  return true;
}

namespace {

std::string Text(const crl::platform::Json& value) {
  return value.Kind() == crl::platform::JsonKind::kString ? value.StringOr({}) : std::string();
}

}  // namespace

bool ReadDotLottie(std::string_view archive, std::string* json, std::string* error) {
  DotLottieIndex index;
  if (!IndexDotLottie(archive, &index, error)) return false;
  std::string manifestText;
  if (!ReadDotLottieMember(index, archive, "manifest.json", &manifestText, error)) {
    return false;
  }
  crl::platform::Json manifest;
  if (!crl::platform::Json::Parse(manifestText, &manifest) ||
      manifest.Kind() != crl::platform::JsonKind::kObject) {
    return FailWith(error, "The dotLottie manifest is not a JSON object.");
  }
  const std::string version = Text(manifest.Member("version"));
  const bool second = version == "2" || version == "2.0";
  if (!second && version != "1" && version != "1.0")
    return FailWith(error, "The dotLottie manifest version is unsupported.");
  const crl::platform::Json& animations = manifest.Member("animations");
  if (animations.Kind() != crl::platform::JsonKind::kArray || animations.Size() == 0)
    return FailWith(error, "The dotLottie manifest declares no animations.");
  std::string id;
  if (second) {
    const crl::platform::Json& initial = manifest.Member("initial");
    if (!Text(initial.Member("stateMachine")).empty()) {
      return FailWith(error,
                      "This dotLottie starts a state machine; deterministic state-machine playback is not "
                      "implemented yet.");
    }
    id = Text(initial.Member("animation"));
  } else {
    id = Text(manifest.Member("activeAnimationId"));
  }
  if (id.empty()) id = Text(animations.Item(0).Member("id"));
  bool declared = false;
  for (const crl::platform::Json& animation : animations.ArrayItems())
    declared = declared || (!id.empty() && Text(animation.Member("id")) == id);
  if (!declared || id.find_first_of("/\\") != std::string::npos || id == "." || id == "..")
    return FailWith(error, "The dotLottie initial animation is invalid or undeclared.");
  return ReadDotLottieMember(index, archive, (second ? "a/" : "animations/") + id + ".json", json, error);
}

}  // namespace rhv::media
