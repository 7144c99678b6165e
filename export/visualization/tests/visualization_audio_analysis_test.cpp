#include "export/visualization/visualization_audio_analysis.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "catalog/music_visualization/visualization_params.h"
#include "media/analyses/features/audio_feature_builder.h"
#include "media/analyses/store/audio_analysis_store.h"
#include "media/testing/media_fixtures.h"
#include "platform/testing/temp_folder.h"
#include "platform/text/text_conversion.h"
#include "project/testing/document_fixtures.h"

namespace rhv::exporting {
namespace {

using project::ClipKind;
using project::testing::AddPlainSequence;
using project::testing::AppendClip;
using project::testing::VideoTrackOf;

// A document whose sequences hold visualization, nested and plain clips on their video tracks.
struct Document {
  project::Project project;

  std::uint64_t Sound(std::u16string name, std::u16string path = u"/music/song.wav",
                      std::int32_t audioStreams = 1) {
    project::MediaItem item;
    item.name = std::move(name);
    item.path = std::move(path);
    item.duration = 10 * project::testing::kSecond;
    item.audioStreams = audioStreams;
    item.channelCount = 2;
    const bool unnamed = item.name.empty();
    const std::uint64_t id = project.AddMedia(std::move(item), 0).id;
    if (unnamed) project.MutableMedia(id)->name.clear();  // the project names items by file
    return id;
  }
  std::uint64_t Sequence(std::u16string name) { return AddPlainSequence(project, std::move(name)); }
  project::Clip& Add(std::uint64_t sequence, ClipKind kind, std::uint64_t source) {
    const std::uint64_t track = VideoTrackOf(project, sequence);
    const std::uint64_t id = AppendClip(project, sequence, track, kind, source);
    return *project.MutableSequence(sequence)->MutableTrack(track)->MutableClip(id);
  }
  const project::Sequence& Of(std::uint64_t sequence) const {
    return *project.FindSequence(sequence);
  }
};

std::vector<std::pair<std::uint64_t, std::int32_t>> Collect(const Document& d,
                                                            std::uint64_t sequence) {
  std::vector<VisualizationAudioSource> sources;
  std::set<std::uint64_t> visited;
  CollectVisualizationAudioSources(d.project, d.Of(sequence), sources, visited, 0);
  EXPECT_TRUE(visited.empty());
  std::vector<std::pair<std::uint64_t, std::int32_t>> pairs;
  for (const VisualizationAudioSource& s : sources) {
    EXPECT_EQ(s.mediaItem.id, s.mediaId);
    pairs.emplace_back(s.mediaId, s.streamIndex);
  }
  return pairs;
}

crl::audio::FeatureTrack SmallTrack() {
  crl::audio::FeatureTrack track;
  track.sampleRate = 48000;
  track.channels = 1;
  track.complete = true;
  return track;
}

TEST(VisualizationAudioAnalysisTest, CollectsTheSoundsVisualizationsDrawFrom) {
  Document d;
  const std::uint64_t song = d.Sound(u"Song");
  const std::uint64_t drums = d.Sound(u"Drums");
  const std::uint64_t silent_film = d.Sound(u"Film", u"/film.mov", 0);
  const std::uint64_t main = d.Sequence(u"Main");
  const std::uint64_t middle = d.Sequence(u"Middle");
  const std::uint64_t inner = d.Sequence(u"Inner");

  d.Add(main, ClipKind::Visualization, song);
  d.Add(main, ClipKind::Visualization, song);                     // the same sound again
  d.Add(main, ClipKind::Visualization, song).streamIndex = 1;     // another stream of it
  d.Add(main, ClipKind::Visualization, drums).enabled = false;    // disabled: nothing
  d.Add(main, ClipKind::Visualization, silent_film);              // no audio: nothing
  d.Add(main, ClipKind::Video, drums);                            // draws nothing
  d.Add(main, ClipKind::Nested, middle);
  d.Add(middle, ClipKind::Nested, inner);
  project::Effect effect;
  effect.id = 99;
  effect.type = project::kMusicVisualizationEffectType;
  d.Add(inner, ClipKind::Video, drums).effects.push_back(effect);  // two levels down
  d.Add(inner, ClipKind::Nested, main);                            // a cycle: not walked again

  const std::vector<std::pair<std::uint64_t, std::int32_t>> want{
      {song, 0}, {song, 1}, {drums, 0}};
  EXPECT_EQ(Collect(d, main), want);
  // A sequence reached along two paths is walked on both; its sounds are listed once.
  const std::uint64_t twice = d.Sequence(u"Twice");
  d.Add(twice, ClipKind::Nested, inner);
  d.Add(twice, ClipKind::Nested, inner);
  EXPECT_EQ(Collect(d, twice), (std::vector<std::pair<std::uint64_t, std::int32_t>>{
                                   {drums, 0}, {song, 0}, {song, 1}}));
}

TEST(VisualizationAudioAnalysisTest, NestingDeeperThanEightLevelsIsIgnored) {
  for (int levels : {8, 9}) {
    Document d;
    const std::uint64_t song = d.Sound(u"Song");
    std::uint64_t top = d.Sequence(u"Level 0");
    std::uint64_t current = top;
    for (int i = 1; i <= levels; ++i) {
      const std::uint64_t next = d.Sequence(u"Level");
      d.Add(current, ClipKind::Nested, next);
      current = next;
    }
    d.Add(current, ClipKind::Visualization, song);
    EXPECT_EQ(Collect(d, top).size(), levels <= 8 ? 1u : 0u) << levels;
  }
}

struct AnalysisRun {
  std::vector<std::u16string> stages;
  std::vector<std::u16string> built;
  std::atomic<bool> cancel{false};
  VisualizationAnalysisJob job;
  std::string failWith;  // builds fail with this reason when set

