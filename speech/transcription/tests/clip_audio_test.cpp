#include "speech/transcription/clip_audio.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

#include "platform/testing/temp_folder.h"
#include "speech/transcription/tests/spoken_clip.h"

namespace rhv::media {
namespace {

namespace fs = std::filesystem;
using testing::kSecond;

TEST(ClipAudioTest, ARecognizableWavIs16kHzMono16Bit) {
  crl::platform::testing::TempFolder folder;
  const rhv::project::MediaItem clip = testing::SpokenClip();
  if (clip.path.empty()) GTEST_SKIP() << "espeak-ng is not installed";
  const fs::path target = folder.path() / "job.wav";
  std::atomic<bool> cancel{false};
  std::string error;
  ASSERT_TRUE(WriteRecognizableAudio(clip, 0, kSecond / 2, 2 * kSecond, target, cancel, &error)) << error;
  EXPECT_EQ(testing::ProbeAudio(target), "pcm_s16lex16000x1");
  EXPECT_EQ(fs::file_size(target), 44u + 2u * 24000u) << "1.5 s of 16 kHz samples";

  cancel = true;
  EXPECT_FALSE(WriteRecognizableAudio(clip, 0, 0, 2 * kSecond, folder.path() / "gone.wav", cancel, &error));
  EXPECT_EQ(error, "Transcription canceled.");
  EXPECT_FALSE(fs::exists(folder.path() / "gone.wav"));
}

TEST(ClipAudioTest, RecognizableAudioFailures) {
  crl::platform::testing::TempFolder folder;
  std::atomic<bool> cancel{false};
  std::string error;
  rhv::project::MediaItem none;
  EXPECT_FALSE(WriteRecognizableAudio(none, 0, 0, kSecond, folder.path() / "a.wav", cancel, &error));
  EXPECT_EQ(error, "The source media path is empty.");
  rhv::project::MediaItem missing;
  missing.path = (folder.path() / "missing.wav").u16string();
  EXPECT_FALSE(WriteRecognizableAudio(missing, 0, 0, kSecond, folder.path() / "b.wav", cancel, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(fs::exists(folder.path() / "b.wav"));
  const rhv::project::MediaItem clip = testing::SpokenClip();
  if (clip.path.empty()) GTEST_SKIP() << "espeak-ng is not installed";
  EXPECT_FALSE(WriteRecognizableAudio(clip, 0, 600 * kSecond, 601 * kSecond, folder.path() / "c.wav",
                                      cancel, &error));
  EXPECT_EQ(error, "The selected clip range contains no decoded audio.");
  EXPECT_FALSE(fs::exists(folder.path() / "c.wav"));
  // Ready optimized media is read instead of the file itself.
  rhv::project::MediaItem optimized = missing;
  optimized.optimizedPath = clip.path;
  optimized.optimizedState = rhv::project::OptimizedMediaState::Ready;
  EXPECT_TRUE(WriteRecognizableAudio(optimized, 0, 0, kSecond, folder.path() / "d.wav", cancel, &error));
  optimized.optimizedState = rhv::project::OptimizedMediaState::Queued;
  EXPECT_FALSE(WriteRecognizableAudio(optimized, 0, 0, kSecond, folder.path() / "e.wav", cancel, &error));
}

TEST(ClipAudioTest, ExtractsForTheSoundEditor) {
  crl::platform::testing::TempFolder folder;
  const rhv::project::MediaItem clip = testing::SpokenClip();
  if (clip.path.empty()) GTEST_SKIP() << "espeak-ng is not installed";
  std::atomic<bool> cancel{false};
  const fs::path target = folder.path() / "extract.wav";
  const AudioExtractWriteResult extracted = WriteAudioExtract(clip, 0, 0, kSecond, target, cancel);
  ASSERT_TRUE(extracted.ok) << std::string(extracted.error.begin(), extracted.error.end());
  EXPECT_EQ(extracted.framesWritten, 22050);
  EXPECT_FALSE(extracted.stagedPath.empty());
  EXPECT_EQ(testing::ProbeAudio(extracted.stagedPath), "pcm_f32lex22050x1");
  EXPECT_FALSE(fs::exists(target)) << "the caller takes over the staged file";

  const AudioExtractWriteResult empty = WriteAudioExtract(clip, 0, kSecond, kSecond, target, cancel);
  EXPECT_EQ(empty.error, u"The extract range is empty.");
  const AudioExtractWriteResult tooLong =
      WriteAudioExtractImpl(rhv::project::MediaItem{}, 0, 0, 11185 * kSecond, target, cancel, false);
  EXPECT_EQ(tooLong.error, u"This audio is longer than a WAV file can hold. Edit a clip's range "
                           u"instead, or trim the source first.");
  EXPECT_FALSE(ExceedsWavSizeLimit(11184 * kSecond, 48000, 2));
  EXPECT_TRUE(ExceedsWavSizeLimit(11185 * kSecond, 48000, 2));

  const AudioExtractWriteResult shortOne = WriteAudioExtract(clip, 0, 0, 100 * kSecond, target, cancel);
  EXPECT_FALSE(shortOne.ok);
  EXPECT_EQ(shortOne.error, u"The extract is shorter than the requested range.");
  EXPECT_GT(shortOne.framesWritten, 0);

  cancel = true;
  const AudioExtractWriteResult canceled = WriteAudioExtract(clip, 0, 0, kSecond, target, cancel);
  EXPECT_EQ(canceled.error, u"Extract canceled. The clip still uses the original media.");
  EXPECT_TRUE(canceled.stagedPath.empty());
}

}  // namespace
}  // namespace rhv::media
