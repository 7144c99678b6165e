#include "export/encoding/export_encoder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
}

#include "gpu/device/graphics_device.h"
#include "media/testing/ffmpeg_tsan_suppressions.h"
#include "media/testing/x265_leak_suppressions.h"
#include "platform/testing/run_tool.h"
#include "platform/testing/temp_folder.h"


namespace rhv::media {
namespace {

using namespace exporting;
using crl::platform::testing::RunTool;
namespace soft = crl::gpu::soft;

// One ffprobe run: every stream as a map of its fields, and the key-frame flags of the first
// video stream's packets in file order.
struct Probed {
  std::vector<std::map<std::string, std::string>> streams;
  std::vector<int> videoKeyPackets;
  std::map<std::string, std::string> tags;
  std::string raw;
};

Probed Probe(const std::filesystem::path& path) {
  Probed probed;
  const auto run = RunTool({"ffprobe", "-v", "error", "-show_entries",
                            "stream=index,codec_type,codec_name,profile,level,pix_fmt,color_range,"
                            "color_space,color_transfer,color_primaries,width,height,sample_rate,"
                            "channels:packet=stream_index,flags:format_tags",
                            "-of", "compact", path.string()});
  probed.raw = run.output;
  std::istringstream lines(run.output);
  std::string line;
  int videoIndex = -1;
  std::vector<std::pair<std::string, bool>> packets;
  while (std::getline(lines, line)) {
    std::map<std::string, std::string> fields;
    std::istringstream parts(line);
    std::string part;
    std::string kind;
    std::getline(parts, kind, '|');
    while (std::getline(parts, part, '|')) {
      const std::size_t eq = part.find('=');
      if (eq != std::string::npos) fields[part.substr(0, eq)] = part.substr(eq + 1);
    }
    if (kind == "stream") {
      if (videoIndex < 0 && fields["codec_type"] == "video") videoIndex = std::stoi(fields["index"]);
      probed.streams.push_back(fields);
    } else if (kind == "packet") {
      packets.emplace_back(fields["stream_index"], fields["flags"].find('K') != std::string::npos);
    } else if (kind == "format") {
      for (const auto& [key, value] : fields) {
        if (key.rfind("tag:", 0) == 0) probed.tags[key.substr(4)] = value;
      }
    }
  }
  // ffprobe lists the packets before the streams.
  int videoPacket = 0;
  for (const auto& [stream, key] : packets) {
    if (stream != std::to_string(videoIndex)) continue;
    if (key) probed.videoKeyPackets.push_back(videoPacket);
    ++videoPacket;
  }
  return probed;
}

std::map<std::string, std::string> StreamOf(const Probed& probed, const std::string& type) {
  for (const auto& s : probed.streams) {
    if (s.at("codec_type") == type) return s;
  }
  return {};
}

struct FormatCase {
  const char* file;
  ExportVideoCodec video;
  ExportAudioCodec audio;
  ExportContainer container;
  const char* codec;
  const char* detail;  // "profile" or "pix_fmt" value expected; empty: not checked
  const char* audioCodec;
};

class ExportEncoderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    device_ = crl::ui::GraphicsDevice::Create(true, true, 0);
    ASSERT_NE(device_, nullptr);
    ASSERT_FALSE(folder_.path().empty());
  }

  std::u16string PathOf(const std::string& name) const {
    const std::string path = (folder_.path() / name).string();
    return std::u16string(path.begin(), path.end());
  }

  ExportEncoderConfig Config(const std::string& name, ExportVideoCodec codec,
                             ExportContainer container) const {
    ExportEncoderConfig c;
    c.outputPath = PathOf(name);
    c.width = 96;
    c.height = 64;
    c.frameRateNumerator = 24;
    c.videoCodec = codec;
    c.container = container;
    c.audioEnabled = false;
    c.bitRate = 2000000;
    return c;
  }

  // A frame of one colour in 8-bit BGRA, with a moving bar.
  std::shared_ptr<soft::Resource> Frame8(int width, int height, int n, std::uint8_t b = 40,
                                         std::uint8_t g = 120, std::uint8_t r = 200) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width * height * 4));
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        std::uint8_t* p = &pixels[static_cast<std::size_t>((y * width + x) * 4)];
        const bool bar = x / 8 == n % (width / 8);
        // A faint bar: frames differ without looking like scene cuts to the encoders.
        p[0] = static_cast<std::uint8_t>(bar ? b + 12 : b);
        p[1] = static_cast<std::uint8_t>(bar ? g + 12 : g);
        p[2] = static_cast<std::uint8_t>(bar ? r + 12 : r);
        p[3] = 255;
      }
    }
    auto texture = device_->UploadTexture(pixels.data(), width, height, crl::ui::PixelKind::Bgra8);
    return texture ? texture->texture : nullptr;
  }

  std::shared_ptr<soft::Resource> Texture(int width, int height, soft::Format format) {
    soft::TextureDesc desc;
    desc.width = static_cast<std::uint32_t>(width);
    desc.height = static_cast<std::uint32_t>(height);
    desc.format = format;
    std::vector<std::uint32_t> texels(static_cast<std::size_t>(width * height), 0xC0804020u);
    soft::SubresourceData data{texels.data(), static_cast<std::size_t>(width) * 4, 0};
    std::shared_ptr<soft::Resource> texture;
    device_->Device()->CreateTexture(desc, &data, &texture);
    return texture;
  }

  // Opens, sends `frames` frames (and a second of stereo tone when audio is on) and finishes.
  bool Export(ExportEncoder& encoder, const ExportEncoderConfig& config, int frames) {
    if (!encoder.Open(config, device_)) return false;
    std::vector<float> tone(4800 * config.audioChannels);
    for (int n = 0; n < frames; ++n) {
      if (config.videoCodec != 0) {
        const auto frame = encoder.InputBitDepth() == 10
                               ? Texture(config.width, config.height, soft::Format::R10G10B10A2Unorm)
                               : Frame8(config.width, config.height, still_ ? 0 : n);
        if (!encoder.SubmitFrame(frame, n)) return false;
      }
      if (config.audioEnabled && config.audioCodec != 0) {
        for (std::size_t i = 0; i < tone.size(); ++i) tone[i] = 0.2f * std::sin(0.03f * i);
        if (!encoder.SubmitAudio(tone.data(), 4800 / 2)) return false;
      }
    }
    return encoder.Finish();
  }

  void ExpectFormats(std::initializer_list<FormatCase> cases);

  bool still_ = false;  // every frame the same, so that only forced key frames are key frames
  crl::platform::testing::TempFolder folder_{"rhv-export-encoder"};
  std::shared_ptr<crl::ui::GraphicsDevice> device_;
};

