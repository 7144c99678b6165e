#pragma once

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "media/testing/fixture_cache.h"
#include "platform/testing/temp_folder.h"

extern char** environ;

namespace rhv::media::testing {

// Runs the system's ffmpeg program quietly; true when it exits with 0.
inline bool RunFfmpeg(const std::vector<std::string>& arguments) {
  std::vector<std::string> all{"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y"};
  all.insert(all.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, "ffmpeg", nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Where the fixtures live: the folder the test binaries of this build tree share, or, when there is
// none, a temporary folder of this process that goes when it ends.
inline const std::filesystem::path& FixtureHome() {
  static const std::filesystem::path home = [] {
    const std::filesystem::path shared = SharedFixtureFolder(__FILE__);
    if (!shared.empty()) return shared;
    static const crl::platform::testing::TempFolder own("rhv-media-fixtures");
    return own.path();
  }();
  return home;
}

// Media files made by the ffmpeg program at test time, a few frames each, once per build tree
// (see fixture_cache.h); tests read them and never change them. Fixture(name) answers the path,
// or an empty path when the file could not be made (tests then fail on it). Names and what they
// hold:
//   h264_1080p.mp4   1920x1080 H.264, 25 fps, 10 frames, AAC stereo 48 kHz
//   h264_576p.mp4    720x576 H.264, 25 fps, 10 frames, no colour tags
//   h264_240p.mp4    320x240 H.264, 25 fps, 10 frames, no colour tags
//   rotated.mp4      320x240 H.264 with a display matrix of 90 degrees counter-clockwise
//   interlaced.mkv   720x576 MPEG-2, top field first
//   alpha.mov        160x120 QuickTime animation with alpha
//   six_seconds.mp4  160x90 H.264, 5 fps, 6 s, a key picture every 5 frames
//   vfr.mkv          320x240 H.264 with missing frames (irregular timestamps), declared 25 fps
//   bframes.mts      160x96 H.264 in MPEG-TS, 25 fps, 30 frames, 3 B-frames, a key picture every 12
//   bframes.m2ts     160x96 MPEG-2 in MPEG-TS, 25 fps, 30 frames, 2 B-frames, a key picture every 12
//   bframes_hevc.mp4 160x96 HEVC, 25 fps, 30 frames, 3 B-frames, a key picture every 15
//   intra.mp4        160x96 H.264, 25 fps, 30 frames, every picture a key picture
//   audio.wav        1 s of a 440 Hz tone, 48 kHz stereo 16-bit
//   audio.flac       the same tone in FLAC
//   cover.mp3        MP3 audio with a PNG cover picture
//   ramp.wav         1 s, 48 kHz stereo 32-bit float: sample n is n/48000 left and -n/48000 right
//   ramp.flac        the same ramp in 24-bit FLAC (compressed blocks of 4608 samples)
//   six.wav          0.2 s, 48 kHz 5.1, channel c holding the constant (c+1)/10
//   channels_change.mp3  0.5 s of stereo MP3 followed by 0.5 s of mono MP3 in one file
//   still.png, still.jpg, still.bmp, still.tif, still.webp, still.tga  128x96 test pictures
//   anim.gif         5 frames of 10 hundredths
//   single.gif       one frame
//   truncated.mp4    the first 3000 bytes of h264_576p.mp4
//   empty.mp4        no bytes
//   text.mp4         a text file under a video name
//   damaged.avi      64x48 Motion JPEG, 25 fps, 10 frames, the sixth one's picture data zeroed
//   concat_list.mp4  an FFmpeg playlist ("ffconcat") naming h264_576p.mp4 by its full path
//   jpegxl.mp4       36 bytes of a damaged JPEG XL stream
inline std::filesystem::path Fixture(const std::string& name) {
  static std::recursive_mutex mutex;
  static std::map<std::string, std::filesystem::path> made;
  std::lock_guard lock(mutex);
  if (auto it = made.find(name); it != made.end()) return it->second;
  const std::filesystem::path home = FixtureHome();
  std::error_code ec;
  if (!home.empty() && std::filesystem::exists(home / name, ec)) return made[name] = home / name;
  if (home.empty()) return made[name] = std::filesystem::path();
  const crl::platform::testing::TempFolder folder("staging", home);
  if (folder.path().empty()) return made[name] = std::filesystem::path();
  const std::filesystem::path out = folder.path() / name;
  const std::string o = out.string();
  const std::string testsrc = "testsrc2=size=";
  bool ok = false;
  auto video = [&](const std::string& size, const std::vector<std::string>& extra) {
    std::vector<std::string> args{"-f", "lavfi", "-i", testsrc + size + ":rate=25:duration=0.4"};
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back(o);
    return RunFfmpeg(args);
  };
  if (name == "h264_1080p.mp4") {
    ok = RunFfmpeg({"-f", "lavfi", "-i", testsrc + "1920x1080:rate=25:duration=0.4", "-f",
                    "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=0.4", "-ac",
                    "2", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p",
                    "-c:a", "aac", "-shortest", o});
  } else if (name == "h264_576p.mp4" || name == "h264_240p.mp4") {
    ok = video(name == "h264_576p.mp4" ? "720x576" : "320x240",
               {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"});
  } else if (name == "six_seconds.mp4") {
    ok = RunFfmpeg({"-f", "lavfi", "-i", testsrc + "160x90:rate=5:duration=6", "-c:v", "libx264",
                    "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-g", "5", o});
  } else if (name == "bframes.mts" || name == "bframes.m2ts" || name == "bframes_hevc.mp4" ||
             name == "intra.mp4") {
    const std::map<std::string, std::vector<std::string>> codecs{
        {"bframes.mts", {"-c:v", "libx264", "-preset", "ultrafast", "-bf", "3", "-g", "12"}},
        {"bframes.m2ts", {"-c:v", "mpeg2video", "-bf", "2", "-g", "12"}},
        {"bframes_hevc.mp4",
         {"-c:v", "libx265", "-preset", "ultrafast", "-x265-params",
          "keyint=15:bframes=3:log-level=error"}},
        {"intra.mp4", {"-c:v", "libx264", "-preset", "ultrafast", "-g", "1"}}};
    std::vector<std::string> args{"-f", "lavfi", "-i", testsrc + "160x96:rate=25:duration=1.2"};
    const std::vector<std::string>& codec = codecs.at(name);
    args.insert(args.end(), codec.begin(), codec.end());
    args.insert(args.end(), {"-pix_fmt", "yuv420p", o});
    ok = RunFfmpeg(args);
  } else if (name == "rotated.mp4") {
    // The muxer writes a display matrix for the tag only when it copies the stream.
    const std::string plain = (folder.path() / "unrotated.mp4").string();
    ok = RunFfmpeg({"-f", "lavfi", "-i", testsrc + "320x240:rate=25:duration=0.4", "-c:v",
                    "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", plain}) &&
         RunFfmpeg({"-i", plain, "-c", "copy", "-metadata:s:v:0", "rotate=90", o});
  } else if (name == "interlaced.mkv") {
    ok = video("720x576", {"-c:v", "mpeg2video", "-flags", "+ildct+ilme", "-top", "1",
                           "-field_order", "tt"});
  } else if (name == "alpha.mov") {
    ok = video("160x120", {"-vf", "format=argb", "-c:v", "qtrle"});
  } else if (name == "vfr.mkv") {
    ok = RunFfmpeg({"-f", "lavfi", "-i", testsrc + "320x240:rate=25:duration=1", "-vf",
                    "select='not(between(n\\,3\\,5))*not(between(n\\,12\\,13))'", "-fps_mode",
                    "passthrough", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt",
                    "yuv420p", "-r", "25", o});
  } else if (name == "audio.wav" || name == "audio.flac") {
    ok = RunFfmpeg({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=1",
                    "-ac", "2", o});
  } else if (name == "cover.mp3") {
    const std::filesystem::path picture = Fixture("still.png");
    ok = RunFfmpeg({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=0.5",
                    "-i", picture.string(), "-map", "0:a", "-map", "1:v", "-c:a", "libmp3lame",
                    "-c:v", "png", "-disposition:v:0", "attached_pic", "-id3v2_version", "3",
                    o});
  } else if (name == "ramp.wav" || name == "ramp.flac") {
    const bool flac = name == "ramp.flac";
    std::vector<std::string> args{"-f", "lavfi", "-i",
                                  "aevalsrc=exprs=n/48000|-n/48000:s=48000:d=1"};
    if (flac) {
      args.insert(args.end(), {"-c:a", "flac", "-sample_fmt", "s32"});
    } else {
      args.insert(args.end(), {"-c:a", "pcm_f32le"});
    }
    args.push_back(o);
    ok = RunFfmpeg(args);
  } else if (name == "six.wav") {
    ok = RunFfmpeg({"-f", "lavfi", "-i",
                    "aevalsrc=exprs=0.1|0.2|0.3|0.4|0.5|0.6:s=48000:d=0.2:channel_layout=5.1",
                    "-c:a", "pcm_f32le", o});
  } else if (name == "channels_change.mp3") {
    const std::string stereo = (folder.path() / "part_stereo.mp3").string();
    const std::string mono = (folder.path() / "part_mono.mp3").string();
    ok = RunFfmpeg({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=0.5",
                    "-ac", "2", "-c:a", "libmp3lame", "-write_xing", "0", "-id3v2_version",
                    "0", stereo}) &&
         RunFfmpeg({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=0.5",
                    "-ac", "1", "-c:a", "libmp3lame", "-write_xing", "0", "-id3v2_version",
                    "0", mono});
    if (ok) {
      std::ofstream joined(out, std::ios::binary);
      for (const std::string& part : {stereo, mono}) {
        std::ifstream in(part, std::ios::binary);
        joined << in.rdbuf();
      }
      ok = static_cast<bool>(joined);
    }
  } else if (name.rfind("still.", 0) == 0) {
    ok = RunFfmpeg({"-f", "lavfi", "-i", testsrc + "128x96:rate=1:duration=1", "-frames:v", "1",
                    "-update", "1", o});
  } else if (name == "anim.gif") {
    ok = RunFfmpeg({"-f", "lavfi", "-i", testsrc + "64x48:rate=10:duration=0.5", o});
  } else if (name == "single.gif") {
    ok = RunFfmpeg({"-f", "lavfi", "-i", testsrc + "64x48:rate=10:duration=0.1", "-frames:v",
                    "1", o});
  } else if (name == "truncated.mp4") {
    std::ifstream in(Fixture("h264_576p.mp4"), std::ios::binary);
    std::string head(3000, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    std::ofstream(out, std::ios::binary).write(head.data(), in.gcount());
    ok = in.gcount() > 0;
  } else if (name == "empty.mp4") {
    ok = static_cast<bool>(std::ofstream(out, std::ios::binary));
  } else if (name == "text.mp4") {
    ok = static_cast<bool>(std::ofstream(out) << "This is not a video, only some words.\n");
  } else if (name == "damaged.avi") {
    ok = RunFfmpeg({"-f", "lavfi", "-i", testsrc + "64x48:rate=25:duration=0.4", "-c:v", "mjpeg",
                    o});
    std::fstream file(out, std::ios::in | std::ios::out | std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    size_t picture = 0;
    for (int i = 0; ok && i < 6; ++i) {
      picture = bytes.find("\xff\xd8\xff", i == 0 ? 0 : picture + 3);
      ok = picture != std::string::npos && picture + 400 < bytes.size();
    }
    if (ok) {
      file.seekp(static_cast<std::streamoff>(picture + 2));
      ok = static_cast<bool>(file.write(std::string(400, '\0').data(), 400));
    }
  } else if (name == "concat_list.mp4") {
    const std::filesystem::path clip = Fixture("h264_576p.mp4");
    ok = !clip.empty() && static_cast<bool>(std::ofstream(out) << "ffconcat version 1.0\nfile '"
                                                                 << clip.string() << "'\n");
  } else if (name == "jpegxl.mp4") {
    const unsigned char bytes[] = {0xff, 0x0a, 0x70, 0x72, 0x6f, 0x74, 0x6f, 0x63, 0x6f,
                                   0x6c, 0x5f, 0x77, 0x68, 0x69, 0x74, 0x65, 0x6c, 0x65,
                                   0x78, 0x20, 0x66, 0x69, 0x6c, 0x65, 0x2c, 0x53, 0x54,
                                   0x59, 0x4c, 0x45, 0xdc, 0x40, 0x0a, 0xff, 0x0a, 0xff};
    ok = static_cast<bool>(std::ofstream(out, std::ios::binary)
                               .write(reinterpret_cast<const char*>(bytes), sizeof bytes));
  }
  ok = ok && PublishFixture(out, home / name);
  return made[name] = ok ? home / name : std::filesystem::path();
}

// One small file of each importable extension that FFmpeg reads, in the codecs the editor writes or
// that cameras put there, made by one run of the ffmpeg program per set, once per build tree:
// "pictures" (video containers with a picture only, and still images) or "sounds" (audio files,
// and video containers with sound only, but for MXF, which needs a picture). Left out: ".heic", ".heif" and ".dds" (the system's ffmpeg writes
// none), ".targa" (FFmpeg reads no file by that name) and the vector formats. Empty when the files
// could not be made.
inline std::vector<std::filesystem::path> ImportableKinds(const std::string& set) {
  struct Kind {
    const char* name;
    std::vector<std::string> options;  // codecs and the muxer, when the name does not choose them
    bool picture;
    bool sound;
  };
  const std::vector<std::string> h264{"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt",
                                      "yuv420p"};
  const auto with = [](std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const auto still = [](const char* codec, std::vector<std::string> extra = {}) {
    std::vector<std::string> options{"-frames:v", "1", "-update", "1", "-c:v", codec, "-f",
                                     "image2"};
    options.insert(options.end(), extra.begin(), extra.end());
    return options;
  };
  const std::vector<Kind> kinds{
      {"a.mp4", with(h264, {"-c:a", "aac"}), true, true},
      {"a.mov", with(h264, {"-c:a", "aac"}), true, true},
      {"a.m4v", with(h264, {"-f", "mp4"}), true, false},
      {"a.mxf", {"-c:v", "mpeg2video", "-c:a", "pcm_s16le"}, true, true},
      {"a.mkv", with(h264, {"-c:a", "flac"}), true, true},
      {"a.webm", {"-c:v", "libvpx-vp9", "-deadline", "realtime", "-c:a", "libopus"}, true, true},
      {"a.avi", {"-c:v", "mpeg4", "-c:a", "libmp3lame"}, true, true},
      {"a.mts", with(h264, {"-c:a", "ac3"}), true, true},
      {"a.m2ts", {"-c:v", "mpeg2video", "-c:a", "mp2"}, true, true},
      {"a.mpg", {"-c:v", "mpeg2video", "-c:a", "mp2"}, true, true},
      {"a.mpeg", {"-c:v", "mpeg1video", "-c:a", "mp2"}, true, true},
      {"a.gif", {}, true, false},
      {"a.wav", {}, false, true},
      {"a.mp3", {}, false, true},
      {"a.m4a", {"-c:a", "aac"}, false, true},
      {"a.aac", {}, false, true},
      {"a.flac", {}, false, true},
      {"a.ogg", {"-c:a", "libvorbis"}, false, true},
      {"a.opus", {}, false, true},
      {"a.aif", {"-f", "aiff"}, false, true},
      {"a.aiff", {}, false, true},
      {"a.caf", {"-c:a", "alac"}, false, true},
      {"a.png", still("png"), true, false},
      {"a.jpg", still("mjpeg", {"-pix_fmt", "yuvj420p"}), true, false},
      {"a.jpeg", still("mjpeg", {"-pix_fmt", "yuvj420p"}), true, false},
      {"a.jfif", still("mjpeg", {"-pix_fmt", "yuvj420p"}), true, false},
      {"a.jpe", still("mjpeg", {"-pix_fmt", "yuvj420p"}), true, false},
      {"a.jfi", still("mjpeg", {"-pix_fmt", "yuvj420p"}), true, false},
      {"a.tif", still("tiff"), true, false},
      {"a.tiff", still("tiff"), true, false},
      {"a.exr", still("exr"), true, false},
      {"a.bmp", still("bmp"), true, false},
      {"a.webp", still("libwebp"), true, false},
      {"a.tga", still("targa"), true, false},
      {"a.dpx", still("dpx"), true, false},
      {"a.jp2", still("jpeg2000", {"-format", "jp2"}), true, false},
      {"a.j2k", still("jpeg2000"), true, false},
      {"a.ppm", still("ppm"), true, false},
      {"a.pgm", still("pgm"), true, false},
      {"a.pnm", still("ppm"), true, false},
      {"a.pam", still("pam"), true, false},
      {"a.pbm", still("pbm"), true, false},
      {"a.qoi", still("qoi"), true, false},
      {"a.pcx", still("pcx"), true, false},
      {"a.sgi", still("sgi"), true, false},
  };
  static std::mutex mutex;
  static std::map<std::string, std::vector<std::filesystem::path>> made;
  std::lock_guard lock(mutex);
  if (auto it = made.find(set); it != made.end()) return it->second;
  if (FixtureHome().empty()) return made[set] = {};
  const std::filesystem::path home = FixtureHome() / ("kinds-" + set);
  const crl::platform::testing::TempFolder folder("staging", FixtureHome());
  if (folder.path().empty()) return made[set] = {};
  std::error_code ec;
  const bool published = std::filesystem::exists(home, ec);
  const bool pictures = set == "pictures";
  std::vector<std::string> args{"-f", "lavfi", "-i", "testsrc2=size=64x48:rate=25:duration=0.2",
                                "-f", "lavfi", "-i",
                                "sine=frequency=440:sample_rate=48000:duration=0.2"};
  std::vector<std::filesystem::path> paths;
  for (const Kind& kind : kinds) {
    if (pictures ? !kind.picture : !kind.sound) continue;
    paths.push_back(home / kind.name);
    const std::filesystem::path path = folder.path() / set / kind.name;
    if (pictures || std::string(kind.name) == "a.mxf") args.insert(args.end(), {"-map", "0:v"});
    if (!pictures) args.insert(args.end(), {"-map", "1:a"});
    args.insert(args.end(), kind.options.begin(), kind.options.end());
    args.push_back(path.string());
  }
  if (!published) {
    std::filesystem::create_directories(folder.path() / set, ec);
    if (ec || !RunFfmpeg(args) || !PublishFixture(folder.path() / set, home))
      paths.clear();
  }
  return made[set] = paths;
}

}  // namespace rhv::media::testing