  AnalysisRun() {
    job.cancel = &cancel;
    job.setStage = [this](const std::u16string& stage) { stages.push_back(stage); };
    job.build = [this](const project::MediaItem& item, std::int32_t, const std::atomic<bool>*,
                       std::string* error) -> std::optional<crl::audio::FeatureTrack> {
      built.push_back(item.name);
      if (!failWith.empty()) {
        *error = failWith;
        return std::nullopt;
      }
      return SmallTrack();
    };
  }
};

TEST(VisualizationAudioAnalysisTest, AnalysesEachSoundOnceWithItsStageText) {
  Document d;
  const std::uint64_t main = d.Sequence(u"Main");
  {
    AnalysisRun run;
    media::AudioAnalysisStore store;
    std::u16string error;
    EXPECT_TRUE(AnalyzeVisualizationAudio(run.job, d.project, d.Of(main), store, &error));
    EXPECT_TRUE(run.stages.empty());
    EXPECT_TRUE(run.built.empty());
  }
  const std::uint64_t a = d.Sound(u"A");
  d.Add(main, ClipKind::Visualization, a);
  {
    AnalysisRun run;
    media::AudioAnalysisStore store;
    EXPECT_TRUE(AnalyzeVisualizationAudio(run.job, d.project, d.Of(main), store, nullptr));
    EXPECT_EQ(run.stages, std::vector<std::u16string>{u"Analyzing Audio"});
    EXPECT_NE(store.Find(media::MakeAudioAnalysisKey(*d.project.FindMedia(a), 0)), nullptr);
  }
  d.Add(main, ClipKind::Visualization, d.Sound(u"B", u"/music/b.wav"));
  d.Add(main, ClipKind::Visualization, d.Sound(u"C", u"/music/c.wav"));
  AnalysisRun run;
  media::AudioAnalysisStore store;
  // A sound already in the store is neither analysed nor announced.
  store.StoreFeatures(media::MakeAudioAnalysisKey(*d.project.FindMedia(a), 0),
                      std::make_shared<const crl::audio::FeatureTrack>(SmallTrack()), nullptr);
  EXPECT_TRUE(AnalyzeVisualizationAudio(run.job, d.project, d.Of(main), store, nullptr));
  EXPECT_EQ(run.stages, (std::vector<std::u16string>{u"Analyzing Audio (2 of 3)",
                                                     u"Analyzing Audio (3 of 3)"}));
  EXPECT_EQ(run.built, (std::vector<std::u16string>{u"B", u"C"}));
}

TEST(VisualizationAudioAnalysisTest, FailureNamesTheSoundAndCancelSaysNothing) {
  struct Case {
    std::u16string name;
    std::string reason;
    bool cancel;
    std::u16string want;
  };
  const Case cases[] = {
      {u"Theme", "The stream produced no audio.", false,
       u"The audio a Music Visualization draws could not be analyzed (Theme). The stream "
       u"produced no audio."},
      {u"", "That audio cannot be analyzed.", false,
       u"The audio a Music Visualization draws could not be analyzed. That audio cannot be "
       u"analyzed."},
      {u"Theme", "", true, u"untouched"},
  };
  for (const Case& c : cases) {
    Document d;
    const std::uint64_t main = d.Sequence(u"Main");
    d.Add(main, ClipKind::Visualization, d.Sound(c.name));
    AnalysisRun run;
    run.failWith = c.reason.empty() ? "stopped" : c.reason;
    if (c.cancel) {
      run.job.build = [&run](const project::MediaItem&, std::int32_t, const std::atomic<bool>*,
                             std::string*) -> std::optional<crl::audio::FeatureTrack> {
        run.cancel = true;  // the user cancels while the sound is decoded
        return std::nullopt;
      };
    }
    media::AudioAnalysisStore store;
    std::u16string error = u"untouched";
    EXPECT_FALSE(AnalyzeVisualizationAudio(run.job, d.project, d.Of(main), store, &error));
    EXPECT_EQ(error, c.want);
  }
  // A cancel before the first sound analyses nothing.
  Document d;
  const std::uint64_t main = d.Sequence(u"Main");
  d.Add(main, ClipKind::Visualization, d.Sound(u"Theme"));
  AnalysisRun run;
  run.cancel = true;
  media::AudioAnalysisStore store;
  EXPECT_FALSE(AnalyzeVisualizationAudio(run.job, d.project, d.Of(main), store, nullptr));
  EXPECT_TRUE(run.built.empty());
}

// The media layer's builder on a real file: the first export keeps the analysis in the cache
// folder, the next one reads it from there instead of decoding again.
TEST(VisualizationAudioAnalysisTest, TheFeatureCacheSparesASecondDecode) {
  const std::filesystem::path wav = media::testing::Fixture("audio.wav");
  ASSERT_FALSE(wav.empty());
  const crl::platform::testing::TempFolder cache("rhv-feature-cache");
  Document d;
  const std::uint64_t main = d.Sequence(u"Main");
  const std::uint64_t song = d.Sound(u"Tone", wav.u16string());
  d.Add(main, ClipKind::Visualization, song);

  VisualizationAnalysisJob job;
  job.featureCacheFolder = cache.path().u16string();
  media::AudioAnalysisStore first;
  std::u16string error;
  ASSERT_TRUE(AnalyzeVisualizationAudio(job, d.project, d.Of(main), first, &error))
      << crl::platform::NarrowText(error);
  const media::AudioAnalysisKey key = media::MakeAudioAnalysisKey(*d.project.FindMedia(song), 0);
  ASSERT_NE(first.Find(key), nullptr);
  EXPECT_TRUE(std::filesystem::exists(
      media::FeatureCachePath(job.featureCacheFolder, *d.project.FindMedia(song), 0)));

  AnalysisRun run;
  run.failWith = "must not decode";
  run.job.featureCacheFolder = job.featureCacheFolder;
  media::AudioAnalysisStore second;
  EXPECT_TRUE(AnalyzeVisualizationAudio(run.job, d.project, d.Of(main), second, &error));
  EXPECT_TRUE(run.built.empty());
  EXPECT_NE(second.Find(key), nullptr);
}

TEST(VisualizationAudioAnalysisTest, AMissingFileFailsTheExportNamingTheSound) {
  Document d;
  const std::uint64_t main = d.Sequence(u"Main");
  d.Add(main, ClipKind::Visualization, d.Sound(u"Lost Song", u"/nowhere/lost.wav"));
  VisualizationAnalysisJob job;
  media::AudioAnalysisStore store;
  std::u16string error;
  EXPECT_FALSE(AnalyzeVisualizationAudio(job, d.project, d.Of(main), store, &error));
  EXPECT_EQ(error.rfind(u"The audio a Music Visualization draws could not be analyzed (Lost "
                        u"Song).",
                        0),
            0u)
      << crl::platform::NarrowText(error);
}

}  // namespace
}  // namespace rhv::exporting
