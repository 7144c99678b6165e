#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "audio/analysis/voice_activity.h"
#include "audio/features/feature_track.h"
#include "media/audio/audio_decoder.h"
#include "platform/testing/run_tool.h"
#include "platform/testing/temp_folder.h"
#include "speech/planners/envelope_source.h"

namespace rhv::project::commands::testing {

// A sound made by ffmpeg from an expression of t (seconds), 48 kHz mono, as audio/ analyses it:
// its feature track and its voice activity. Empty tracks when ffmpeg or the decoder fails.
struct AnalysedSound {
  crl::audio::FeatureTrack features;
  crl::audio::VadTrack voice;
};

inline AnalysedSound AnalyseGeneratedSound(const std::string& expression, double seconds) {
  AnalysedSound sound;
  crl::platform::testing::TempFolder folder("rhv-planner-sound");
  const std::filesystem::path path = folder.path() / "sound.wav";
  const crl::platform::testing::ToolRun made = crl::platform::testing::RunTool(
      {"ffmpeg", "-nostdin", "-v", "error", "-f", "lavfi", "-i",
       "aevalsrc=" + expression + ":s=48000:d=" + std::to_string(seconds), "-ac", "1",
       path.string()});
  EXPECT_EQ(made.exit_code, 0) << made.output;
  media::AudioDecoder decoder = media::AudioDecoder::Create();
  if (!decoder.Open(path.u16string(), -1, 48000, 1)) {
    ADD_FAILURE() << decoder.LastError();
    return sound;
  }
  crl::audio::FeatureTrackBuilder features(48000, 1);
  crl::audio::VadTrackBuilder voice;
  std::vector<float> block(4096);
  while (const std::uint64_t got = decoder.Read(block.data(), block.size())) {
    features.PushSamples(block.data(), got);
    voice.PushSamples(block.data(), got, 1, 48000);
  }
  sound.features = features.Finish(true);
  sound.voice = voice.Finish(true);
  return sound;
}

// Twelve seconds of "speech" (a 440 Hz tone at -6 dB) with pauses: silence over 2-3 s (long
// enough to cut), 4-4.3 s (too short), 5-6.15 s and 7-8.25 s (each split by a quiet tone at
// -30 dB lasting 0.15 s and 0.25 s), and 9-12 s. Made once per test binary.
inline const AnalysedSound& SpokenPauses() {
  static const AnalysedSound sound = AnalyseGeneratedSound(
      "'0.5*sin(2*PI*440*t)*(lt(t,2)+between(t,3,4)+between(t,4.3,5)+between(t,6.15,7)+"
      "between(t,8.25,9))+0.03*sin(2*PI*440*t)*(between(t,5.5,5.65)+between(t,7.5,7.75))'",
      12.0);
  return sound;
}

// Analyses handed out by media id, stream 0, as the editor's analysis cache would.
class TestEnvelopes : public AudioEnvelopeSource {
 public:
  void Set(std::uint64_t mediaId, const AnalysedSound& sound, bool withVoice = true) {
    levels_[mediaId] = std::make_shared<crl::audio::FeatureTrack>(sound.features);
    if (withVoice) voices_[mediaId] = std::make_shared<crl::audio::VadTrack>(sound.voice);
  }
  void SetPending(std::uint64_t mediaId, double seconds) { pending_[mediaId] = seconds; }
  void SetVoicePending(std::uint64_t mediaId) { voicePending_[mediaId] = true; }
  void SetError(std::uint64_t mediaId, std::u16string error) { errors_[mediaId] = std::move(error); }

  std::shared_ptr<const crl::audio::FeatureTrack> LevelEnvelope(std::uint64_t mediaId, std::int32_t) override {
    const auto found = levels_.find(mediaId);
    return found == levels_.end() ? nullptr : found->second;
  }
  bool IsAnalysisPending(std::uint64_t mediaId, std::int32_t) override { return pending_.contains(mediaId); }
  std::u16string AnalysisError(std::uint64_t mediaId, std::int32_t) override {
    const auto found = errors_.find(mediaId);
    return found == errors_.end() ? std::u16string() : found->second;
  }
  double AnalysisSeconds(std::uint64_t mediaId, std::int32_t) override {
    const auto found = pending_.find(mediaId);
    return found == pending_.end() ? 0.0 : found->second;
  }
  std::shared_ptr<const crl::audio::VadTrack> VoiceActivity(std::uint64_t mediaId, std::int32_t) override {
    const auto found = voices_.find(mediaId);
    return found == voices_.end() ? nullptr : found->second;
  }
  bool IsVoiceAnalysisPending(std::uint64_t mediaId, std::int32_t) override {
    return voicePending_.contains(mediaId);
  }

 private:
  std::map<std::uint64_t, std::shared_ptr<const crl::audio::FeatureTrack>> levels_;
  std::map<std::uint64_t, std::shared_ptr<const crl::audio::VadTrack>> voices_;
  std::map<std::uint64_t, double> pending_;
  std::map<std::uint64_t, bool> voicePending_;
  std::map<std::uint64_t, std::u16string> errors_;
};

}  // namespace rhv::project::commands::testing
