#include "media/import/import_classification.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "graphics/lottie/lottie_file.h"
#include "platform/text/char_class.h"
#include "platform/text/text_conversion.h"

namespace rhv::media {
namespace {

namespace fs = std::filesystem;

const std::vector<std::u16string>& VideoExtensions() {
  static const std::vector<std::u16string> list{u".mp4", u".mov", u".mxf",  u".mkv",    u".avi",
                                                u".webm", u".mts", u".m2ts", u".mpg",   u".mpeg",
                                                u".m4v", u".lottie", u".gif"};
  return list;
}

const std::vector<std::u16string>& AudioExtensions() {
  static const std::vector<std::u16string> list{u".wav", u".mp3",  u".m4a", u".aac", u".flac",
                                                u".ogg", u".opus", u".aif", u".aiff", u".caf"};
  return list;
}

const std::vector<std::u16string>& FontExtensions() {
  static const std::vector<std::u16string> list{u".ttf", u".otf", u".ttc", u".otc"};
  return list;
}

bool Contains(const std::vector<std::u16string>& list, const std::u16string& extension) {
  return std::find(list.begin(), list.end(), extension) != list.end();
}

std::u16string_view FileNamePart(std::u16string_view path) {
  const size_t slash = path.find_last_of(u'/');
  return slash == std::u16string_view::npos ? path : path.substr(slash + 1);
}

fs::path ToPath(std::u16string_view path) { return fs::path(crl::platform::NarrowText(path)); }

}  // namespace

std::u16string ImportExtension(std::u16string_view path) {
  std::u16string_view name = FileNamePart(path);
  if (const size_t colon = name.find(u':'); colon != std::u16string_view::npos) {
    name = name.substr(0, colon);
  }
  if (name == u"." || name == u"..") return {};
  const size_t dot = name.find_last_of(u'.');
  if (dot == std::u16string_view::npos || dot == 0) return {};
  std::u16string extension(name.substr(dot));
  for (char16_t& unit : extension) unit = crl::platform::LowerCaseUnit(unit);
  return extension;
}

bool IsLottieFile(std::u16string_view path) {
  // The vector layer's one sniff, which reads the whole file: a head cut short would miss the
  // keys of a Lottie that embeds large images, which would then import but not decode.
  return IsLottiePath(path);
}

ImportKind ClassifyImportPath(std::u16string_view path) {
  const std::u16string extension = ImportExtension(path);
  if (extension.empty()) return ImportKind::Unsupported;
  if (Contains(VideoExtensions(), extension)) return ImportKind::Video;
  if (extension == u".json" && IsLottieFile(path)) return ImportKind::Video;
  if (Contains(AudioExtensions(), extension)) return ImportKind::Audio;
  if (Contains(StillImageExtensions(), extension)) return ImportKind::StillImage;
  if (Contains(FontExtensions(), extension)) return ImportKind::Font;
  return ImportKind::Unsupported;
}

bool IsSvgPath(std::u16string_view path) { return ImportExtension(path) == u".svg"; }
bool IsGifPath(std::u16string_view path) { return ImportExtension(path) == u".gif"; }
bool IsFontPath(std::u16string_view path) {
  return ClassifyImportPath(path) == ImportKind::Font;
}
bool IsStillImagePath(std::u16string_view path) {
  return ClassifyImportPath(path) == ImportKind::StillImage;
}

const std::vector<std::u16string>& StillImageExtensions() {
  static const std::vector<std::u16string> list{
      u".png", u".jpg",  u".jpeg",  u".jfif", u".jpe", u".jfi", u".tif", u".tiff", u".exr", u".bmp",
      u".heic", u".heif", u".svg",  u".webp", u".tga", u".targa", u".dpx", u".jp2", u".j2k",
      u".ppm", u".pgm",  u".pnm",   u".pam",  u".pbm", u".qoi", u".pcx", u".sgi", u".dds"};
  return list;
}

const std::vector<std::u16string>& SupportedImportExtensions() {
  static const std::vector<std::u16string> list = [] {
    std::vector<std::u16string> all{u".mp4",  u".mov",  u".mxf",  u".mkv",    u".avi", u".webm",
                                    u".mts",  u".m2ts", u".mpg",  u".mpeg",   u".wav", u".mp3",
                                    u".m4a",  u".aac",  u".flac", u".ogg",    u".opus", u".aif",
                                    u".aiff", u".m4v",  u".caf",  u".ttf",    u".otf", u".ttc",
                                    u".otc",  u".json", u".lottie", u".gif"};
    const std::vector<std::u16string>& stills = StillImageExtensions();
    all.insert(all.end(), stills.begin(), stills.end());
    return all;
  }();
  return list;
}

ImportFolderExpansion ExpandImportFolders(const std::vector<std::u16string>& paths,
                                          std::uint64_t fileLimit) {
  ImportFolderExpansion result;
  for (const std::u16string& input : paths) {
    const fs::path folder = ToPath(input);
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
      result.files.push_back(input);
      continue;
    }
    ++result.folderCount;
    const size_t firstOfFolder = result.files.size();
    fs::recursive_directory_iterator it(
        folder, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
      if (result.files.size() >= fileLimit) {
        result.truncated = true;
        break;
      }
      std::error_code statusError;
      if (!it->is_regular_file(statusError) || statusError) continue;
      // Names that are not UTF-8 cannot round-trip through the editor's UTF-16 paths.
      const std::string narrow = it->path().string();
      std::u16string wide = crl::platform::WidenText(narrow);
      if (crl::platform::NarrowText(wide) != narrow) continue;
      if (ClassifyImportPath(wide) != ImportKind::Unsupported) result.files.push_back(std::move(wide));
    }
    std::sort(result.files.begin() + static_cast<std::ptrdiff_t>(firstOfFolder), result.files.end(),
              [](const std::u16string& a, const std::u16string& b) { return ToPath(a) < ToPath(b); });
    if (result.files.size() == firstOfFolder) {
      if (result.truncated) break;
      result.emptyFolders.push_back(input);
    }
    if (result.truncated) break;
  }
  return result;
}

}  // namespace rhv::media
