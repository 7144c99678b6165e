#include "media/analyses/optimized/optimized_media_plan.h"

#include <gtest/gtest.h>

namespace rhv::media {
namespace {

project::MediaItem VideoItem(std::int32_t width, std::int32_t height, std::int32_t bitDepth = 8) {
  project::MediaItem item;
  item.path = u"C:\\Media\\Clip.MP4";
  item.identityHigh = 1;
  item.identityLow = 2;
  item.fileSize = 3;
  item.sourceWriteStamp = 4;
  item.sourceChangeStamp = 5;
  item.videoStreams = 1;
  item.duration = 1000;
  item.width = width;
  item.height = height;
  item.videoBitDepth = bitDepth;
  item.codec = u"h264";
  return item;
}

constexpr OptimizedMediaDevice kHardware{true, true};

TEST(PlanOptimizedMediaTest, SizesKeepTheAspectAndNeverEnlarge) {
  const struct {
    const char* what;
    std::int32_t sourceWidth, sourceHeight, targetWidth, targetHeight, share;
    std::int32_t width, height;
    const char16_t* description;
  } cases[] = {
      {"UHD at 1080p", 3840, 2160, 1920, 1080, 0, 1920, 1080,
       u"Build an all-intra GPU preview at the working resolution."},
      {"720p is not enlarged", 1280, 720, 1920, 1080, 0, 1280, 720,
       u"Build an all-intra GPU preview for frame-accurate random access."},
      {"portrait", 1080, 1920, 1920, 1080, 0, 608, 1080,
       u"Build an all-intra GPU preview at the working resolution."},
      {"odd sides lose a pixel", 1919, 1079, 7680, 4320, 0, 1918, 1078,
       u"Build an all-intra GPU preview at the working resolution."},
      {"half by share", 1920, 1080, 1280, 720, 50, 960, 540,
       u"Build an all-intra GPU preview at a share of the source resolution."},
      {"a tiny share is raised to 320 x 180", 1280, 720, 1920, 1080, 10, 320, 180,
       u"Build an all-intra GPU preview at a share of the source resolution."},
      {"a share of 0 uses the target", 1920, 1080, 960, 540, 0, 960, 540,
       u"Build an all-intra GPU preview at the working resolution."},
      {"a share of 100 uses the target", 1920, 1080, 960, 540, 100, 960, 540,
       u"Build an all-intra GPU preview at the working resolution."},
      {"a tiny source stays at least 2", 3, 1, 1920, 1080, 0, 2, 2,
       u"Build an all-intra GPU preview at the working resolution."},
  };
  for (const auto& c : cases) {
    const OptimizedMediaPlan plan =
        PlanOptimizedMedia(VideoItem(c.sourceWidth, c.sourceHeight), c.targetWidth,
                           c.targetHeight, kHardware, u"/proxies", c.share);
    EXPECT_TRUE(plan.required) << c.what;
    EXPECT_EQ(plan.width, c.width) << c.what;
    EXPECT_EQ(plan.height, c.height) << c.what;
    EXPECT_EQ(plan.description, c.description) << c.what;
    EXPECT_FALSE(plan.replaceExisting) << c.what;
  }
  EXPECT_EQ(PlanOptimizedMedia(VideoItem(1920, 1080), 960, 540, {}, u"/p", 0).description,
            u"Optimize for low-latency random access; GPU decode is unavailable.");
}

TEST(PlanOptimizedMediaTest, NameProfileAndIdentityHash) {
  const project::MediaItem item = VideoItem(1920, 1080);
  EXPECT_EQ(OptimizedMediaIdentityHash(item), 0x5c9445bbeb490edcull);
  project::MediaItem lower = item;
  lower.path = u"c:\\media\\clip.mp4";
  EXPECT_EQ(OptimizedMediaIdentityHash(lower), OptimizedMediaIdentityHash(item));
  const OptimizedMediaPlan eight = PlanOptimizedMedia(item, 1920, 1080, kHardware, u"/proxies", 0);
  EXPECT_EQ(eight.path, u"/proxies/5c9445bbeb490edc_v2_1920x1080_nv12.mkv");
  EXPECT_EQ(eight.profile, u"h264_all_intra_gpu");
  const OptimizedMediaPlan ten =
      PlanOptimizedMedia(VideoItem(1920, 1080, 10), 1920, 1080, kHardware, u"/proxies", 0);
  EXPECT_EQ(ten.path, u"/proxies/5c9445bbeb490edc_v2_1920x1080_p010.mkv");
  EXPECT_EQ(ten.profile, u"hevc_all_intra_gpu");
  EXPECT_TRUE(IsOptimizedMediaFileName(eight.path));
  EXPECT_TRUE(IsOptimizedMediaFileName(ten.path));
}

TEST(PlanOptimizedMediaTest, ItemsWithoutTimedVideoNeedNone) {
  project::MediaItem still = VideoItem(640, 480);
  still.stillImage = true;
  project::MediaItem audioOnly = VideoItem(640, 480);
  audioOnly.videoStreams = 0;
  project::MediaItem instant = VideoItem(640, 480);
  instant.duration = 0;
  project::MediaItem noWidth = VideoItem(0, 480);
  project::MediaItem svg = VideoItem(640, 480);
  svg.codec = u"svg";
  project::MediaItem lottie = VideoItem(640, 480);
  lottie.codec = u"lottie";
  for (const project::MediaItem& item : {still, audioOnly, instant, noWidth, svg, lottie}) {
    const OptimizedMediaPlan plan = PlanOptimizedMedia(item, 1920, 1080, kHardware, u"/p", 0);
    EXPECT_FALSE(plan.required);
    EXPECT_TRUE(plan.path.empty());
    EXPECT_EQ(plan.width, 0);
  }
  EXPECT_FALSE(PlanOptimizedMedia(VideoItem(640, 480), 1920, 1080, kHardware, u"", 0).required);
  project::MediaItem svgUpper = VideoItem(640, 480);
  svgUpper.codec = u"SVG";  // the codec names compare exactly
  EXPECT_TRUE(PlanOptimizedMedia(svgUpper, 1920, 1080, kHardware, u"/p", 0).required);
}

TEST(IsOptimizedMediaFileNameTest, OnlyTheExactPattern) {
  const struct {
    const char* name;
    bool matches;
  } cases[] = {
      {"0123456789ABCDEF_v2_1920x1080_nv12.mkv", true},
      {"/cache/proxies/0123456789abcdef_v10_1x2_p010.mkv", true},
      {"0123456789abcdef_v2_1920x1080_NV12.mkv", false},
      {"0123456789abcdef_v_1920x1080_nv12.mkv", false},
      {"0123456789abcdef_v2_1920x1080_nv12.MKV", false},
      {"0123456789abcdef_v2_1920x1080_nv12_old.mkv", false},
      {"0123456789abcdeg_v2_1920x1080_nv12.mkv", false},
      {"0123456789abcde_v2_1920x1080_nv12.mkv", false},
      {"0123456789abcdef_v2_1920X1080_nv12.mkv", false},
      {"0123456789abcdef_v2_x1080_nv12.mkv", false},
      {"0123456789abcdef_v2_1920x_nv12.mkv", false},
      {"0123456789abcdef_V2_1920x1080_nv12.mkv", false},
      {"0123456789abcdef_v2_1920x1080_yuv8.mkv", false},
      {"0123456789abcdef_v2_1920x1080_nv12", false},
      {"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsOptimizedMediaFileName(std::filesystem::path(c.name)), c.matches) << c.name;
  }
}

TEST(CheckOptimizedMediaTest, UpToDateRefreshOrGenerate) {
  const project::MediaItem source = VideoItem(1920, 1080);
  const OptimizedMediaPlan plan = PlanOptimizedMedia(source, 1920, 1080, kHardware, u"/p", 0);
  project::MediaItem ready = source;
  ready.optimizedState = project::OptimizedMediaState::Ready;
  ready.optimizedPath = plan.path;
  ready.optimizedWidth = plan.width;
  ready.optimizedHeight = plan.height;
  project::MediaItem queued = ready;
  queued.optimizedState = project::OptimizedMediaState::Queued;
  project::MediaItem otherSize = ready;
  otherSize.optimizedWidth = 1280;
  project::MediaItem otherPath = ready;
  otherPath.optimizedPath = u"/elsewhere/x.mkv";
  const OptimizedMediaPlan notRequired;
  const struct {
    const char* what;
    const project::MediaItem& item;
    const OptimizedMediaPlan& plan;
    bool found;
    std::int64_t sourceTime, optimizedTime;
    OptimizedMediaCheck answer;
  } cases[] = {
      {"ready and newer", ready, plan, true, 100, 200, OptimizedMediaCheck::UpToDate},
      {"ready, same time", ready, plan, true, 100, 100, OptimizedMediaCheck::UpToDate},
      {"older than its source", ready, plan, true, 300, 200, OptimizedMediaCheck::Refresh},
      {"source time unknown", ready, plan, true, 0, 200, OptimizedMediaCheck::UpToDate},
      {"file time unknown", ready, plan, true, 300, 0, OptimizedMediaCheck::UpToDate},
      {"file missing", ready, plan, false, 100, 200, OptimizedMediaCheck::Refresh},
      {"not ready", queued, plan, true, 100, 200, OptimizedMediaCheck::Generate},
      {"another size", otherSize, plan, true, 100, 200, OptimizedMediaCheck::Generate},
      {"another path", otherPath, plan, true, 100, 200, OptimizedMediaCheck::Generate},
      {"plan not required", ready, notRequired, true, 100, 200, OptimizedMediaCheck::Generate},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CheckOptimizedMedia(c.item, c.plan, c.found, c.sourceTime, c.optimizedTime),
              c.answer)
        << c.what;
  }
}

TEST(CanReuseOptimizedFileTest, OnlyAnExistingFileNotOlderThanItsSource) {
  OptimizedMediaPlan plan;
  plan.required = true;
  OptimizedMediaPlan replace = plan;
  replace.replaceExisting = true;
  const struct {
    const char* what;
    const OptimizedMediaPlan& plan;
    bool exists;
    std::int64_t sourceTime, outputTime;
    bool reuse;
  } cases[] = {
      {"newer file", plan, true, 100, 200, true},
      {"same time", plan, true, 100, 100, true},
      {"older file", plan, true, 200, 100, false},
      {"no file", plan, false, 100, 200, false},
      {"source time unknown", plan, true, 0, 200, false},
      {"file time unknown", plan, true, 100, 0, false},
      {"to be replaced", replace, true, 100, 200, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CanReuseOptimizedFile(c.plan, c.exists, c.sourceTime, c.outputTime), c.reuse)
        << c.what;
  }
}

}  // namespace
}  // namespace rhv::media
