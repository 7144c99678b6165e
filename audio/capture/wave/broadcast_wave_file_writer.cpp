#include "audio/capture/wave/broadcast_wave_file_writer.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "audio/capture/wave/broadcast_wave_header.h"
#include "platform/text/text_conversion.h"
#include "platform/time/rational.h"
#include "platform/time/tick_math.h"

namespace rhv::media {
namespace {

constexpr const char* kNotWritten = "The recording file could not be written.";

bool WriteBytesAt(std::FILE* file, std::int64_t at, const std::uint8_t* bytes, std::size_t size,
                  bool* seekFailed) {
  if (::fseeko(file, static_cast<off_t>(at), SEEK_SET) != 0) {
    *seekFailed = true;
    return false;
  }
  return std::fwrite(bytes, 1, size, file) == size;
}

}  // namespace

BroadcastWaveFileWriter::~BroadcastWaveFileWriter() {
  Close();
}

bool BroadcastWaveFileWriter::Fail(const char* sentence) {
  lastError_ = sentence;
  return false;
}

bool BroadcastWaveFileWriter::Open(const std::u16string& path, const AudioFileFormat& format) {
  Close();
  if (format.sampleRate < 1 || format.channelCount < 1) {
    return Fail("The device reported no usable audio format.");
  }
  format_ = format;
  path_ = path;
  framesWritten_ = 0;
  framesAtLastUpdate_ = 0;
  stopped_ = false;
  updateInterval_ = std::max<std::int64_t>(format.sampleRate, 1);

  const std::filesystem::path file(crl::platform::NarrowText(path));
  std::error_code ignored;  // a folder that cannot be made shows when the file is created
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ignored);
  file_ = std::fopen(file.c_str(), "w+be");
  if (file_ == nullptr) return Fail("The recording file could not be created.");

  const auto header = BroadcastWaveHeader(format_);
  if (std::fwrite(header.data(), 1, header.size(), file_) != header.size() ||
      std::ferror(file_) != 0 || ::ftello(file_) != kWaveHeaderBytes) {
    std::fclose(file_);
    file_ = nullptr;
    return Fail(kNotWritten);
  }
  if (!UpdateHeader()) {
    std::fclose(file_);
    file_ = nullptr;
    return false;
  }
  return true;
}

bool BroadcastWaveFileWriter::Write(const float* samples, std::uint64_t frames) {
  if (file_ == nullptr || stopped_) return false;
  if (frames == 0) return true;
  const std::size_t count = static_cast<std::size_t>(frames) *
                            static_cast<std::size_t>(format_.channelCount);
  if (std::fwrite(samples, sizeof(float), count, file_) != count) return Fail(kNotWritten);
  framesWritten_ += static_cast<std::int64_t>(frames);
  if (framesWritten_ - framesAtLastUpdate_ < updateInterval_) return true;
  const bool updated = UpdateHeader();
  std::fflush(file_);
  framesAtLastUpdate_ = framesWritten_;
  return updated;
}

bool BroadcastWaveFileWriter::UpdateHeader() {
  if (stopped_) return false;
  const std::int64_t position = ::ftello(file_);
  const WaveSizeFields sizes = BroadcastWaveSizes(framesWritten_, format_.channelCount);
  bool seekFailed = position < kWaveHeaderBytes;
  if (!seekFailed) {
    WriteBytesAt(file_, 0, sizes.lead.data(), sizes.lead.size(), &seekFailed);
    WriteBytesAt(file_, kWaveDataSizeOffset, sizes.dataSize.data(), sizes.dataSize.size(),
                 &seekFailed);
    if (::fseeko(file_, static_cast<off_t>(position), SEEK_SET) != 0) seekFailed = true;
  }
  if (seekFailed) {
    stopped_ = true;
    return Fail(
        "The recording file could not be repositioned. This source stopped so the audio "
        "already recorded is not overwritten.");
  }
  if (std::ferror(file_) != 0) return Fail("The recording file could not be updated.");
  return true;
}

bool BroadcastWaveFileWriter::Close() {
  if (file_ == nullptr) return true;
  bool ok = UpdateHeader();
  if (ok) {
    ok = std::fflush(file_) == 0 || Fail(kNotWritten);
    framesAtLastUpdate_ = framesWritten_;
  }
  if (std::fclose(file_) != 0 && ok) ok = Fail(kNotWritten);
  file_ = nullptr;
  return ok;
}

std::int64_t BroadcastWaveFileWriter::Duration() const {
  if (format_.sampleRate <= 0) return 0;
  return crl::MulDiv128(framesWritten_, crl::kTicksPerSecond, format_.sampleRate);
}

std::unique_ptr<AudioFileWriter> MakeAudioFileWriter(int formatCode) {
  if (formatCode != kBroadcastWaveFloatFormat) return nullptr;
  return std::make_unique<BroadcastWaveFileWriter>();
}

}  // namespace rhv::media
