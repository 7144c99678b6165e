#include "platform/system/recent_documents.h"

#include <gio/gio.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <system_error>

namespace crl::platform {
namespace {

// Serialises the read-modify-write of the list within this process.
std::mutex listMutex;

std::filesystem::path HomeFolder() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/') return home;
  if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir != nullptr) {
    return entry->pw_dir;
  }
  return {};
}

std::filesystem::path ExecutablePath() {
  std::error_code error;
  std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path() : path;
}

std::string MimeTypeOf(const std::filesystem::path& item) {
  std::error_code error;
  if (std::filesystem::is_directory(item, error)) return "inode/directory";
  gchar* contentType = g_content_type_guess(item.c_str(), nullptr, 0, nullptr);
  gchar* mimeType = contentType != nullptr ? g_content_type_get_mime_type(contentType) : nullptr;
  std::string result = mimeType != nullptr ? mimeType : "application/octet-stream";
  g_free(mimeType);
  g_free(contentType);
  return result;
}

}  // namespace

std::filesystem::path RecentDocumentsFile() {
  if (const char* dataHome = std::getenv("XDG_DATA_HOME");
      dataHome != nullptr && *dataHome == '/') {
    return std::filesystem::path(dataHome) / "recently-used.xbel";
  }
  const std::filesystem::path home = HomeFolder();
  if (home.empty()) return {};
  return home / ".local" / "share" / "recently-used.xbel";
}

RecentApplication CurrentRecentApplication() {
  const std::filesystem::path executable = ExecutablePath();
  RecentApplication application;
  application.name = executable.filename().string();
  gchar* quoted = g_shell_quote(executable.c_str());
  application.exec = std::string(quoted) + " %u";
  g_free(quoted);
  return application;
}

bool AddToRecentDocumentsFile(const std::filesystem::path& list, const std::filesystem::path& item,
                              const RecentApplication& application) {
  if (list.empty() || !item.is_absolute()) return false;
  gchar* uri = g_filename_to_uri(item.c_str(), nullptr, nullptr);
  if (uri == nullptr) return false;
  const std::string mimeType = MimeTypeOf(item);

  std::lock_guard lock(listMutex);
  GBookmarkFile* bookmarks = g_bookmark_file_new();
  GError* error = nullptr;
  bool ok = g_bookmark_file_load_from_file(bookmarks, list.c_str(), &error);
  if (!ok) {
    ok = g_error_matches(error, G_FILE_ERROR, G_FILE_ERROR_NOENT);
    g_clear_error(&error);
  }
  if (ok) {
    g_bookmark_file_set_mime_type(bookmarks, uri, mimeType.c_str());
    // Creates the entry when it is new, else counts one more use and refreshes its time.
    g_bookmark_file_add_application(bookmarks, uri, application.name.c_str(),
                                    application.exec.c_str());
    GDateTime* now = g_date_time_new_now_utc();
    g_bookmark_file_set_visited_date_time(bookmarks, uri, now);
    g_date_time_unref(now);
    std::error_code folderError;
    std::filesystem::create_directories(list.parent_path(), folderError);
    // Written to a temporary sibling and renamed over the list: readers never see half a file,
    // and a symbolic link standing there is replaced, not followed.
    ok = g_bookmark_file_to_file(bookmarks, list.c_str(), &error);
    g_clear_error(&error);
  }
  g_bookmark_file_free(bookmarks);
  g_free(uri);
  return ok;
}

}  // namespace crl::platform