TEST_F(ExportEncoderTest, WritesH264WithAudioKeyFramesColourAndTags) {
  auto encoder = ExportEncoder::Create();
  ExportEncoderConfig c = Config("clip.mp4", kExportVideoH264, kExportContainerMp4);
  c.width = 160;
  c.height = 96;
  c.profile = kVideoProfileHigh;
  c.level = 30;
  c.audioEnabled = true;
  c.forcedKeyFrames = {30, 0, 30};
  c.title = u"Caf\u00e9";
  still_ = true;
  ASSERT_TRUE(Export(*encoder, c, 48)) << encoder->LastError();
  EXPECT_EQ(encoder->EncoderName(), u"libx264");
  EXPECT_FALSE(encoder->UsesHardwareEncoder());
  EXPECT_EQ(encoder->InputBitDepth(), 8);
  const ColorDescription color = encoder->OutputColor();
  EXPECT_EQ(color, (ColorDescription{3, 1, 2, 2, 8}));
  Probed probed = Probe(folder_.path() / "clip.mp4");
  const auto video = StreamOf(probed, "video");
  EXPECT_EQ(video.at("codec_name"), "h264") << probed.raw;
  EXPECT_EQ(video.at("profile"), "High");
  EXPECT_EQ(video.at("level"), "30");
  EXPECT_EQ(video.at("color_range"), "tv");
  EXPECT_EQ(video.at("color_space"), "bt709");
  EXPECT_EQ(video.at("color_transfer"), "bt709");
  EXPECT_EQ(video.at("color_primaries"), "bt709");
  EXPECT_EQ(StreamOf(probed, "audio").at("codec_name"), "aac");
  // The automatic GOP of two seconds puts no key frame of its own inside 48 frames.
  EXPECT_EQ(probed.videoKeyPackets, (std::vector<int>{0, 30}));
  EXPECT_EQ(probed.tags["encoder"], "Orvento");
  EXPECT_EQ(probed.tags["title"], "Caf\xC3\xA9");
}

