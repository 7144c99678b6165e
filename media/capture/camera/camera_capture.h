#pragma once

#include <memory>
#include <string>
#include <vector>

#include "media/capture/frames/capture_frame.h"

namespace rhv::media::capture {

// One video capture device: its id is the stable /dev/v4l/by-id link (the device node when it
// has none), its formats as the device offers them, each size and rate once.
struct CameraInfo {
  std::string id;
  std::u16string name;
  std::vector<CaptureVideoFormat> formats;
};

std::vector<CameraInfo> ListCameras();
bool FindCamera(const std::vector<CameraInfo>& cameras, const std::string& id,
                CameraInfo* found = nullptr);
// Pictures as the device delivers them, converted to NV12 at the requested size.
std::unique_ptr<VideoCaptureSource> MakeCameraCaptureSource(const std::string& cameraId);

}  // namespace rhv::media::capture
