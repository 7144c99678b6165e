#include "engine/previews/gallery_preview_worker.h"

#include <algorithm>

namespace rhv::media {

using crl::platform::ThreadPriority;

const GalleryWorkerSettings& EffectWorkerSettings() {
  static const GalleryWorkerSettings settings{
      .threadName = "rhv-effect-tiles",
      .noDeviceText = "Effect preview graphics are unavailable",
      .renderFailedText = "An effect preview returned no surface",
  };
  return settings;
}

const GalleryWorkerSettings& LookWorkerSettings() {
  static const GalleryWorkerSettings settings{
      .threadName = "rhv-look-tiles",
      .noDeviceText = "Look preview graphics are unavailable",
      .renderFailedText = "A Look preview returned no surface",
  };
  return settings;
}

const GalleryWorkerSettings& GraphicWorkerSettings() {
  static const GalleryWorkerSettings settings{
      .threadName = "rhv-graphic-tile",
      .requestEmptiesResults = true,
      .cancelEmptiesResults = true,
      .deviceChangeResets = true,
      .keeping = GalleryResultKeeping::KeepNewest,
      .noDeviceText = "Graphic preview graphics are unavailable",
      .renderFailedText = "Graphic preview graphics are unavailable",
  };
  return settings;
}

const GalleryWorkerSettings& BackdropWorkerSettings() {
  static const GalleryWorkerSettings settings{
      .threadName = "rhv-backdrop-til",
      .priority = ThreadPriority::AboveNormal,
      .cancelEmptiesResults = true,
      .stampResults = true,
      .noDeviceText = "Backdrop preview graphics are unavailable",
      .renderFailedText = "A Backdrop preview returned no surface",
  };
  return settings;
}

const GalleryWorkerSettings& ParticleWorkerSettings() {
  static const GalleryWorkerSettings settings{
      .threadName = "rhv-particle-til",
      .cancelEmptiesResults = true,
      .keeping = GalleryResultKeeping::KeepFour,
      .postRefusedByPendingRequest = false,
      .needsDevice = false,
      .noDeviceText = {},
      .renderFailedText = "The Particle preview renderer failed.",
  };
  return settings;
}

std::int32_t ClampTileSide(std::int32_t side, std::int32_t largest) {
  side = std::max(side, 16);
  return largest > 0 ? std::min(side, largest) : side;
}

float TileFrameSeed(std::int32_t catalogueId) {
  const std::uint32_t mixed = (static_cast<std::uint32_t>(catalogueId) * 433u) & 1023u;
  return static_cast<float>(mixed) / 1024.0f;
}

}  // namespace rhv::media