TEST_F(ExportEncoderTest, ConvertsColoursFaithfully) {
  struct ColourCase {
    ExportVideoCodec codec;
    ExportContainer container;
    const char* file;
    int tolerance;
  };
  const ColourCase cases[] = {{kExportVideoFfv1, kExportContainerMatroska, "lossless.mkv", 0},
                              {kExportVideoH264, kExportContainerMp4, "lossy.mp4", 6},
                              {kExportVideoMotionJpeg, kExportContainerAvi, "mjpeg.avi", 6}};
  for (const ColourCase& test : cases) {
    auto encoder = ExportEncoder::Create();
    ExportEncoderConfig c = Config(test.file, test.codec, test.container);
    c.bitRate = 8000000;
    ASSERT_TRUE(encoder->Open(c, device_)) << encoder->LastError();
    for (int n = 0; n < 3; ++n) {
      ASSERT_TRUE(encoder->SubmitFrame(Frame8(96, 64, 1000, 40, 120, 200), n));
    }
    ASSERT_TRUE(encoder->Finish()) << encoder->LastError();
    const auto decoded =
        RunTool({"ffmpeg", "-v", "error", "-i", (folder_.path() / test.file).string(),
                 "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
    ASSERT_EQ(decoded.output.size(), 96u * 64u * 3u) << test.file;
    // The middle pixel, far from the bar.
    const std::size_t at = (32u * 96u + 4u) * 3u;
    EXPECT_NEAR(static_cast<std::uint8_t>(decoded.output[at]), 200, test.tolerance) << test.file;
    EXPECT_NEAR(static_cast<std::uint8_t>(decoded.output[at + 1]), 120, test.tolerance)
        << test.file;
    EXPECT_NEAR(static_cast<std::uint8_t>(decoded.output[at + 2]), 40, test.tolerance)
        << test.file;
  }
}

// Each format exports a few frames that ffprobe reads back with the expected codecs.
void ExportEncoderTest::ExpectFormats(std::initializer_list<FormatCase> cases) {
  for (const FormatCase& test : cases) {
    auto encoder = ExportEncoder::Create();
    ExportEncoderConfig c = Config(test.file, test.video, test.container);
    if (test.video == kExportVideoDnxhr) {
      // DNxHR codes whole 16-line macroblock rows of at least 256 pixels.
      c.width = 256;
      c.height = 144;
    }
    c.audioCodec = test.audio;
    c.audioEnabled = test.audio != 0;
    if (test.audio == kExportAudioMp2 || test.audio == kExportAudioMp3) c.audioBitRate = 192000;
    ASSERT_TRUE(Export(*encoder, c, 3)) << test.file << ": " << encoder->LastError();
    const Probed probed = Probe(folder_.path() / test.file);
    const auto video = StreamOf(probed, "video");
    ASSERT_FALSE(video.empty()) << test.file << probed.raw;
    EXPECT_EQ(video.at("codec_name"), test.codec) << test.file;
    const std::string detail = test.detail;
    if (!detail.empty()) {
      EXPECT_TRUE(video.at("profile") == detail || video.at("pix_fmt") == detail)
          << test.file << ": " << probed.raw;
    }
    if (*test.audioCodec != '\0') {
      EXPECT_EQ(StreamOf(probed, "audio")["codec_name"], test.audioCodec) << test.file;
    }
  }
}

TEST_F(ExportEncoderTest, WritesDeliveryFormats) {
  ExpectFormats({
      {"hevc.mkv", kExportVideoHevc, kExportAudioFlac, kExportContainerMatroska, "hevc", "Main",
       "flac"},
      {"vp9.webm", kExportVideoVp9, kExportAudioOpus, kExportContainerWebm, "vp9", "yuv420p",
       "opus"},
      {"vp8.webm", kExportVideoVp8, kExportAudioVorbis, kExportContainerWebm, "vp8", "", "vorbis"},
      {"av1.mkv", kExportVideoAv1, 0, kExportContainerMatroska, "av1", "yuv420p", ""},
      {"mpeg2.mpg", kExportVideoMpeg2, kExportAudioMp2, kExportContainerMpeg, "mpeg2video", "",
       "mp2"},
      {"theora.ogg", kExportVideoTheora, kExportAudioVorbis, kExportContainerOgg, "theora", "",
       "vorbis"},
      {"mpeg4.avi", kExportVideoMpeg4, kExportAudioMp3, kExportContainerAvi, "mpeg4", "", "mp3"},
  });
}

TEST_F(ExportEncoderTest, WritesIntermediateAndImageFormats) {
  ExpectFormats({
      {"prores.mov", kExportVideoProRes, kExportAudioPcm16, kExportContainerMov, "prores", "HQ",
       "pcm_s16le"},
      {"dnxhr.mxf", kExportVideoDnxhr, kExportAudioPcm16, kExportContainerMxf, "dnxhd", "", ""},
      {"j2k.mov", kExportVideoJpeg2000, 0, kExportContainerMov, "jpeg2000", "yuv422p10le", ""},
      {"cfhd.mov", kExportVideoCineForm, 0, kExportContainerMov, "cfhd", "", ""},
      {"anim.gif", kExportVideoGif, 0, kExportContainerGif, "gif", "", ""},
  });
}

TEST_F(ExportEncoderTest, SignalsProfilesAndLevels) {
  struct ProfileCase {
    const char* file;
    ExportVideoCodec codec;
    std::uint32_t profile;
    std::uint32_t level;
    const char* probedProfile;
    const char* probedLevel;
  };
  const ProfileCase cases[] = {
      {"baseline.mp4", kExportVideoH264, kVideoProfileBaseline, 0, "Constrained Baseline", ""},
      {"main31.mp4", kExportVideoH264, kVideoProfileMain, 31, "Main", "31"},
      {"hevc93.mp4", kExportVideoHevc, kVideoProfileMain, 93, "Main", "93"},
  };
  for (const ProfileCase& test : cases) {
    auto encoder = ExportEncoder::Create();
    ExportEncoderConfig c = Config(test.file, test.codec, kExportContainerMp4);
    c.profile = test.profile;
    c.level = test.level;
    c.encoderSpeed = 1;
    ASSERT_TRUE(Export(*encoder, c, 3)) << test.file << ": " << encoder->LastError();
    const auto video = StreamOf(Probe(folder_.path() / test.file), "video");
    EXPECT_EQ(video.at("profile"), test.probedProfile) << test.file;
    if (*test.probedLevel != '\0') {
      EXPECT_EQ(video.at("level"), test.probedLevel) << test.file;
    }
  }
}

TEST_F(ExportEncoderTest, WritesTenBitHevcFromTenBitFrames) {
  auto encoder = ExportEncoder::Create();
  ExportEncoderConfig c = Config("deep.mp4", kExportVideoHevc, kExportContainerMp4);
  c.outputColor = {4, 1, 5, 3, 10};
  ASSERT_TRUE(encoder->Open(c, device_)) << encoder->LastError();
  EXPECT_EQ(encoder->InputBitDepth(), 10);
  EXPECT_EQ(encoder->OutputColor(), (ColorDescription{4, 1, 5, 3, 10}));
  // An 8-bit frame is not what a 10-bit encoder was promised.
  EXPECT_FALSE(encoder->SubmitFrame(Frame8(96, 64, 0), 0));
  EXPECT_EQ(encoder->LastError(), "The compositor output does not match the GPU encoder surface.");
  for (int n = 0; n < 3; ++n) {
    ASSERT_TRUE(encoder->SubmitFrame(Texture(96, 64, soft::Format::R10G10B10A2Unorm), n))
        << encoder->LastError();
  }
  ASSERT_TRUE(encoder->Finish()) << encoder->LastError();
  const auto video = StreamOf(Probe(folder_.path() / "deep.mp4"), "video");
  EXPECT_EQ(video.at("profile"), "Main 10");
  EXPECT_EQ(video.at("pix_fmt"), "yuv420p10le");
  EXPECT_EQ(video.at("color_space"), "bt2020nc");
  EXPECT_EQ(video.at("color_transfer"), "smpte2084");
  EXPECT_EQ(video.at("color_primaries"), "bt2020");
}

TEST_F(ExportEncoderTest, EmbedsCaptionTracks) {
  struct CaptionCase {
    const char* file;
    ExportContainer container;
    std::uint32_t mode;
    const char* codec;
  };
  const CaptionCase cases[] = {{"timed.mp4", kExportContainerMp4, 1, "mov_text"},
                               {"timed.mov", kExportContainerMov, 1, "mov_text"},
                               {"subrip.mkv", kExportContainerMatroska, 2, "subrip"}};
  const std::int64_t second = kExportTicksPerSecond;
  for (const CaptionCase& test : cases) {
    auto encoder = ExportEncoder::Create();
    ExportEncoderConfig c = Config(test.file, kExportVideoH264, test.container);
    c.captionMode = test.mode;
    c.captionCues = {{0, second / 2, u"First {line}\r\nnext"},
                     {3 * second / 4, 3 * second / 4 + 1, u"Brief"},
                     {10 * second, 11 * second, u"After the end"}};
    ASSERT_TRUE(Export(*encoder, c, 24)) << test.file << ": " << encoder->LastError();
    const Probed probed = Probe(folder_.path() / test.file);
    EXPECT_EQ(StreamOf(probed, "subtitle")["codec_name"], test.codec) << probed.raw;
    const auto srt = RunTool({"ffmpeg", "-v", "error", "-i", (folder_.path() / test.file).string(),
                              "-map", "0:s:0", "-f", "srt", "-"});
    EXPECT_NE(srt.output.find("00:00:00,000 --> 00:00:00,500"), std::string::npos) << srt.output;
    EXPECT_NE(srt.output.find("First"), std::string::npos) << srt.output;
    EXPECT_NE(srt.output.find("line}"), std::string::npos) << srt.output;
    EXPECT_NE(srt.output.find("next"), std::string::npos) << srt.output;
    // A cue of one tick still lasts a millisecond; one after the last frame comes with Finish.
    EXPECT_NE(srt.output.find("00:00:00,750 --> 00:00:00,751"), std::string::npos) << srt.output;
    EXPECT_NE(srt.output.find("00:00:10,000 --> 00:00:11,000"), std::string::npos) << srt.output;
    EXPECT_NE(srt.output.find("After the end"), std::string::npos) << srt.output;
  }
}

TEST_F(ExportEncoderTest, StopsAtACaptionCueAbove60KiB) {
  auto encoder = ExportEncoder::Create();
  ExportEncoderConfig c = Config("large.mp4", kExportVideoH264, kExportContainerMp4);
  c.captionMode = 1;
  const std::int64_t frame = kExportTicksPerSecond / 24;
  c.captionCues = {{0, frame, std::u16string(61440, u'x')},
                   {frame, 2 * frame, std::u16string(61441, u'y')}};
  ASSERT_TRUE(encoder->Open(c, device_)) << encoder->LastError();
  EXPECT_TRUE(encoder->SubmitFrame(Frame8(96, 64, 0), 0)) << encoder->LastError();
  EXPECT_FALSE(encoder->SubmitFrame(Frame8(96, 64, 1), 1));
  EXPECT_EQ(encoder->LastError(), "An embedded caption cue is empty or larger than 60 KiB.");
  // The failed cue stays next: finishing meets it again.
  EXPECT_FALSE(encoder->Finish());
  EXPECT_EQ(encoder->LastError(), "An embedded caption cue is empty or larger than 60 KiB.");
}

TEST_F(ExportEncoderTest, WritesTheGifLoopCount) {
  struct LoopCase {
    std::int32_t loops;
    bool extension;
  };
  for (const LoopCase test : {LoopCase{3, true}, LoopCase{0, true}, LoopCase{-1, false}}) {
    auto encoder = ExportEncoder::Create();
    const std::string name = "loop" + std::to_string(test.loops) + ".gif";
    ExportEncoderConfig c = Config(name, kExportVideoGif, kExportContainerGif);
    c.gifLoopCount = test.loops;
    c.gifPaletteSize = 16;
    c.gifDither = 1;
    ASSERT_TRUE(Export(*encoder, c, 3)) << encoder->LastError();
    std::ifstream in(folder_.path() / name, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)),
                            std::istreambuf_iterator<char>());
    const std::size_t at = bytes.find("NETSCAPE2.0");
    ASSERT_EQ(at != std::string::npos, test.extension) << test.loops;
    if (test.extension) {
      ASSERT_GT(bytes.size(), at + 15);
      EXPECT_EQ(static_cast<std::uint8_t>(bytes[at + 13]) |
                    static_cast<std::uint8_t>(bytes[at + 14]) << 8,
                test.loops);
    }
  }
}

