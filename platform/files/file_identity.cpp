#include "platform/files/file_identity.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <cstring>

namespace crl::platform {
namespace {

// 1601-01-01 to 1970-01-01 in 100-nanosecond ticks.
constexpr std::int64_t kUnixEpochTicks = 116444736000000000LL;

std::int64_t Ticks(const statx_timestamp& t) {
  return kUnixEpochTicks + t.tv_sec * 10000000LL + t.tv_nsec / 100;
}

void AppendHex(std::u16string& text, std::uint64_t value) {
  constexpr char16_t kDigits[] = u"0123456789abcdef";
  for (int shift = 60; shift >= 0; shift -= 4)
    text.push_back(kDigits[(value >> shift) & 0xF]);
}

}  // namespace

FileIdentity QueryFileIdentity(const std::filesystem::path& path) {
  FileIdentity identity;
  if (path.empty()) return identity;

  struct statx sx {};
  constexpr unsigned kWanted = STATX_TYPE | STATX_INO | STATX_SIZE | STATX_MTIME | STATX_CTIME;
  int rc = -1;
  do {
    rc = statx(AT_FDCWD, path.c_str(), AT_STATX_SYNC_AS_STAT, kWanted | STATX_BTIME, &sx);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0 || (sx.stx_mask & kWanted) != kWanted || S_ISDIR(sx.stx_mode)) return identity;

  struct statfs fs {};
  if (statfs(path.c_str(), &fs) != 0) return identity;
  int fsid[2];
  static_assert(sizeof fsid == sizeof fs.f_fsid);
  std::memcpy(fsid, &fs.f_fsid, sizeof fsid);
  identity.volume_serial = static_cast<std::uint64_t>(static_cast<std::uint32_t>(fsid[0])) |
                           static_cast<std::uint64_t>(static_cast<std::uint32_t>(fsid[1])) << 32;
  if (identity.volume_serial == 0) {
    identity.volume_serial = makedev(sx.stx_dev_major, sx.stx_dev_minor);
  }

  identity.size = static_cast<std::int64_t>(sx.stx_size);
  AppendHex(identity.file_id, sx.stx_ino);
  AppendHex(identity.file_id,
            (sx.stx_mask & STATX_BTIME) != 0 ? static_cast<std::uint64_t>(Ticks(sx.stx_btime)) : 0);
  identity.last_write_time = Ticks(sx.stx_mtime);
  identity.change_time = Ticks(sx.stx_ctime);
  identity.valid = true;
  return identity;
}

bool SameUnchangedFile(const FileIdentity& a, const FileIdentity& b) {
  return a.volume_serial == b.volume_serial && a.size == b.size && a.file_id == b.file_id &&
         a.last_write_time == b.last_write_time && a.change_time == b.change_time;
}

}  // namespace crl::platform
