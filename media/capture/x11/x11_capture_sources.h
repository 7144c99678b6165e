#pragma once

#include <memory>
#include <string>

#include "media/capture/frames/capture_frame.h"

namespace rhv::media::capture {

// A display (its RandR output name; empty: the first display) recorded through MIT-SHM images of
// the root window, with the pointer drawn in from XFixes.
std::unique_ptr<VideoCaptureSource> MakeDisplayCaptureSource(const std::string& displayId,
                                                             const CaptureSourceOptions& options);
// One top-level window (an id from ListWindows) recorded through its Composite pixmap.
std::unique_ptr<VideoCaptureSource> MakeWindowCaptureSource(const std::string& windowId,
                                                            const CaptureSourceOptions& options);

}  // namespace rhv::media::capture