TEST_F(ExportEncoderTest, AppendsTheXmpBox) {
  auto encoder = ExportEncoder::Create();
  ExportEncoderConfig c = Config("xmp.mov", kExportVideoH264, kExportContainerMov);
  c.xmpPacket = "0123456789";
  ASSERT_TRUE(Export(*encoder, c, 2)) << encoder->LastError();
  std::ifstream in(folder_.path() / "xmp.mov", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(bytes.size(), 34u);
  const std::string box = bytes.substr(bytes.size() - 34);
  EXPECT_EQ(box.substr(0, 8), std::string("\0\0\0\x22uuid", 8));
  EXPECT_EQ(box.substr(8, 16),
            "\xBE\x7A\xCF\xCB\x97\xA9\x42\xE8\x9C\x71\x99\x94\x91\xE3\xAF\xAC");
  EXPECT_EQ(box.substr(24), "0123456789");
  // The movie itself is still whole in front of it.
  Probed probed = Probe(folder_.path() / "xmp.mov");
  EXPECT_EQ(StreamOf(probed, "video")["codec_name"], "h264");
  EXPECT_EQ(probed.tags["encoder"], "Orvento");
}

// exiftool, which knows nothing of our writer, finds the appended box and reads its fields.
TEST_F(ExportEncoderTest, ExiftoolReadsTheXmpBoxOfAnMp4) {
  auto encoder = ExportEncoder::Create();
  ExportEncoderConfig c = Config("xmp.mp4", kExportVideoH264, kExportContainerMp4);
  c.xmpPacket =
      "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
      " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
      "  <rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n"
      "   <dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">Harbour &amp; Dusk</rdf:li>"
      "</rdf:Alt></dc:title>\n"
      "   <dc:creator><rdf:Seq><rdf:li>Ann Lee</rdf:li></rdf:Seq></dc:creator>\n"
      "   <dc:subject><rdf:Bag><rdf:li>sea</rdf:li><rdf:li>night</rdf:li></rdf:Bag></dc:subject>\n"
      "  </rdf:Description>\n"
      " </rdf:RDF>\n"
      "</x:xmpmeta>\n"
      "<?xpacket end=\"w\"?>\n";
  ASSERT_TRUE(Export(*encoder, c, 2)) << encoder->LastError();
  const auto run = RunTool({"exiftool", "-S", "-XMP-dc:Title", "-XMP-dc:Creator",
                            "-XMP-dc:Subject", (folder_.path() / "xmp.mp4").string()});
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_EQ(run.output, "Title: Harbour & Dusk\nCreator: Ann Lee\nSubject: sea, night\n");
  EXPECT_EQ(StreamOf(Probe(folder_.path() / "xmp.mp4"), "video")["codec_name"], "h264");
}

// gifsicle, an independent GIF reader, finds the loop count we asked for, and a first frame
// richer in colours than the palette gets a colour table of exactly the palette's size.
TEST_F(ExportEncoderTest, GifsicleReadsLoopsAndPalette) {
  struct GifCase {
    std::int32_t loops;
    std::uint32_t paletteSize;
    const char* loopLine;  // empty: no loop extension at all
  };
  const GifCase cases[] = {
      {0, 16, "loop forever"},
      {3, 64, "loop count 3"},
      {-1, 256, ""},
  };
  std::vector<std::uint8_t> gradient(96 * 64 * 4);
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 96; ++x) {
      std::uint8_t* p = &gradient[static_cast<std::size_t>((y * 96 + x) * 4)];
      p[0] = static_cast<std::uint8_t>(x * 255 / 95);
      p[1] = static_cast<std::uint8_t>(y * 255 / 63);
      p[2] = static_cast<std::uint8_t>((x + y) * 255 / 158);
      p[3] = 255;
    }
  }
  for (const GifCase& test : cases) {
    auto encoder = ExportEncoder::Create();
    const std::string name = "info" + std::to_string(test.paletteSize) + ".gif";
    ExportEncoderConfig c = Config(name, kExportVideoGif, kExportContainerGif);
    c.gifLoopCount = test.loops;
    c.gifPaletteSize = test.paletteSize;
    c.gifDither = 0;
    ASSERT_TRUE(encoder->Open(c, device_)) << encoder->LastError();
    const auto frame = device_->UploadTexture(gradient.data(), 96, 64, crl::ui::PixelKind::Bgra8);
    ASSERT_TRUE(frame);
    for (int n = 0; n < 3; ++n) ASSERT_TRUE(encoder->SubmitFrame(frame->texture, n));
    ASSERT_TRUE(encoder->Finish()) << encoder->LastError();
    const auto run = RunTool({"gifsicle", "--info", (folder_.path() / name).string()});
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_NE(run.output.find("3 images"), std::string::npos) << run.output;
    const std::size_t first = run.output.find("+ image #0");
    ASSERT_NE(first, std::string::npos) << run.output;
    const std::string table = "color table [" + std::to_string(test.paletteSize) + "]";
    ASSERT_NE(run.output.find(table, first), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("color table [", first), run.output.find(table, first));
    if (*test.loopLine != '\0') {
      EXPECT_NE(run.output.find(test.loopLine), std::string::npos) << run.output;
    } else {
      EXPECT_EQ(run.output.find("loop"), std::string::npos) << run.output;
    }
  }
}

