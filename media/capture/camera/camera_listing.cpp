#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "media/capture/camera/camera_capture.h"
#include "platform/text/text_conversion.h"

namespace rhv::media::capture {
namespace {

constexpr const char* kById = "/dev/v4l/by-id";

int Control(int fd, unsigned long request, void* argument) {
  int result = 0;
  do {
    result = ::ioctl(fd, request, argument);
  } while (result < 0 && errno == EINTR);
  return result;
}

bool SameRate(const CaptureVideoFormat& a, const CaptureVideoFormat& b) {
  return static_cast<__int128>(a.frameRateNumerator) * b.frameRateDenominator ==
         static_cast<__int128>(b.frameRateNumerator) * a.frameRateDenominator;
}

void AddFormat(std::vector<CaptureVideoFormat>& formats, const CaptureVideoFormat& format) {
  if (format.width <= 0 || format.height <= 0) return;
  const bool known = std::any_of(formats.begin(), formats.end(), [&](const auto& f) {
    return f.SameSize(format) && SameRate(f, format);
  });
  if (!known) formats.push_back(format);
}

// The rates of one size, 30/1 when the device names none.
void AddSize(int fd, std::uint32_t pixelFormat, std::uint32_t width, std::uint32_t height,
             std::vector<CaptureVideoFormat>& formats) {
  bool any = false;
  v4l2_frmivalenum interval{};
  interval.pixel_format = pixelFormat;
  interval.width = width;
  interval.height = height;
  for (interval.index = 0; Control(fd, VIDIOC_ENUM_FRAMEINTERVALS, &interval) == 0;
       ++interval.index) {
    if (interval.type != V4L2_FRMIVAL_TYPE_DISCRETE) break;
    // An interval of n/d seconds is a rate of d/n frames a second.
    if (interval.discrete.numerator == 0 || interval.discrete.denominator == 0) continue;
    AddFormat(formats, {static_cast<std::int32_t>(width), static_cast<std::int32_t>(height),
                        interval.discrete.denominator, interval.discrete.numerator});
    any = true;
  }
  if (!any) {
    AddFormat(formats,
              {static_cast<std::int32_t>(width), static_cast<std::int32_t>(height), 30, 1});
  }
}

std::vector<CaptureVideoFormat> DeviceFormats(int fd) {
  std::vector<CaptureVideoFormat> formats;
  v4l2_fmtdesc description{};
  description.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  for (description.index = 0; Control(fd, VIDIOC_ENUM_FMT, &description) == 0;
       ++description.index) {
    v4l2_frmsizeenum size{};
    size.pixel_format = description.pixelformat;
    for (size.index = 0; Control(fd, VIDIOC_ENUM_FRAMESIZES, &size) == 0; ++size.index) {
      if (size.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
        AddSize(fd, description.pixelformat, size.discrete.width, size.discrete.height, formats);
      } else {
        // A range: its largest size stands for it.
        AddSize(fd, description.pixelformat, size.stepwise.max_width, size.stepwise.max_height,
                formats);
        break;
      }
    }
  }
  return formats;
}

// The stable names of the video nodes, by the node they point to.
std::string StableNameOf(const std::filesystem::path& node) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(kById, error)) {
    std::error_code linkError;
    if (std::filesystem::equivalent(entry.path(), node, linkError)) {
      return entry.path().string();
    }
  }
  return node.string();
}

}  // namespace

std::vector<CameraInfo> ListCameras() {
  std::vector<CameraInfo> cameras;
  std::vector<std::filesystem::path> nodes;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/dev", error)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("video", 0) == 0) nodes.push_back(entry.path());
  }
  std::sort(nodes.begin(), nodes.end());
  for (const std::filesystem::path& node : nodes) {
    const int fd = ::open(node.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    v4l2_capability capability{};
    const bool queried = Control(fd, VIDIOC_QUERYCAP, &capability) == 0;
    const std::uint32_t caps = (capability.capabilities & V4L2_CAP_DEVICE_CAPS) != 0
                                   ? capability.device_caps
                                   : capability.capabilities;
    if (queried && (caps & V4L2_CAP_VIDEO_CAPTURE) != 0) {
      CameraInfo camera;
      camera.id = StableNameOf(node);
      camera.name = crl::platform::WidenText(
          std::string(reinterpret_cast<const char*>(capability.card),
                      strnlen(reinterpret_cast<const char*>(capability.card),
                              sizeof(capability.card))));
      camera.formats = DeviceFormats(fd);
      if (!camera.id.empty()) cameras.push_back(std::move(camera));
    }
    ::close(fd);
  }
  return cameras;
}

bool FindCamera(const std::vector<CameraInfo>& cameras, const std::string& id,
                CameraInfo* found) {
  if (id.empty()) return false;
  for (const CameraInfo& camera : cameras) {
    if (camera.id == id) {
      if (found != nullptr) *found = camera;
      return true;
    }
  }
  return false;
}

}  // namespace rhv::media::capture
