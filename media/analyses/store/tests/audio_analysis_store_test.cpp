#include "media/analyses/store/audio_analysis_store.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

namespace rhv::media {
namespace {

AudioAnalysisKey StoreKey(std::uint64_t identity, std::int32_t stream = 0) {
  project::MediaItem item;
  item.path = u"/media/a.wav";
  item.identityHigh = identity;
  item.identityLow = 2;
  item.fileSize = 3;
  item.sourceWriteStamp = 4;
  item.sourceChangeStamp = 5;
  return MakeAudioAnalysisKey(item, stream);
}

std::shared_ptr<const crl::audio::FeatureTrack> Track(std::size_t frames) {
  auto track = std::make_shared<crl::audio::FeatureTrack>();
  track->sampleRate = 48000;
  track->channels = 1;
  track->peak.assign(frames, 1);
  return track;
}

// The byte size the store charges for a success with `features` on a key of StoreKey's path.
std::uint64_t ChargedBytes(const crl::audio::FeatureTrack& features, std::size_t voiceFrames) {
  const AudioAnalysisKey key = StoreKey(0);
  return features.MemoryBytes() + voiceFrames + std::string().capacity() +
         2 * key.path.capacity() + 219;
}

TEST(AudioAnalysisKeyTest, MadeFromAnItemOrAQueueResultAlike) {
  project::MediaItem item;
  item.path = u"/media/b.wav";
  item.identityHigh = 9;
  item.sourceWriteStamp = -2;
  FeatureQueue::Result result;
  result.source = MediaSourceIdentityOf(item);
  EXPECT_EQ(MakeAudioAnalysisKeyFromResult(result, 3), MakeAudioAnalysisKey(item, 3));
  EXPECT_NE(MakeAudioAnalysisKey(item, 3), MakeAudioAnalysisKey(item, 4));
  EXPECT_LT(StoreKey(1), StoreKey(2));
}

TEST(AudioAnalysisStoreTest, RequestsAreCollectedOncePerMissingKey) {
  AudioAnalysisStore store;
  store.Request(1, StoreKey(2));
  store.Request(7, StoreKey(1));
  store.Request(8, StoreKey(1));  // the later media id wins
  std::vector<AudioAnalysisRequest> requests = store.TakeRequests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].key, StoreKey(1));
  EXPECT_EQ(requests[0].mediaId, 8u);
  EXPECT_EQ(requests[1].mediaId, 1u);
  EXPECT_TRUE(store.TakeRequests().empty());

  store.Request(3, StoreKey(3));
  store.Request(4, StoreKey(4));
  store.CancelRequests(3);
  requests = store.TakeRequests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].mediaId, 4u);

  // Present keys are not asked for again; a result clears its request.
  store.Request(5, StoreKey(5));
  store.StoreFeatures(StoreKey(5), Track(4), nullptr);
  EXPECT_TRUE(store.TakeRequests().empty());
  store.Request(5, StoreKey(5));
  EXPECT_TRUE(store.TakeRequests().empty());
  // Storing without features changes nothing: the request stays.
  store.Request(6, StoreKey(6));
  store.StoreFeatures(StoreKey(6), nullptr, nullptr);
  EXPECT_FALSE(store.Find(StoreKey(6)));
  EXPECT_EQ(store.TakeRequests().size(), 1u);
}

TEST(AudioAnalysisStoreTest, ThreeOutcomes) {
  AudioAnalysisStore store;
  auto voice = std::make_shared<crl::audio::VadTrack>();
  voice->frames = {1, 2, 3};
  const auto features = Track(10);
  store.StoreFeatures(StoreKey(1), features, voice);
  store.StoreFailure(StoreKey(2), "");
  store.StoreFailure(StoreKey(3), "The stream produced no audio.");
  EXPECT_EQ(store.Find(StoreKey(1)), features);
  EXPECT_EQ(store.FindVad(StoreKey(1)), voice);
  EXPECT_FALSE(store.HasError(StoreKey(1)));
  EXPECT_EQ(store.ErrorText(StoreKey(1)), "");
  EXPECT_TRUE(store.HasError(StoreKey(2)));
  EXPECT_EQ(store.ErrorText(StoreKey(2)), "That audio could not be analyzed.");
  EXPECT_FALSE(store.Find(StoreKey(2)));
  EXPECT_EQ(store.ErrorText(StoreKey(3)), "The stream produced no audio.");
  EXPECT_FALSE(store.HasError(StoreKey(4)));
  EXPECT_FALSE(store.Find(StoreKey(4)));
  EXPECT_FALSE(store.FindVad(StoreKey(4)));
}