TEST_F(ExportEncoderTest, RunsTwoPassVp9) {
  auto encoder = ExportEncoder::Create();
  ExportEncoderConfig c = Config("first.webm", kExportVideoVp9, kExportContainerWebm);
  c.pass = 1;
  c.rateControl = 1;
  // libvpx gathers no statistics at its real-time deadline, which the fastest speed chooses.
  EXPECT_FALSE(Export(*encoder, c, 6));
  EXPECT_EQ(encoder->LastError(), "The first encoding pass produced no bitrate statistics.");
  c.encoderSpeed = 1;
  c.outputPath = PathOf("first.pass1");
  ASSERT_TRUE(Export(*encoder, c, 6)) << encoder->LastError();
  const std::string statistics = encoder->FirstPassStatistics();
  EXPECT_FALSE(statistics.empty());
  c.outputPath = PathOf("second.webm");
  c.pass = 2;
  c.firstPassStatistics = statistics;
  ASSERT_TRUE(Export(*encoder, c, 6)) << encoder->LastError();
  EXPECT_EQ(StreamOf(Probe(folder_.path() / "second.webm"), "video")["codec_name"], "vp9");
}

TEST_F(ExportEncoderTest, WritesNumberedAndSingleImages) {
  std::filesystem::create_directory(folder_.path() / "100%");
  auto encoder = ExportEncoder::Create();
  ExportEncoderConfig c = Config("", kExportVideoPng, kExportContainerImageSequence);
  // The caller writes a '%' of the folder as "%%" in the pattern.
  const std::string pattern = (folder_.path() / "100%%" / "frame_%04d.png").string();
  c.outputPath = std::u16string(pattern.begin(), pattern.end());
  c.numberedSequence = true;
  c.startNumber = 7;
  ASSERT_TRUE(Export(*encoder, c, 3)) << encoder->LastError();
  for (const char* name : {"frame_0007.png", "frame_0008.png", "frame_0009.png"}) {
    EXPECT_EQ(StreamOf(Probe(folder_.path() / "100%" / name), "video")["codec_name"], "png")
        << name;
  }
  EXPECT_FALSE(std::filesystem::exists(folder_.path() / "100%" / "frame_0010.png"));
  // A single still is one file, rewritten by each frame.
  c = Config("still.tif", kExportVideoTiff, kExportContainerImageSequence);
  ASSERT_TRUE(Export(*encoder, c, 2)) << encoder->LastError();
  EXPECT_EQ(StreamOf(Probe(folder_.path() / "still.tif"), "video")["codec_name"], "tiff");
}

