#include "media/audio/media_item_audio.h"

#include <gtest/gtest.h>

#include "media/testing/media_fixtures.h"
#include "platform/text/text_conversion.h"

namespace rhv::media {
namespace {

using rhv::media::testing::Fixture;
using rhv::project::OptimizedMediaState;

TEST(MediaItemAudioTest, ReadyOptimizedMediaIsPreferred) {
  // The source is a file without audio, the optimized copy has audio: which one opened shows.
  const std::u16string source = crl::platform::WidenText(Fixture("h264_576p.mp4").string());
  const std::u16string optimized = crl::platform::WidenText(Fixture("audio.wav").string());
  struct Case {
    OptimizedMediaState state;
    std::u16string optimizedPath;
    bool opensOptimized;
  };
  const Case cases[] = {
      {OptimizedMediaState::Ready, optimized, true},
      {OptimizedMediaState::Ready, u"", false},
      {OptimizedMediaState::Queued, optimized, false},
      {OptimizedMediaState::Failed, optimized, false},
      {OptimizedMediaState::NotRequested, optimized, false},
  };
  for (const Case& c : cases) {
    project::MediaItem item;
    item.path = source;
    item.optimizedPath = c.optimizedPath;
    item.optimizedState = c.state;
    AudioDecoder decoder = AudioDecoder::Create();
    bool asked = false;
    const bool opened = OpenMediaItemAudio(decoder, item, -1, 48000, 2, nullptr, [&] {
      asked = true;
      return false;
    });
    EXPECT_EQ(opened, c.opensOptimized) << static_cast<int>(c.state);
    EXPECT_TRUE(asked);  // the cancel check went with the call
    if (!c.opensOptimized) {
      EXPECT_EQ(decoder.LastError(), "The media has no decodable audio stream.");
    }
  }
}

TEST(MediaItemAudioTest, CacheNamesCarryIdentityStampsAndStream) {
  project::MediaItem item;
  item.identityHigh = 0x1;
  item.identityLow = 0xabcdef0123456789;
  item.fileSize = 123456;
  item.sourceWriteStamp = 0x1d9a;
  item.sourceChangeStamp = -1;  // written as its 64-bit pattern
  EXPECT_EQ(BandPeakCachePath(u"/cache/peaks", item, 2),
            u"/cache/peaks/0000000000000001abcdef0123456789_123456_0000000000001d9a_"
            u"ffffffffffffffff_2.fbp");
  EXPECT_EQ(AudioCacheFileName(u"/cache/", item, 0, ".fpk"),
            u"/cache/0000000000000001abcdef0123456789_123456_0000000000001d9a_"
            u"ffffffffffffffff_0.fpk");
}

}  // namespace
}  // namespace rhv::media
