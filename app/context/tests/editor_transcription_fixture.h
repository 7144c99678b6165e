#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/context/editor_context.h"
#include "project/testing/document_fixtures.h"

// The transcription tests' scripted recognition and the sequence of audio clips they run on.
namespace rhv::app::testing {

using project::ClipKind;

// Recognition answered by the test: the results it hands back and whether it still runs.
class ScriptedTranscription final : public TranscriptionService {
 public:
  struct State {
    bool busy = false;
    bool ready = true;
    int cancels = 0;
    std::vector<media::TranscriptionRequest> requests;
    std::vector<media::TranscriptionResult> results;
  };
  explicit ScriptedTranscription(std::shared_ptr<State> state) : state_(std::move(state)) {}

  bool IsReady() override { return state_->ready; }
  std::u16string UnavailableReason() override {
    return state_->ready ? u"" : u"The speech engine is not installed.";
  }
  media::SpeechLanguageMatch ResolveLanguage(std::u16string_view requested) override {
    media::SpeechLanguageMatch match;
    if (requested != u"xx") match.tag = u"en";
    return match;
  }
  void Start(std::vector<media::TranscriptionRequest> requests) override {
    state_->requests = std::move(requests);
    state_->busy = true;
  }
  void Cancel() override { ++state_->cancels; }
  void Reset() override { state_->busy = false; }
  bool IsBusy() const override { return state_->busy; }
  std::vector<media::TranscriptionResult> TakeResults() override {
    return std::exchange(state_->results, {});
  }
  float Progress() const override { return 0.5f; }
  std::u16string StatusText() const override { return u"Transcribing..."; }

 private:
  std::shared_ptr<State> state_;
};

// A sequence with audio clips of a file with sound, and a context whose recognition is scripted.
struct TranscriptionFixture {
  project::testing::SmallProject document;
  EditorContext context{nullptr};
  std::shared_ptr<ScriptedTranscription::State> script =
      std::make_shared<ScriptedTranscription::State>();
  std::uint64_t soundId = 0;
  std::vector<std::uint64_t> clips;
  double now = 100.0;

  explicit TranscriptionFixture(int clipCount = 3) {
    project::MediaItem sound;
    sound.path = u"/footage/voice.wav";
    sound.duration = project::testing::Frames(1000);
    sound.audioStreams = 1;
    soundId = document.project.AddMedia(sound, 0).id;
    for (int i = 0; i < clipCount; ++i) {
      project::Clip clip = project::testing::FrameClip(document.project.NextId(), ClipKind::Audio,
                                                       i * 50, 50, soundId);
      clip.name = u"Voice " + std::u16string(1, static_cast<char16_t>(u'1' + i));
      clip.linkGroupId = 100 + static_cast<std::uint64_t>(i);
      EXPECT_TRUE(document.project.MutableSequence(document.sequenceId)
                      ->MutableTrack(document.audioTrackId)
                      ->InsertClip(clip));
      clips.push_back(clip.id);
    }
    document.project.SetModified(false);
    context.ReplaceProject(document.project);
    context.SetTranscriptionService(std::make_unique<ScriptedTranscription>(script));
    context.SetTranscriptionClock([this] { return now; });
  }

  media::TranscriptionResult Result(std::uint64_t clipId, bool canceled = false) const {
    media::TranscriptionResult result;
    result.projectGeneration = context.ProjectGeneration();
    result.sequenceId = document.sequenceId;
    result.clipId = clipId;
    result.canceled = canceled;
    if (!canceled) {
      project::TranscriptWord word;
      word.sourceStart = 0;
      word.sourceEnd = project::testing::Frames(10);
      word.text = u"hello";
      result.transcript.words.push_back(word);
      result.transcript.locale = u"en";
    }
    return result;
  }
  // The run ends with these results.
  void Finish(std::vector<media::TranscriptionResult> results) {
    script->results = std::move(results);
    script->busy = false;
    context.DrainTranscriptionResults();
  }
  const project::Sequence& Seq() const {
    return *context.Project().FindSequence(document.sequenceId);
  }
  std::size_t TranscriptClips() const {
    std::size_t count = 0;
    for (const project::Track& track : Seq()->transcriptTracks)
      count += track->clips->size();
    return count;
  }
};

}  // namespace rhv::app::testing
