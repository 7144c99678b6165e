#include "graphics/lottie/lottie_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>

#include "graphics/lottie/dot_lottie.h"
#include "platform/files/posix_file.h"
#include "platform/hashing/sha256.h"
#include "platform/text/fail_with.h"
#include "platform/text/text_conversion.h"

namespace rhv::media {

namespace {

constexpr std::string_view kZipMagic("PK\x03\x04", 4);
constexpr std::string_view kByteOrderMark("\xEF\xBB\xBF", 3);

bool IsZipArchive(std::string_view bytes) { return bytes.starts_with(kZipMagic); }

// The lower-cased extension of the last path component: from its last dot, none for a name
// whose only dot leads it, nor for "." and "..". A colon is an ordinary character here.
std::u16string LottieExtension(std::u16string_view path) {
  const std::size_t slash = path.find_last_of(u'/');
  const std::u16string_view name = slash == std::u16string_view::npos ? path : path.substr(slash + 1);
  if (name == u"." || name == u"..") return {};
  const std::size_t dot = name.find_last_of(u'.');
  if (dot == std::u16string_view::npos || dot == 0) return {};
  std::u16string extension(name.substr(dot));
  for (char16_t& unit : extension) {
    if (unit >= u'A' && unit <= u'Z') unit = static_cast<char16_t>(unit - u'A' + u'a');
  }
  return extension;
}

}  // namespace

std::string ReadLottieFile(std::u16string_view path, std::string* error) {
  using crl::platform::FailWith;
  std::string bytes;
  const std::filesystem::path systemPath(crl::platform::NarrowText(path));
  std::error_code ignored;
  if (path.empty() || !std::filesystem::is_regular_file(systemPath, ignored)) {
    FailWith(error, "The Lottie file was not found or is not a regular file.");
    return bytes;
  }
  // Opened without blocking and sized on the descriptor, so what is read is what was checked.
  crl::platform::UniqueFd fd = crl::platform::OpenRegularFile(systemPath, O_RDONLY | O_CLOEXEC);
  if (!fd.valid()) {
    FailWith(error, "The Lottie file was not found or is not a regular file.");
    return bytes;
  }
  struct stat status {};
  if (fstat(fd.get(), &status) != 0 || status.st_size <= 0) {
    FailWith(error, "The Lottie file is empty or could not be read.");
    return bytes;
  }
  if (static_cast<std::uint64_t>(status.st_size) > kMaxLottieFileBytes) {
    FailWith(error, "This Lottie is larger than 16 MB. Export a simpler file and import that.");
    return bytes;
  }
  bytes.resize(static_cast<std::size_t>(status.st_size));
  const auto read = crl::platform::ReadUpTo(fd.get(), bytes.data(), bytes.size());
  if (!read || *read != bytes.size()) {
    bytes.clear();
    FailWith(error, "The Lottie file could not be read.");
  }
  return bytes;
}

bool IsLottiePath(std::u16string_view path) {
  const std::u16string extension = LottieExtension(path);
  if (extension == u".lottie") return true;
  if (extension != u".json") return false;
  std::string error;
  const std::string bytes = ReadLottieFile(path, &error);
  return !bytes.empty() && LooksLikeLottieJson(bytes);
}

bool LooksLikeLottieJson(std::string_view bytes) {
  if (IsZipArchive(bytes)) return true;
  if (bytes.starts_with(kByteOrderMark)) bytes.remove_prefix(kByteOrderMark.size());
  const std::size_t start = bytes.find_first_not_of(" \t\r\n");
  if (start == std::string_view::npos || bytes[start] != '{' || bytes.size() - start < 8) {
    return false;
  }
  const auto has = [&](std::string_view key) { return bytes.find(key) != std::string_view::npos; };
  return has("\"layers\"") && has("\"fr\"") && (has("\"ip\"") || has("\"op\"") || has("\"w\""));
}

std::string ExtractLottieJson(std::string_view bytes, std::string* error) {
  if (IsZipArchive(bytes)) {
    std::string json;
    if (!ReadDotLottie(bytes, &json, error)) json.clear();
    return json;
  }
  if (bytes.starts_with(kByteOrderMark)) bytes.remove_prefix(kByteOrderMark.size());
  return std::string(bytes);
}

std::string LottieContentHash(std::string_view bytes) {
  constexpr char kHexDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(64);
  for (const std::uint8_t byte : crl::platform::Sha256(bytes)) {
    text.push_back(kHexDigits[byte >> 4]);
    text.push_back(kHexDigits[byte & 15]);
  }
  return text;
}

}  // namespace rhv::media
