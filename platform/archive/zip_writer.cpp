#include "platform/archive/zip_writer.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <optional>
#include <span>
#include <string_view>

#include "platform/archive/crc32.h"
#include "platform/archive/dos_time.h"
#include "platform/files/atomic_publish.h"
#include "platform/files/posix_file.h"

namespace crl::platform {
namespace {

constexpr std::size_t kDataPiece = 65536;
constexpr std::size_t kWritePiece = 1048576;
constexpr std::size_t kLocalHeaderSize = 30;
constexpr std::size_t kCentralHeaderSize = 46;
constexpr std::size_t kEndRecordSize = 22;
constexpr std::uint16_t kVersion = 20;
constexpr std::uint16_t kUtf8NamesFlag = 0x0800;

struct CentralRecord {
  const std::string* name;
  std::uint32_t crc;
  std::uint32_t size;
  std::uint32_t offset;
};

bool Cancelled(const std::function<bool()>& cancel) {
  return cancel && cancel();
}

void Put16(std::string& out, std::uint32_t value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

void Put32(std::string& out, std::uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

// The archive's exact size, or nothing when the plain form cannot hold it: no count, size or
// offset may be cut to fit its 16- or 32-bit field, or readers would find a corrupt archive.
std::optional<std::size_t> ArchiveSize(const std::vector<ZipEntry>& entries) {
  if (entries.size() > std::numeric_limits<std::uint16_t>::max()) return std::nullopt;
  std::uint64_t total = kEndRecordSize;
  for (const ZipEntry& entry : entries) {
    if (entry.name.size() > std::numeric_limits<std::uint16_t>::max()) return std::nullopt;
    total += kLocalHeaderSize + kCentralHeaderSize + 2 * entry.name.size();
    total += entry.data.size();
    // Every size and offset is smaller than the whole, so one bound covers them all.
    if (total > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  }
  return static_cast<std::size_t>(total);
}

// Crc of the member's data, polling cancel before each 64 KiB block.
std::optional<std::uint32_t> MemberCrc(std::span<const std::uint8_t> data,
                                       const std::function<bool()>& cancel) {
  std::uint32_t state = kCrc32Start;
  for (std::size_t at = 0; at < data.size(); at += kDataPiece) {
    if (Cancelled(cancel)) return std::nullopt;
    state = Crc32Update(state, data.subspan(at, std::min(kDataPiece, data.size() - at)));
  }
  return Crc32FinishValue(state);
}

void AppendLocalHeader(std::string& out, const CentralRecord& record, DosDateTime stamp) {
  Put32(out, 0x04034b50);
  Put16(out, kVersion);
  Put16(out, kUtf8NamesFlag);
  Put16(out, 0);  // stored
  Put16(out, stamp.time);
  Put16(out, stamp.date);
  Put32(out, record.crc);
  Put32(out, record.size);
  Put32(out, record.size);
  Put16(out, static_cast<std::uint32_t>(record.name->size()));
  Put16(out, 0);  // no extra field
  out.append(*record.name);
}

void AppendCentralHeader(std::string& out, const CentralRecord& record, DosDateTime stamp) {
  Put32(out, 0x02014b50);
  Put16(out, kVersion);  // made by: MS-DOS attributes
  Put16(out, kVersion);
  Put16(out, kUtf8NamesFlag);
  Put16(out, 0);  // stored
  Put16(out, stamp.time);
  Put16(out, stamp.date);
  Put32(out, record.crc);
  Put32(out, record.size);
  Put32(out, record.size);
  Put16(out, static_cast<std::uint32_t>(record.name->size()));
  Put16(out, 0);  // extra field length
  Put16(out, 0);  // comment length
  Put16(out, 0);  // disk number start
  Put16(out, 0);  // internal attributes
  Put32(out, 0);  // external attributes
  Put32(out, record.offset);
  out.append(*record.name);
}

void AppendEndRecord(std::string& out, std::size_t count, std::size_t directory_size,
                     std::size_t directory_offset) {
  Put32(out, 0x06054b50);
  Put16(out, 0);  // this disk
  Put16(out, 0);  // disk where the directory starts
  Put16(out, static_cast<std::uint32_t>(count));
  Put16(out, static_cast<std::uint32_t>(count));
  Put32(out, static_cast<std::uint32_t>(directory_size));
  Put32(out, static_cast<std::uint32_t>(directory_offset));
  Put16(out, 0);  // comment length
}

// The whole archive in memory, or nothing when cancelled.
std::optional<std::string> BuildArchive(const std::vector<ZipEntry>& entries,
                                        std::size_t archive_size, DosDateTime stamp,
                                        const std::function<bool()>& cancel) {
  std::string out;
  out.reserve(archive_size);
  std::vector<CentralRecord> records;
  records.reserve(entries.size());
  for (const ZipEntry& entry : entries) {
    if (Cancelled(cancel)) return std::nullopt;
    const std::optional<std::uint32_t> crc = MemberCrc(entry.data, cancel);
    if (!crc) return std::nullopt;
    const CentralRecord record{&entry.name, *crc, static_cast<std::uint32_t>(entry.data.size()),
                               static_cast<std::uint32_t>(out.size())};
    AppendLocalHeader(out, record, stamp);
    const std::string_view data(reinterpret_cast<const char*>(entry.data.data()),
                                entry.data.size());
    for (std::size_t at = 0; at < data.size(); at += kDataPiece) {
      if (Cancelled(cancel)) return std::nullopt;
      out.append(data.substr(at, kDataPiece));
    }
    records.push_back(record);
  }
  const std::size_t directory_offset = out.size();
  for (const CentralRecord& record : records)
    AppendCentralHeader(out, record, stamp);
  AppendEndRecord(out, records.size(), out.size() - directory_offset, directory_offset);
  return out;
}

bool WriteArchiveFile(const std::filesystem::path& temporary, std::string_view archive,
                      const std::function<bool()>& cancel) {
  UniqueFd file = CreateFileReplacingName(temporary);
  if (!file.valid()) return false;
  for (std::size_t at = 0; at < archive.size(); at += kWritePiece) {
    if (Cancelled(cancel)) return false;
    if (!WriteAll(file.get(), archive.substr(at, kWritePiece))) return false;
  }
  return file.Close();
}

}  // namespace

bool WriteZip(const std::filesystem::path& path, const std::vector<ZipEntry>& entries,
              const std::function<bool()>& cancel) {
  const DosDateTime stamp = CurrentDosDateTime();
  const std::optional<std::size_t> size = ArchiveSize(entries);
  if (!size) return false;
  const std::optional<std::string> archive = BuildArchive(entries, *size, stamp, cancel);
  if (!archive) return false;
  return WriteFileAtomically(path, [&](const std::filesystem::path& temporary) {
    return WriteArchiveFile(temporary, *archive, cancel);
  });
}

}  // namespace crl::platform
