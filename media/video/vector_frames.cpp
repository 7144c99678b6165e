#include "media/video/vector_frames.h"

#include <mutex>
#include <utility>

namespace rhv::media {
namespace {

std::mutex& OpenersMutex() {
  static std::mutex mutex;
  return mutex;
}

VectorFrameOpeners& Openers() {
  static VectorFrameOpeners openers;
  return openers;
}

}  // namespace

void InstallVectorFrameOpeners(VectorFrameOpeners openers) {
  std::lock_guard lock(OpenersMutex());
  Openers() = std::move(openers);
}

VectorFrameOpeners CurrentVectorFrameOpeners() {
  std::lock_guard lock(OpenersMutex());
  return Openers();
}

}  // namespace rhv::media
