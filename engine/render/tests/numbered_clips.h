#pragma once

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "media/testing/fixture_cache.h"
#include "media/testing/media_fixtures.h"
#include "platform/testing/temp_folder.h"

// Clips whose every frame carries its own number: testsrc2 with a flat square in the top left
// corner at luma 16 + 4 × frame, losslessly coded so the number reads back exactly from any
// decoded, converted or composed picture. Made once per build tree and shared.
namespace rhv::engine::testing {

inline constexpr std::int32_t kNumberedFps = 25;

// The frame number a BGRA pixel of the square shows.
inline int FrameNumberOf(const std::uint8_t* bgra) {
  const double full = (bgra[0] + bgra[1] + bgra[2]) / 3.0;
  return static_cast<int>(std::lround(full * 219.0 / 255.0 / 4.0));
}

inline std::string NumberedFilter(const std::string& size, const std::string& duration) {
  return "testsrc2=size=" + size + ":rate=25:duration=" + duration +
         ",format=yuv420p,geq=lum='if(lt(X/W\\,0.2)*lt(Y/H\\,0.2667)\\,16+4*N\\,lum(X\\,Y))'"
         ":cb='if(lt(X/W\\,0.2)*lt(Y/H\\,0.2667)\\,128\\,cb(X\\,Y))'"
         ":cr='if(lt(X/W\\,0.2)*lt(Y/H\\,0.2667)\\,128\\,cr(X\\,Y))'";
}

// Names and what they hold:
//   numbered.mp4       320x240 H.264, 25 fps, 50 frames, a key picture every 10 frames
//   numbered_half.mp4  the same at 160x120 (a half-size proxy)
//   numbered_vfr.mkv   320x240 H.264, frames 10 to 14 left out (a gap of 0.2 s)
inline std::filesystem::path NumberedClip(const std::string& name) {
  static std::mutex mutex;
  static std::map<std::string, std::filesystem::path> made;
  std::lock_guard lock(mutex);
  if (auto it = made.find(name); it != made.end()) return it->second;
  std::filesystem::path home = rhv::media::testing::SharedFixtureFolder(__FILE__);
  if (home.empty()) {
    static const crl::platform::testing::TempFolder own("rhv-numbered-clips");
    home = own.path();
  }
  std::error_code ec;
  if (std::filesystem::exists(home / name, ec)) return made[name] = home / name;
  const crl::platform::testing::TempFolder staging("staging", home);
  const std::string out = (staging.path() / name).string();
  const std::vector<std::string> x264{"-c:v", "libx264", "-preset", "ultrafast", "-qp", "0",
                                      "-g",   "10",      "-bf",     "0"};
  std::vector<std::string> args{"-f", "lavfi", "-i"};
  if (name == "numbered.mp4") {
    args.push_back(NumberedFilter("320x240", "2"));
  } else if (name == "numbered_half.mp4") {
    args.push_back(NumberedFilter("320x240", "2") + ",scale=160:120:flags=area");
  } else if (name == "numbered_vfr.mkv") {
    args.push_back(NumberedFilter("320x240", "2") + ",select='not(between(n\\,10\\,14))'");
    args.insert(args.end(), {"-fps_mode", "passthrough"});
  } else {
    return made[name] = std::filesystem::path();
  }
  args.insert(args.end(), x264.begin(), x264.end());
  args.push_back(out);
  if (!rhv::media::testing::RunFfmpeg(args) ||
      !rhv::media::testing::PublishFixture(out, home / name)) {
    return made[name] = std::filesystem::path();
  }
  return made[name] = home / name;
}

}  // namespace rhv::engine::testing