TEST_F(ExportEncoderTest, WritesAudioOnlyWithoutADevice) {
  auto encoder = ExportEncoder::Create();
  ExportEncoderConfig c = Config("sound.aac", 0, kExportContainerAdts);
  c.audioEnabled = true;
  ASSERT_TRUE(encoder->Open(c, nullptr)) << encoder->LastError();
  EXPECT_EQ(encoder->EncoderName(), u"aac");
  std::vector<float> silence(2 * 4800, 0.0f);
  EXPECT_TRUE(encoder->SubmitAudio(silence.data(), 4800));
  EXPECT_FALSE(encoder->SubmitFrame(Frame8(96, 64, 0), 0));
  EXPECT_EQ(encoder->LastError(), "The export video frame is invalid.");
  ASSERT_TRUE(encoder->Finish()) << encoder->LastError();
  EXPECT_EQ(StreamOf(Probe(folder_.path() / "sound.aac"), "audio")["codec_name"], "aac");
}

TEST_F(ExportEncoderTest, NeverFlushesAnAv1StreamThatSawNoFrame) {
  auto encoder = ExportEncoder::Create();
  ExportEncoderConfig c = Config("empty.mkv", kExportVideoAv1, kExportContainerMatroska);
  ASSERT_TRUE(encoder->Open(c, device_)) << encoder->LastError();
  EXPECT_TRUE(encoder->Finish()) << encoder->LastError();
  encoder->Close();
  ASSERT_TRUE(encoder->Open(c = Config("closed.mkv", kExportVideoAv1, kExportContainerMatroska),
                            device_));
  encoder->Close();
}