TEST(AudioAnalysisStoreTest, BytesRevisionsAndEviction) {
  const auto small = Track(100);
  const std::uint64_t smallBytes = ChargedBytes(*small, 0);
  AudioAnalysisStore store(2 * smallBytes);
  const std::uint64_t start = store.Revision();
  store.StoreFeatures(StoreKey(1), small, nullptr);
  store.StoreFeatures(StoreKey(2), small, nullptr);
  EXPECT_EQ(store.TotalBytes(), 2 * smallBytes);
  EXPECT_EQ(store.Revision(), start + 2);
  // Replacing an entry takes off its old size first.
  store.StoreFeatures(StoreKey(2), small, nullptr);
  EXPECT_EQ(store.TotalBytes(), 2 * smallBytes);
  // Using key 1 makes key 2 the least recently used: the third entry evicts it.
  EXPECT_TRUE(store.Find(StoreKey(1)));
  store.StoreFeatures(StoreKey(3), small, nullptr);
  EXPECT_TRUE(store.Find(StoreKey(1)));
  EXPECT_FALSE(store.Find(StoreKey(2)));
  EXPECT_TRUE(store.Find(StoreKey(3)));
  EXPECT_EQ(store.TotalBytes(), 2 * smallBytes);
  // An entry larger than the budget stays alone.
  const auto large = Track(100000);
  store.StoreFeatures(StoreKey(4), large, nullptr);
  EXPECT_TRUE(store.Find(StoreKey(4)));
  EXPECT_FALSE(store.Find(StoreKey(1)));
  EXPECT_EQ(store.TotalBytes(), ChargedBytes(*large, 0));
  // ... until the next one comes.
  store.StoreFeatures(StoreKey(5), small, nullptr);
  EXPECT_FALSE(store.Find(StoreKey(4)));
  EXPECT_EQ(store.TotalBytes(), smallBytes);

  const std::uint64_t before = store.Revision();
  store.Remove(StoreKey(99));  // absent: nothing changes
  EXPECT_EQ(store.Revision(), before);
  store.Remove(StoreKey(5));
  EXPECT_EQ(store.Revision(), before + 1);
  EXPECT_EQ(store.TotalBytes(), 0u);
  store.StoreFailure(StoreKey(6), "x");
  store.Request(7, StoreKey(7));
  store.Clear();
  EXPECT_EQ(store.TotalBytes(), 0u);
  EXPECT_FALSE(store.HasError(StoreKey(6)));
  EXPECT_TRUE(store.TakeRequests().empty());
  EXPECT_EQ(store.Revision(), before + 3);
}

TEST(AudioAnalysisStoreTest, ChargesVoiceFramesAndTheDefaultBudget) {
  AudioAnalysisStore store(0);
  const auto features = Track(50);
  auto voice = std::make_shared<crl::audio::VadTrack>();
  voice->frames.assign(40, 9);
  store.StoreFeatures(StoreKey(1), features, voice);
  EXPECT_EQ(store.TotalBytes(), ChargedBytes(*features, 40));
  // 64 MiB by default: a 10 MB track and another fit together.
  const auto big = Track(10000000);
  store.StoreFeatures(StoreKey(2), big, nullptr);
  store.StoreFeatures(StoreKey(3), big, nullptr);
  EXPECT_TRUE(store.Find(StoreKey(1)));
  EXPECT_TRUE(store.Find(StoreKey(2)));
}

}  // namespace
}  // namespace rhv::media
