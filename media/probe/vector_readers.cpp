#include "media/probe/vector_readers.h"

#include <memory>
#include <mutex>

namespace rhv::media {
namespace {

constexpr const char* kNoSvgReader = "RHV cannot read SVG files: no SVG reader is installed.";

std::mutex& ReadersMutex() {
  static std::mutex mutex;
  return mutex;
}

std::shared_ptr<const VectorMediaReaders>& ReadersSlot() {
  static std::shared_ptr<const VectorMediaReaders> readers =
      std::make_shared<const VectorMediaReaders>();
  return readers;
}

std::shared_ptr<const VectorMediaReaders> Readers() {
  std::lock_guard lock(ReadersMutex());
  return ReadersSlot();
}

}  // namespace

void InstallVectorMediaReaders(VectorMediaReaders readers) {
  auto installed = std::make_shared<const VectorMediaReaders>(std::move(readers));
  std::lock_guard lock(ReadersMutex());
  ReadersSlot() = std::move(installed);
}

LottieInfo InspectLottieFile(std::u16string_view path) {
  const auto readers = Readers();
  return readers->inspectLottieFile ? readers->inspectLottieFile(path) : LottieInfo{};
}

LottieInfo InspectLottieBytes(std::string bytes, std::u16string_view name) {
  const auto readers = Readers();
  return readers->inspectLottieBytes ? readers->inspectLottieBytes(std::move(bytes), name)
                                     : LottieInfo{};
}

SvgInfo ProbeSvgFile(std::u16string_view path) {
  const auto readers = Readers();
  if (readers->inspectSvgFile) return readers->inspectSvgFile(path);
  SvgInfo info;
  info.error = kNoSvgReader;
  return info;
}

SvgInfo ProbeSvgBytes(std::string bytes) {
  const auto readers = Readers();
  if (readers->inspectSvgBytes) return readers->inspectSvgBytes(std::move(bytes));
  SvgInfo info;
  info.error = kNoSvgReader;
  return info;
}

}  // namespace rhv::media