TEST_F(ExportEncoderTest, RefusesWhatItCannotWriteSafely) {
  auto encoder = ExportEncoder::Create();
  EXPECT_FALSE(encoder->Finish());
  encoder->Close();
  encoder->Close();
  const std::string invalid = "The export encoder settings are invalid.";
  for (const char16_t* path : {u"pipe:1", u"tcp://127.0.0.1:9/x.mp4", u"relative.mp4", u""}) {
    ExportEncoderConfig c = Config("x.mp4", kExportVideoH264, kExportContainerMp4);
    c.outputPath = path;
    EXPECT_FALSE(encoder->Open(c, device_));
    EXPECT_EQ(encoder->LastError(), invalid);
  }
  // A file or a symbolic link already at the path is neither overwritten nor followed.
  {
    std::ofstream(folder_.path() / "taken.mp4") << "keep";
    ExportEncoderConfig c = Config("taken.mp4", kExportVideoH264, kExportContainerMp4);
    EXPECT_FALSE(encoder->Open(c, device_));
    EXPECT_EQ(encoder->LastError(), "Could not open the export destination: File exists");
    std::ifstream kept(folder_.path() / "taken.mp4");
    std::string text;
    kept >> text;
    EXPECT_EQ(text, "keep");
    std::filesystem::create_symlink(folder_.path() / "target.mp4", folder_.path() / "link.mp4");
    c.outputPath = PathOf("link.mp4");
    EXPECT_FALSE(encoder->Open(c, device_));
    EXPECT_FALSE(std::filesystem::exists(folder_.path() / "target.mp4"));
    ASSERT_EQ(::mkfifo((folder_.path() / "fifo.mp4").c_str(), 0600), 0);
    c.outputPath = PathOf("fifo.mp4");
    EXPECT_FALSE(encoder->Open(c, device_));
    EXPECT_EQ(encoder->LastError().rfind("Could not open the export destination", 0), 0u);
    // An empty file that the caller reserved for the export is written.
    std::ofstream(folder_.path() / "reserved.mp4").close();
    c.outputPath = PathOf("reserved.mp4");
    ASSERT_TRUE(encoder->Open(c, device_)) << encoder->LastError();
    EXPECT_TRUE(encoder->SubmitFrame(Frame8(96, 64, 0), 0));
    EXPECT_TRUE(encoder->Finish()) << encoder->LastError();
    EXPECT_GT(std::filesystem::file_size(folder_.path() / "reserved.mp4"), 0u);
  }
  {
    ExportEncoderConfig c = Config("hardware.mp4", kExportVideoH264, kExportContainerMp4);
    c.requireHardwareEncoder = true;
    EXPECT_FALSE(encoder->Open(c, device_));
    EXPECT_EQ(encoder->LastError(),
              "No hardware encoder for the selected video format is present: Encoder not found");
    c.requireHardwareEncoder = false;
    EXPECT_FALSE(encoder->Open(c, nullptr));
    EXPECT_EQ(encoder->LastError(), invalid);
  }
  {
    ExportEncoderConfig c = Config("frames.mp4", kExportVideoH264, kExportContainerMp4);
    ASSERT_TRUE(encoder->Open(c, device_)) << encoder->LastError();
    EXPECT_FALSE(encoder->SubmitFrame(Frame8(64, 64, 0), 0));
    EXPECT_EQ(encoder->LastError(),
              "The compositor output does not match the GPU encoder surface.");
    EXPECT_FALSE(encoder->SubmitFrame(Texture(96, 64, soft::Format::R8G8B8A8Unorm), 0));
    EXPECT_EQ(encoder->LastError(),
              "The compositor output does not match the GPU encoder surface.");
    EXPECT_FALSE(encoder->SubmitFrame(nullptr, 0));
    EXPECT_EQ(encoder->LastError(), "The export video frame is invalid.");
    EXPECT_FALSE(encoder->SubmitFrame(Frame8(96, 64, 0), -1));
    EXPECT_FALSE(encoder->SubmitAudio(nullptr, 0));
    EXPECT_EQ(encoder->LastError(), "The export audio block is invalid.");
    EXPECT_TRUE(encoder->SubmitFrame(Frame8(96, 64, 0), 0));
    ASSERT_TRUE(encoder->Finish()) << encoder->LastError();
    EXPECT_FALSE(encoder->SubmitFrame(Frame8(96, 64, 1), 1));
    EXPECT_FALSE(encoder->Finish());
    // Only the accepted frame reached the file.
    const Probed probed = Probe(folder_.path() / "frames.mp4");
    EXPECT_EQ(probed.videoKeyPackets, (std::vector<int>{0}));
    EXPECT_NE(probed.raw.find("packet|stream_index=0"), std::string::npos);
  }
  {
    ExportEncoderConfig c = Config("durable.mkv", kExportVideoH264, kExportContainerMatroska);
    c.durableFragmentedRecording = true;
    EXPECT_FALSE(encoder->Open(c, device_));
    EXPECT_EQ(encoder->LastError(), "Durable fragmented recording requires MP4 or QuickTime.");
  }
}

