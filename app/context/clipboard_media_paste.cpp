#include "app/context/clipboard_media_paste.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cwctype>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/json/json.h"
#include "platform/text/text_conversion.h"

namespace rhv::app {
namespace {

namespace fs = std::filesystem;

constexpr std::u16string_view kAcceptedExtensions =
    u"|.mp4|.mov|.webm|.avi|.mkv|.m4v|.png|.jpg|.jpeg|.bmp|.tif|.tiff|.gif|.webp|.svg|.json|.lottie|";

fs::path PastePath(std::u16string_view text) {
  return fs::path(crl::platform::NarrowText(text));
}

bool IsJsonNumber(const crl::platform::Json& value) {
  const crl::platform::JsonKind kind = value.Kind();
  return kind == crl::platform::JsonKind::kInt || kind == crl::platform::JsonKind::kUnsigned ||
         kind == crl::platform::JsonKind::kDouble;
}

// Creates the file, never through something already at the name, and writes all of it.
bool WritePastedFile(const fs::path& path, const crl::platform::ClipboardBytes& bytes,
                     std::size_t size) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  std::size_t written = 0;
  bool ok = true;
  while (written < size) {
    const ssize_t n = ::write(fd, bytes.data() + written, size - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    written += static_cast<std::size_t>(n);
  }
  return ::close(fd) == 0 && ok;
}

std::u16string LowerExtension(std::u16string_view fileName) {
  std::u16string extension = crl::platform::WidenText(PastePath(fileName).extension().string());
  for (char16_t& unit : extension)
    unit = static_cast<char16_t>(std::towlower(static_cast<wint_t>(unit)));
  return extension;
}

// Steps of the read that can fail; the answer is the failure's text, empty when all went well.
std::u16string ReadAndSavePaste(ClipboardPasteJob& job, const std::u16string& projectPath,
                                const ClipboardReader& read, const fs::path& videosFolder,
                                fs::path& subfolder) {
  crl::platform::ClipboardMedia snapshot = read();
  if (snapshot.sequenceNumber != job.clipboardSequence || job.cancelled.load()) {
    return u"The clipboard changed. Try Paste again.";
  }
  if (!snapshot.error.empty()) return snapshot.error;
  if (snapshot.media.empty() && !snapshot.text.empty()) {
    const ClipboardTextKind kind = ClassifyClipboardText(snapshot.text);
    if (kind != ClipboardTextKind::None) {
      const std::string utf8 = crl::platform::NarrowText(snapshot.text);
      crl::platform::ClipboardMediaFile file;
      file.fileName = kind == ClipboardTextKind::Svg ? u"Clipboard.svg" : u"Clipboard.json";
      file.bytes.assign(utf8.begin(), utf8.end());
      snapshot.media.push_back(std::move(file));
    }
  }
  job.files = snapshot.files;
  for (const std::u16string& file : job.files) {
    std::error_code error;
    const fs::file_status status = fs::status(PastePath(file), error);
    if (error && error != std::errc::no_such_file_or_directory) {
      throw fs::filesystem_error("status", PastePath(file), error);
    }
    if (status.type() != fs::file_type::regular) {
      return u"Copy media files rather than folders, then try Paste again.";
    }
  }
  if (snapshot.media.empty()) return {};

  fs::path base;
  if (!projectPath.empty()) {
    // Linux names may hold ":", so the stem is the whole name before its extension.
    const fs::path project = PastePath(projectPath);
    base = project.parent_path() / (project.stem().string() + " Media") / "Clipboard";
  } else {
    if (videosFolder.empty()) {
      return u"Could not locate your Videos folder. Save the project, then try Paste again.";
    }
    base = videosFolder / "Reelhaven" / "Clipboard";
  }
  fs::create_directories(base);
  for (int attempt = 0; attempt < 100 && subfolder.empty(); ++attempt) {
    const auto now = std::chrono::duration_cast<std::chrono::duration<std::int64_t, std::ratio<1, 10000000>>>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    const fs::path candidate =
        base / ("Paste " + std::to_string(now) + "-" + std::to_string(attempt));
    if (fs::create_directory(candidate)) subfolder = candidate;
  }
  if (subfolder.empty()) return u"Could not create a clipboard media folder.";

  int number = 1;
  for (crl::platform::ClipboardMediaFile& media : snapshot.media) {
    if (job.cancelled.load()) return u"Clipboard paste canceled.";
    const std::u16string extension = LowerExtension(media.fileName);
    if (!IsClipboardMediaExtension(extension)) {
      return u"The clipboard does not contain a supported media file.";
    }
    std::size_t size = media.bytes.size();
    if (extension == u".svg" || extension == u".json") {
      while (size > 0 && media.bytes[size - 1] == 0)
        --size;
    }
    const fs::path target =
        subfolder / ("Clipboard " + std::to_string(number++) + crl::platform::NarrowText(extension));
    if (!WritePastedFile(target, media.bytes, size)) {
      return u"Could not save clipboard media. Check disk space and folder permissions.";
    }
    job.files.push_back(crl::platform::WidenText(target.string()));
  }
  return {};
}

}  // namespace

ClipboardTextKind ClassifyClipboardText(std::u16string_view text) {
  const std::string utf8 = crl::platform::NarrowText(text);
  const std::size_t first = utf8.find_first_not_of(" \r\n\t");
  if (first == std::string::npos) return ClipboardTextKind::None;
  const std::string_view rest = std::string_view(utf8).substr(first);
  if (rest.starts_with("<svg") ||
      (rest.starts_with("<?xml") && utf8.find("<svg") != std::string::npos)) {
    return ClipboardTextKind::Svg;
  }
  crl::platform::Json json;
  if (crl::platform::Json::Parse(utf8, &json) && json.Kind() == crl::platform::JsonKind::kObject &&
      json.Member("layers").Kind() == crl::platform::JsonKind::kArray &&
      IsJsonNumber(json.Member("fr")) && IsJsonNumber(json.Member("ip")) &&
      IsJsonNumber(json.Member("op"))) {
    return ClipboardTextKind::Lottie;
  }
  return ClipboardTextKind::None;
}

bool IsClipboardMediaExtension(std::u16string_view extension) {
  return !extension.empty() &&
         kAcceptedExtensions.find(u"|" + std::u16string(extension) + u"|") != std::u16string_view::npos;
}

void RunClipboardPaste(ClipboardPasteJob& job, const std::u16string& projectPath,
                       const ClipboardReader& read, const std::filesystem::path& videosFolder) {
  fs::path subfolder;
  std::u16string message;
  try {
    message = ReadAndSavePaste(job, projectPath, read, videosFolder, subfolder);
  } catch (const fs::filesystem_error& error) {
    message = crl::platform::WidenText(error.what());
  } catch (...) {
    message = u"The clipboard media could not be read.";
  }
  if (message.empty() && job.files.empty()) {
    message =
        u"No supported media on the clipboard. Copy the media or its file in the source program, "
        u"then try Paste again.";
  }
  job.message = std::move(message);
  if ((!job.message.empty() || job.cancelled.load()) && !subfolder.empty()) {
    std::error_code ignored;
    fs::remove_all(subfolder, ignored);
  }
  job.finished.store(true);
}

}  // namespace rhv::app