TEST_F(ExportEncoderTest, DurableRecordingIsFragmented) {
  auto encoder = ExportEncoder::Create();
  ExportEncoderConfig c = Config("durable.mp4", kExportVideoH264, kExportContainerMp4);
  c.durableFragmentedRecording = true;
  still_ = true;
  ASSERT_TRUE(Export(*encoder, c, 30)) << encoder->LastError();
  std::ifstream in(folder_.path() / "durable.mp4", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(bytes.find("moof"), std::string::npos);
  // One-second GOPs in durable recordings.
  EXPECT_EQ(Probe(folder_.path() / "durable.mp4").videoKeyPackets, (std::vector<int>{0, 24}));
}


// A flat decoded picture: luma, blue and red difference in 8-bit units (scaled for deeper
// formats), in planes of `format`.
std::shared_ptr<AVFrame> FlatPicture(AVPixelFormat format, int width, int height, int y, int u,
                                     int v) {
  std::shared_ptr<AVFrame> frame(av_frame_alloc(), [](AVFrame* f) { av_frame_free(&f); });
  frame->format = format;
  frame->width = width;
  frame->height = height;
  if (av_frame_get_buffer(frame.get(), 0) < 0) return nullptr;
  const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(format);
  const int values[4] = {y, u, v, 255};
  for (int c = 0; c < d->nb_components; ++c) {
    const AVComponentDescriptor& component = d->comp[c];
    const int shift = c == 1 || c == 2 ? d->log2_chroma_w : 0;
    const int vshift = c == 1 || c == 2 ? d->log2_chroma_h : 0;
    const int value = values[c] << (component.depth - 8);
    for (int row = 0; row < (height + (1 << vshift) - 1) >> vshift; ++row) {
      std::uint8_t* line = frame->data[component.plane] + row * frame->linesize[component.plane];
      for (int x = 0; x < (width + (1 << shift) - 1) >> shift; ++x) {
        if (component.step == 2) {
          reinterpret_cast<std::uint16_t*>(line)[x] = static_cast<std::uint16_t>(value);
        } else {
          line[x * component.step + component.offset] = static_cast<std::uint8_t>(value);
        }
      }
    }
  }
  return frame;
}

// Decoded pictures go to the encoder as they are or converted YUV to YUV (subsampling, depth,
// range), and the file shows them; pictures whose colours the output reads otherwise, RGB or
// alpha pictures, pictures of another size and encoders that take RGB are refused.
TEST_F(ExportEncoderTest, TakesDecodedPicturesThatStayYuv) {
  const ColorDescription bt709{3, 1, 2, 2, 8};
  ColorDescription full = bt709;
  full.range = 2;
  struct Case {
    const char* name;
    AVPixelFormat format;
    ColorDescription color;
    int expectY, expectU, expectV;  // as decoded from the file, limited range
  };
  const Case cases[] = {
      {"4:2:0 as the encoder takes it", AV_PIX_FMT_YUV420P, bt709, 100, 90, 160},
      {"4:2:2", AV_PIX_FMT_YUV422P, bt709, 100, 90, 160},
      {"10-bit", AV_PIX_FMT_YUV420P10LE, bt709, 100, 90, 160},
      {"full range", AV_PIX_FMT_YUV420P, full, 102, 95, 156},
  };
  int file = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto encoder = ExportEncoder::Create();
    const std::string name = "decoded" + std::to_string(++file) + ".mp4";
    ExportEncoderConfig config = Config(name, kExportVideoH264, kExportContainerMp4);
    config.bitRate = 8000000;
    ASSERT_TRUE(encoder->Open(config, device_)) << encoder->LastError();
    const auto picture = FlatPicture(c.format, 96, 64, 100, 90, 160);
    ASSERT_TRUE(picture);
    ASSERT_TRUE(encoder->AcceptsDecodedPicture(*picture, c.color));
    for (int n = 0; n < 3; ++n) {
      ASSERT_TRUE(encoder->SubmitDecodedPicture(*picture, c.color, n)) << encoder->LastError();
    }
    ASSERT_TRUE(encoder->Finish()) << encoder->LastError();
    const auto decoded =
        RunTool({"ffmpeg", "-v", "error", "-i", (folder_.path() / name).string(),
                 "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "yuv420p", "-"});
    ASSERT_EQ(decoded.output.size(), 96u * 64u * 3u / 2u);
    const auto sample = [&](std::size_t at) {
      return static_cast<std::uint8_t>(decoded.output[at]);
    };
    EXPECT_NEAR(sample(32 * 96 + 48), c.expectY, 1);
    EXPECT_NEAR(sample(96 * 64 + 16 * 48 + 24), c.expectU, 1);
    EXPECT_NEAR(sample(96 * 64 + 48 * 32 + 16 * 48 + 24), c.expectV, 1);
  }

  auto encoder = ExportEncoder::Create();
  const auto picture = FlatPicture(AV_PIX_FMT_YUV420P, 96, 64, 100, 90, 160);
  EXPECT_FALSE(encoder->AcceptsDecodedPicture(*picture, bt709));  // not open
  ASSERT_TRUE(encoder->Open(Config("refused.mp4", kExportVideoH264, kExportContainerMp4),
                            device_));
  ColorDescription bt601 = bt709;
  bt601.matrix = 2;
  ColorDescription hlg = bt709;
  hlg.transfer = 6;
  ColorDescription wide = bt709;
  wide.primaries = 3;
  struct Refusal {
    const char* name;
    std::shared_ptr<AVFrame> picture;
    ColorDescription color;
  };
  const Refusal refusals[] = {
      {"BT.601 matrix", picture, bt601},
      {"HLG transfer", picture, hlg},
      {"BT.2020 primaries", picture, wide},
      {"another size", FlatPicture(AV_PIX_FMT_YUV420P, 64, 64, 100, 90, 160), bt709},
      {"RGB planes", FlatPicture(AV_PIX_FMT_GBRP, 96, 64, 100, 90, 160), bt709},
      {"with alpha", FlatPicture(AV_PIX_FMT_YUVA420P, 96, 64, 100, 90, 160), bt709},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.name);
    ASSERT_TRUE(r.picture);
    EXPECT_FALSE(encoder->AcceptsDecodedPicture(*r.picture, r.color));
    EXPECT_FALSE(encoder->SubmitDecodedPicture(*r.picture, r.color, 0));
    EXPECT_EQ(encoder->LastError(), "The decoded picture does not suit the export encoder.");
  }
  encoder->Close();

  auto rgb = ExportEncoder::Create();
  ASSERT_TRUE(rgb->Open(Config("rgb.mkv", kExportVideoFfv1, kExportContainerMatroska), device_));
  EXPECT_FALSE(rgb->AcceptsDecodedPicture(*picture, bt709));
}

}  // namespace
}  // namespace rhv::media
