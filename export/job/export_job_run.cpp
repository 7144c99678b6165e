#include "export/job/export_job_run.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

#include "audio/mix/audio_mix.h"
#include "engine/builder/plan_builder.h"
#include "engine/plans/program_frame_plan.h"
#include "engine/queue/program_frame_queue.h"
#include "engine/render/program_plan_renderer.h"
#include "export/encoders/export_labels.h"
#include "export/encoding/export_encoder.h"
#include "export/formats/export_rules.h"
#include "export/job/export_job_output.h"
#include "export/job/export_job_plan.h"
#include "export/job/export_pass_through.h"
#include "export/job/export_source_preread.h"
#include "export/loudness/loudness_normalization.h"
#include "export/mixdown/export_audio_mixer.h"
#include "export/picture_additions/export_picture_additions.h"
#include "export/queue/export_queue.h"
#include "export/side_files/caption_sidecars.h"
#include "export/side_files/xmp_packet.h"
#include "export/staging/image_sequence_export.h"
#include "export/telemetry/export_telemetry.h"
#include "export/visualization/visualization_audio_analysis.h"
#include "gpu/device/graphics_device.h"
#include "gpu/governor/media_work_governor.h"
#include "media/analyses/store/audio_analysis_store.h"
#include "media/bytes/source_byte_cache.h"
#include "platform/files/paths.h"
#include "platform/files/sibling_names.h"
#include "platform/system/system_status.h"
#include "platform/text/text_conversion.h"

namespace rhv::exporting {
namespace {

using RunClock = std::chrono::steady_clock;

constexpr std::uint64_t kRunAnalysisBudget = 64ull * 1024 * 1024;
constexpr char kRunCanceled[] = "Export canceled.";
constexpr char kRunMixerEnded[] = "The export audio mixer ended early.";

// Set only by tests and benchmarks that compare the two paths.
std::atomic<bool> runComposesEveryFrame{false};

// The profile number of the first video stream of a finished file; nothing when it cannot be
// read or has no video stream.
std::optional<int> ReadDeliveredVideoProfile(const std::filesystem::path& path) {
  AVDictionary* options = nullptr;
  av_dict_set(&options, "protocol_whitelist", "file", 0);
  AVFormatContext* input = nullptr;
  const std::string name = "file:" + path.string();
  const int opened = avformat_open_input(&input, name.c_str(), nullptr, &options);
  av_dict_free(&options);
  if (opened < 0) return std::nullopt;
  std::optional<int> profile;
  if (avformat_find_stream_info(input, nullptr) >= 0) {
    for (unsigned i = 0; i < input->nb_streams; ++i) {
      const AVCodecParameters* p = input->streams[i]->codecpar;
      if (p->codec_type == AVMEDIA_TYPE_VIDEO) {
        profile = p->profile;
        break;
      }
    }
  }
  avformat_close_input(&input);
  return profile;
}

std::optional<double> RunCpuSeconds() {
  const std::optional<crl::platform::ProcessCpuTimes> times = crl::platform::QueryProcessCpuTimes();
  if (!times) return std::nullopt;
  return times->userSeconds + times->kernelSeconds;
}

// A frame's failing source as the job reports it: the last slate of the frame.
ExportSourceFailure RunSourceFailure(const engine::MediaSlate& slate, crl::Rational rate) {
  ExportSourceFailure failure;
  failure.code = std::string(ExportSourceFailureCode(static_cast<std::int32_t>(slate.kind)));
  failure.sequenceTime = slate.time;
  failure.rangeStart = slate.clipStart;
  failure.rangeEnd = slate.clipEnd;
  failure.frameRate = rate;
  failure.itemName = slate.name;
  failure.sourcePath = slate.path;
  failure.thirdText = slate.heading;
  failure.hint = slate.hint;
  failure.decoderMessage = slate.detail;
  return failure;
}

// One export frame asked for: from the frame queue (its serial), or from the pass-through reader,
// with the plan kept for rendering it should the decoded picture not do.
struct PendingExportFrame {
  std::uint64_t serial = 0;
  std::optional<engine::ProgramFramePlan> passThroughPlan;

  bool Posted() const { return serial != 0 || passThroughPlan.has_value(); }
};

// One export frame in hand: the compositor's result, or the decoder's picture.
struct ExportFrameInHand {
  std::optional<engine::ProgramFrameResult> rendered;
  std::optional<media::VideoFrame> decoded;
};

// The state of one running export and the encode routine over it.
class ExportJobRun {
 public:
  ExportJobRun(ExportRequest& request, ExportQueue& queue, ExportJobCompleted& result)
      : request_(request), queue_(queue), result_(result), start_(RunClock::now()),
        startCpu_(RunCpuSeconds()) {}

  ~ExportJobRun() {
    if (loudnessFile_ != nullptr) std::fclose(loudnessFile_);
    if (!loudnessPath_.empty()) {
      std::error_code ignored;
      std::filesystem::remove(loudnessPath_, ignored);
    }
    passThrough_.reset();
    if (frames_) frames_->Shutdown();
  }

  void Run();

 private:
  bool Fail(std::string text) {
    if (result_.errorText.empty()) result_.errorText = std::move(text);
    return false;
  }
  bool Canceled() {
    result_.canceled = true;
    result_.errorText = kRunCanceled;
    return false;
  }
  double Elapsed() const {
    return std::chrono::duration<double>(RunClock::now() - start_).count();
  }

  bool Prepare();
  bool PrepareAudio();
  bool RunLoudness();
  void Output();
  void Finish();

  bool EncodeRange(const std::filesystem::path& path, std::int32_t startNumber);
  bool EncodePass(const std::filesystem::path& path, std::int32_t startNumber, std::uint32_t pass,
                  const std::string& statisticsIn, bool withAudio, std::string* statisticsOut);
  bool FillConfig(media::ExportEncoderConfig& config, const std::filesystem::path& path,
                  std::int32_t startNumber, std::uint32_t pass, const std::string& statisticsIn,
                  bool withAudio);
  bool AwaitFrame(std::uint64_t request, std::int64_t index,
                  std::optional<engine::ProgramFrameResult>* frame);
  bool AwaitExportFrame(PendingExportFrame& pending, std::int64_t index,
                        const media::ExportEncoder& encoder, ExportFrameInHand* frame);
  void NoteHardwareDecoded(std::int64_t index, bool hardware);
  bool WriteAudioUntil(std::int64_t target, media::ExportEncoder& encoder, std::int64_t chunk);
  void TrackProgress(std::uint32_t pass, std::int64_t index);
  void StorePreview(const ExportFrameInHand& frame, std::int64_t index, bool last);
  engine::ProgramFramePlan BuildExportFramePlan(std::int64_t index) const;
  PendingExportFrame RequestExportFrame(std::int64_t index);
  std::uint64_t ReadExportAudio(float* buffer, std::uint64_t frames);
  void SampleVideoMemory();
  void SampleJobResources(std::int64_t framesDone, double elapsed);

  ExportRequest& request_;
  ExportQueue& queue_;
  ExportJobCompleted& result_;
  const RunClock::time_point start_;
  const std::optional<double> startCpu_;
  const project::Sequence* sequence_ = nullptr;
  ExportJobPlan plan_;
  std::shared_ptr<crl::ui::GraphicsDevice> device_;
  media::SourceByteCache* cache_ = nullptr;
  media::SourceByteCacheStats cacheAtStart_;
  std::unique_ptr<media::AudioAnalysisStore> analyses_;
  std::unique_ptr<engine::ProgramFrameQueue> frames_;
  std::unique_ptr<ExportPassThroughReader> passThrough_;
  // Media whose pictures did not suit the encoder as decoded: their frames render from then on.
  std::set<std::uint64_t> composedMedia_;
  ExportAudioMixer mixer_;
  engine::AudioMix mix_;
  bool hasAudio_ = false;
  bool twoPass_ = false;
  bool loudness_ = false;
  std::int32_t passes_ = 1;
  std::int32_t sampleRate_ = 48000;
  std::int32_t channels_ = 2;
  std::int64_t totalAudioFrames_ = 0;
  std::int64_t samplesWritten_ = 0;
  std::vector<float> audio_;
  LoudnessReport loudnessReport_;
  bool loudnessRan_ = false;
  std::filesystem::path loudnessPath_;
  std::FILE* loudnessFile_ = nullptr;
  std::int32_t inputBitDepth_ = 8;
  ExportRemainingTime remaining_;
  RunClock::time_point nextPreview_{};
};

void ExportJobRun::Run() {
  result_.outputPath = request_.outputPath;
  if (Prepare() && PrepareAudio() && RunLoudness()) Output();
  Finish();
}

bool ExportJobRun::Prepare() {
  if (!request_.allowHardwareDecoding) {
    for (std::uint64_t i = 0; i < request_.project.media().size(); ++i) {
      request_.project.MutableMediaAt(i).softwareDecodeOnly = true;
    }
  }
  std::string error;
  const bool planned = ResolveExportJobPlan(request_, &plan_, &error);
  sequence_ = request_.project.FindSequence(request_.sequenceId);
  // A sequence without anything to export fails before the device is looked at; the plan's other
  // refusals come in their own order below.
  if (sequence_ == nullptr || sequence_->Duration() <= 0 || (*sequence_)->settings.width <= 0 ||
      (*sequence_)->settings.height <= 0) {
    return Fail(error);
  }
  plan_.exportVideo = request_.settings.videoCodec != 0;
  std::tie(device_, cache_) = queue_.JobDevice();
  if (plan_.exportVideo && !device_) return Fail("No shared GPU is configured for export.");
  if (cache_ != nullptr) {
    cacheAtStart_ = cache_->Stats();
    result_.sourceCacheBudget = cacheAtStart_.requestedBudget;
  }
  if (device_) result_.adapterDescription = device_->adapterDescription;
  SampleVideoMemory();
  if (!planned) return Fail(error);

  const RunClock::time_point preRead = RunClock::now();
  const std::u16string overlayPath =
      request_.imageOverlayMedia ? request_.imageOverlayMedia->path : std::u16string();
  result_.sourcesPreRead = PreReadSourceFiles(
      cache_, CollectExportSourceFiles(request_, *sequence_, plan_.rangeStart, plan_.rangeEnd,
                                       overlayPath));
  result_.preReadSeconds = std::chrono::duration<double>(RunClock::now() - preRead).count();

  analyses_ = std::make_unique<media::AudioAnalysisStore>(kRunAnalysisBudget);
  if (plan_.exportVideo) {
    VisualizationAnalysisJob job;
    job.cancel = &queue_.CancelFlag();
    job.setStage = [this](const std::u16string& stage) {
      queue_.UpdateStatus([&](ExportQueueStatus& status) { status.stage = stage; });
    };
    job.featureCacheFolder = request_.featureCacheFolder;
    std::u16string analysisError;
    if (!AnalyzeVisualizationAudio(job, request_.project, *sequence_, *analyses_,
                                   &analysisError)) {
      if (queue_.CancelRequested()) return Canceled();
      return Fail(crl::platform::NarrowText(analysisError));
    }
    engine::ProgramFrameQueue::Setup setup;
    setup.renderer = &engine::ProgramPlanRenderer::Make;
    frames_ = std::make_unique<engine::ProgramFrameQueue>(std::move(setup));
    frames_->SetGraphicsDevice(device_, cache_, 1);
    frames_->SetAssetContext(analyses_.get());
    if (!runComposesEveryFrame.load()) {
      passThrough_ = std::make_unique<ExportPassThroughReader>(cache_);
    }
  }
  return true;
}

bool ExportJobRun::PrepareAudio() {
  const RenderSettings& s = request_.settings;
  if (s.exportAudio && s.audioCodec != 0) {
    mix_ = engine::BuildSequenceMix(request_.project, *sequence_, false);
    sampleRate_ = NearestAudioSampleRate(s.audioCodec, static_cast<std::int32_t>(s.audioSampleRate),
                                         mix_.sampleRate);
    channels_ = ChooseAudioChannelCount(s.audioCodec, s.container,
                                        static_cast<std::int32_t>(s.audioChannelCount),
                                        mix_.channels);
  }
  hasAudio_ = s.exportAudio && s.audioCodec != 0 && !mix_.sources.empty();
  twoPass_ = plan_.exportVideo && !s.exportAsSequence && s.rateControl == 1;
  loudness_ = hasAudio_ && s.loudness.enabled;
  passes_ = 1 + (twoPass_ ? 1 : 0) + (loudness_ ? 1 : 0);
  if (!plan_.exportVideo && !hasAudio_) return Fail("The selected sequence has no audio to export.");
  if (hasAudio_) {
    mix_.sampleRate = sampleRate_;
    mix_.channels = channels_;
    if (!mixer_.Prepare(std::move(mix_), cache_, plan_.rangeStart, plan_.rangeEnd)) {
      return Fail(mixer_.LastError());
    }
  }
  if (loudness_ && !LoudnessChannelsSupported(channels_)) {
    return Fail("Loudness Normalization supports mono, stereo, or 5.1 audio.");
  }
  // Counted from the sample boundaries, as the mixer delivers them.
  totalAudioFrames_ = hasAudio_ ? ExportJobAudioFrames(plan_, sampleRate_) : 0;
  return true;
}

bool ExportJobRun::RunLoudness() {
  if (!loudness_) return true;
  const std::filesystem::path output(request_.outputPath);
  loudnessPath_ = crl::platform::TemporarySiblingPath(output);
  loudnessPath_ += ".loudness.f32";
  std::error_code ignored;
  std::filesystem::remove(loudnessPath_, ignored);
  queue_.UpdateStatus([&](ExportQueueStatus& status) {
    status.stage = u"Analyzing Loudness";
    status.phaseIndex = 1;
    status.phaseCount = passes_;
  });
  const auto pull = [this](float* buffer, std::int64_t frames) -> std::int64_t {
    if (!mixer_.LastError().empty()) return 0;
    return static_cast<std::int64_t>(mixer_.Read(buffer, static_cast<std::uint64_t>(frames)));
  };
  const auto progress = [this](std::int64_t done, std::int64_t total) {
    queue_.SetProgress(total <= 0 ? 0.0
                                  : static_cast<double>(done) / static_cast<double>(total) /
                                        passes_);
  };
  const auto cancel = [this] { return queue_.CancelRequested(); };
  loudnessReport_ = LoudnessReport{};
  std::string error;
  if (!NormalizeLoudness(request_.settings.loudness, sampleRate_, channels_, totalAudioFrames_,
                         pull, loudnessPath_, &loudnessReport_, &error, progress, cancel)) {
    if (queue_.CancelRequested()) return Canceled();
    return Fail(error);
  }
  loudnessFile_ = std::fopen(loudnessPath_.c_str(), "rb");
  if (loudnessFile_ == nullptr) {
    return Fail("The normalized audio temporary file could not be opened.");
  }
  loudnessRan_ = true;
  return true;
}

void ExportJobRun::Output() {
  const std::filesystem::path output(request_.outputPath);
  if (request_.settings.exportAsSequence) {
    std::string notice;
    const bool done = ExportImageSequence(
        output, plan_.frameCount,
        [this](const std::filesystem::path& pattern, std::int32_t startNumber) {
          return EncodeRange(pattern, startNumber);
        },
        &result_.errorText, [this] { return queue_.CancelRequested(); }, &notice);
    if (!done && queue_.CancelRequested()) Canceled();
    if (!notice.empty()) {
      if (!result_.warningsText.empty()) result_.warningsText += " ";
      result_.warningsText += notice;
    }
    result_.success = done;
  } else {
    const std::int32_t status = PublishExportOutput(
        output, std::filesystem::path(queue_.StagingJournalFolder()),
        [this](const std::filesystem::path& temporary) { return EncodeRange(temporary, 0); },
        &result_.errorText);
    result_.success = status == 0;
  }
  if (result_.success) {
    WriteExportSideFiles(request_, plan_.rangeStart, plan_.rangeEnd, plan_.frameRate,
                         loudnessRan_ ? &loudnessReport_ : nullptr, result_);
  }
  if (result_.success && plan_.exportVideo && !request_.settings.exportAsSequence) {
    if (const std::optional<int> profile = ReadDeliveredVideoProfile(output)) {
      result_.deliveredProfile = DeliveredProfileName(request_.settings.videoCodec, *profile);
    }
  }
}

void ExportJobRun::Finish() {
  if (frames_) {
    for (engine::ProgramFontNotice& notice : frames_->TakeFontNotices()) {
      result_.missingFonts.push_back(
          {std::move(notice.substitute), std::move(notice.missing), notice.flag ? 1u : 0u});
    }
  }
  result_.elapsedSeconds = Elapsed();
  SampleJobResources(result_.framesWritten, result_.elapsedSeconds);
  if (cache_ != nullptr) {
    const media::SourceByteCacheStats now = cache_->Stats();
    result_.sourceCacheBytes = now.bytesUsed;
    result_.sourceCacheHits = now.hits - cacheAtStart_.hits;
    result_.sourceCacheMisses = now.misses - cacheAtStart_.misses;
  }
  if (!result_.success && result_.errorText.empty()) {
    result_.errorText = "The completed export could not be installed.";
  }
}

bool ExportJobRun::EncodeRange(const std::filesystem::path& path, std::int32_t startNumber) {
  if (!twoPass_) return EncodePass(path, startNumber, 0, {}, hasAudio_, nullptr);
  std::filesystem::path firstPass = path;
  firstPass += ".pass1";
  std::error_code ignored;
  std::filesystem::remove(firstPass, ignored);
  std::string statistics;
  const bool first = EncodePass(firstPass, startNumber, 1, {}, false, &statistics);
  std::filesystem::remove(firstPass, ignored);
  return first && EncodePass(path, startNumber, 2, statistics, hasAudio_, nullptr);
}

bool ExportJobRun::FillConfig(media::ExportEncoderConfig& c, const std::filesystem::path& path,
                              std::int32_t startNumber, std::uint32_t pass,
                              const std::string& statisticsIn, bool withAudio) {
  const RenderSettings& s = request_.settings;
  c.outputPath = path.u16string();
  c.width = plan_.encodedWidth;
  c.height = plan_.encodedHeight;
  c.frameRateNumerator = plan_.frameRate.num;
  c.frameRateDenominator = plan_.frameRate.den;
  c.videoCodec = s.videoCodec;
  c.audioCodec = s.audioCodec;
  c.container = s.container;
  c.encoderSpeed = s.encoderSpeed;
  c.bitRate = s.videoBitRate;
  c.rateControl = static_cast<std::uint32_t>(s.rateControl);
  c.pass = pass;
  c.firstPassStatistics = pass == 2 ? statisticsIn : std::string();
  c.profile = static_cast<std::uint32_t>(s.profile);
  c.level = static_cast<std::uint32_t>(s.level);
  c.bitDepth = s.bitDepth;
  c.chroma = static_cast<std::uint32_t>(s.chroma);
  c.maximumBitRate = s.maximumBitRate;
  c.keyFrameDistance = ExportKeyFrameDistance(s, plan_.frameRate);
  c.forcedKeyFrames.clear();
  if (s.keyframesAtCuts) {
    for (const std::int64_t frame :
         CutKeyFrames(*sequence_, plan_.rangeStart, plan_.rangeEnd, plan_.frameRate)) {
      c.forcedKeyFrames.push_back(frame);
    }
  }
  c.numberedSequence = s.exportAsSequence;
  c.startNumber = startNumber;
  c.audioEnabled = withAudio;
  if (withAudio) {
    c.audioSampleRate = static_cast<std::uint32_t>(mixer_.SampleRate());
    c.audioChannels = static_cast<std::uint32_t>(mixer_.ChannelCount());
  } else {
    c.audioSampleRate = static_cast<std::uint32_t>((*sequence_)->settings.sampleRate);
    c.audioChannels = 2;
  }
  c.audioBitRate = static_cast<std::uint64_t>(std::max<std::int64_t>(s.audioBitRate, 0));
  c.allowHardwareEncoder = request_.allowHardwareEncoder;
  c.requireHardwareEncoder = request_.requireHardwareEncoder;
  c.outputColor = s.outputColor;
  c.gifLoopCount = s.gifLoop;
  c.gifPaletteSize = s.gifColors;
  c.gifDither = s.gifDither;
  if (pass == 1) return true;
  if (s.metadataMode == 1 || s.metadataMode == 3) {
    c.title = s.metadata.title;
    c.artist = s.metadata.creator;
    c.comment = s.metadata.description;
    c.copyright = s.metadata.rights;
    c.date = s.metadata.date;
    c.keywords = s.metadata.keywords;
    c.xmpPacket = BuildXmpPacket(s.metadata);
  }
  if (s.captionMode == 2) {
    if (!request_.captionTrack) return Fail("The embedded caption track is unavailable.");
    c.captionMode = s.container == kExportContainerMp4 || s.container == kExportContainerMov ? 1
                    : s.container == kExportContainerMatroska                                ? 2
                                                                                             : 0;
    c.captionCues.clear();
    for (CaptionCue& cue : CollectSidecarCues(*request_.captionTrack, plan_.rangeStart,
                                              plan_.rangeEnd, plan_.frameRate)) {
      c.captionCues.push_back({cue.start, cue.end, std::move(cue.text)});
    }
    if (c.captionMode == 0 || c.captionCues.empty()) {
      return Fail("No caption cues can be embedded in the selected output range and format.");
    }
  }
  return true;
}

bool ExportJobRun::EncodePass(const std::filesystem::path& path, std::int32_t startNumber,
                              std::uint32_t pass, const std::string& statisticsIn, bool withAudio,
                              std::string* statisticsOut) {
  media::ExportEncoderConfig config;
  if (!FillConfig(config, path, startNumber, pass, statisticsIn, withAudio)) return false;
  const std::int32_t phasePass = static_cast<std::int32_t>(std::max<std::uint32_t>(pass, 1));
  queue_.UpdateStatus([&](ExportQueueStatus& status) {
    status.phaseIndex = (loudnessRan_ ? 1 : 0) + phasePass;
    status.phaseCount = passes_;
  });
  if (withAudio) {
    samplesWritten_ = 0;
    if (loudnessFile_ != nullptr) {
      std::clearerr(loudnessFile_);
      std::fseek(loudnessFile_, 0, SEEK_SET);
    }
  }
  std::unique_ptr<media::ExportEncoder> encoder = media::ExportEncoder::Create();
  if (!encoder->Open(config, device_)) return Fail(encoder->LastError());
  inputBitDepth_ = encoder->InputBitDepth();
  result_.encoderName = encoder->EncoderName();
  result_.outputColor = encoder->OutputColor();
  result_.hardwareAdapter = plan_.exportVideo && device_ && device_->hardware;
  result_.hardwareEncoder = plan_.exportVideo && encoder->UsesHardwareEncoder();
  result_.hardwareDecoded = false;
  SampleVideoMemory();
  const media::SourceByteCacheStats cacheNow = cache_ ? cache_->Stats() : media::SourceByteCacheStats{};
  queue_.UpdateStatus([&](ExportQueueStatus& status) {
    status.stage = result_.encoderName;
    status.hardwareDecoded = result_.hardwareDecoded;
    status.hardwareAdapter = result_.hardwareAdapter;
    status.hardwareEncoder = result_.hardwareEncoder;
    status.sourceCacheBudget = result_.sourceCacheBudget;
    status.sourceCacheBytes = cacheNow.bytesUsed;
    status.sourcesPreRead = result_.sourcesPreRead;
    status.preReadSeconds = result_.preReadSeconds;
  });

  ExportTelemetry& telemetry = queue_.Telemetry();
  const auto [governor, kind] = queue_.WorkGovernor();
  PendingExportFrame pending = plan_.exportVideo ? RequestExportFrame(0) : PendingExportFrame{};
  for (std::int64_t l = 0; l < plan_.frameCount; ++l) {
    telemetry.BeginFrame();
    ExportTelemetry::StageScope yield(telemetry, 0);
    if (queue_.CancelRequested()) return Canceled();
    if (!media::WaitForTurn(governor, kind, &queue_.CancelFlag())) return Canceled();
    yield.Close();
    bool lookAhead = false;
    if (plan_.exportVideo) {
      ExportFrameInHand frame;
      if (!AwaitExportFrame(pending, l, *encoder, &frame)) return false;
      // The next frame renders or decodes while this one encodes. Posting supersedes only what
      // is still pending, and this frame is already in hand.
      pending = l + 1 < plan_.frameCount ? RequestExportFrame(l + 1) : PendingExportFrame{};
      lookAhead = pending.Posted();
      if (lookAhead) telemetry.CountLookAheadHit();
      ExportTelemetry::StageScope encode(telemetry, 2);
      if (frame.decoded) {
        if (!encoder->SubmitDecodedPicture(*media::DecoderPlanes(*frame.decoded),
                                           DecodedFrameColor(*frame.decoded), l)) {
          return Fail(encoder->LastError());
        }
      } else {
        std::shared_ptr<crl::gpu::soft::Resource> texture;
        const media::VideoFrame& picture = *frame.rendered->picture;
        if (picture.onGpu && picture.texture) {
          texture = std::static_pointer_cast<crl::gpu::soft::Resource>(picture.texture);
        } else if (picture.pixels) {
          // A picture read back to memory goes up again for the encoder's read-back path.
          const auto uploaded = device_->UploadBgraTexture(picture.pixels->data(), picture.width,
                                                           picture.height);
          if (uploaded) texture = uploaded->texture;
        }
        if (!texture) return Fail("The export compositor returned no frame.");
        if (!encoder->SubmitFrame(texture, l)) return Fail(encoder->LastError());
      }
      const media::EncoderFrameTimings& t = encoder->LastFrameTimings();
      telemetry.AddEncoderTimings(
          static_cast<std::uint64_t>(t.conversionMicroseconds),
          static_cast<std::uint64_t>(t.encodeMicroseconds),
          {static_cast<std::uint64_t>(t.waitMicroseconds),
           static_cast<std::uint64_t>(t.copyMicroseconds),
           static_cast<std::uint64_t>(t.processMicroseconds)},
          t.reusedSurface, t.convertedOnGpu);
      encode.Close();
      telemetry.CountEncoded();
      if (l <= 3 || l + 1 == plan_.frameCount || (l + 1) % 8 == 0) {
        SampleJobResources(l + 1 + (pass == 2 ? plan_.frameCount : 0), Elapsed());
      }
      if (queue_.PreviewFramesEnabled() && pass != 1) {
        StorePreview(frame, l, l + 1 == plan_.frameCount);
      }
    }
    if (withAudio) {
      ExportTelemetry::StageScope stage(telemetry, 3);
      if (!WriteAudioUntil(ExportAudioFramesThrough(plan_, l, sampleRate_), *encoder, 0)) {
        return false;
      }
    }
    if (pass != 1) result_.framesWritten = l + 1;
    TrackProgress(pass, l);
    if (frames_) {
      const engine::ProgramFrameQueueStats s = frames_->Statistics();
      ExportTelemetry::FrameQueueStatistics statistics;
      statistics.values = {s.completedRequests, s.supersededRequests, s.framesDecoded,
                           s.decoderOpens,      s.openUsTotal,        s.seekDecodeUsTotal,
                           s.convertUsTotal,    s.compositeUsTotal};
      statistics.count = 8;
      telemetry.AddFrameQueueStatistics(statistics);
    }
    telemetry.EndFrame(l, lookAhead ? 1 : 0);
  }
  if (withAudio && !WriteAudioUntil(totalAudioFrames_, *encoder, 4096)) return false;
  if (!encoder->Finish()) return Fail(encoder->LastError());
  if (pass == 1 && statisticsOut != nullptr) *statisticsOut = encoder->FirstPassStatistics();
  SampleVideoMemory();
  encoder->Close();
  if (pass != 1 && !request_.settings.exportAsSequence) {
    std::error_code ec;
    const bool regular = std::filesystem::is_regular_file(path, ec);
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (!regular || (!ec && size == 0)) return Fail("The encoder produced an empty export.");
  }
  if (queue_.CancelRequested()) return Canceled();
  return true;
}

bool ExportJobRun::AwaitFrame(std::uint64_t request, std::int64_t index,
                              std::optional<engine::ProgramFrameResult>* frame) {
  ExportTelemetry& telemetry = queue_.Telemetry();
  ExportTelemetry::StageScope await(telemetry, 1);
  *frame = frames_->WaitForResult(request, &queue_.CancelFlag());
  await.Close();
  if (!*frame) return Canceled();
  const engine::ProgramFrameResult& r = **frame;
  if (!r.slates.empty()) {
    result_.sourceFailure = RunSourceFailure(r.slates.back(), (*sequence_)->settings.frameRate);
    return Fail(ExportSourceFrameError(*result_.sourceFailure));
  }
  if (!r.message.empty()) return Fail(r.message);
  if (!r.picture) return Fail("The export compositor returned no frame.");
  telemetry.CountReceived();
  NoteHardwareDecoded(index, r.hardwareDecoded);
  return true;
}

void ExportJobRun::NoteHardwareDecoded(std::int64_t index, bool hardware) {
  const bool decoded = index == 0 ? hardware : result_.hardwareDecoded && hardware;
  if (decoded != result_.hardwareDecoded || index == 0) {
    result_.hardwareDecoded = decoded;
    queue_.UpdateStatus([&](ExportQueueStatus& status) { status.hardwareDecoded = decoded; });
  }
}

bool ExportJobRun::AwaitExportFrame(PendingExportFrame& pending, std::int64_t index,
                                    const media::ExportEncoder& encoder,
                                    ExportFrameInHand* frame) {
  if (pending.passThroughPlan) {
    ExportTelemetry& telemetry = queue_.Telemetry();
    ExportTelemetry::StageScope await(telemetry, 1);
    std::optional<ExportPassThroughReader::Answer> answer =
        passThrough_->Wait(queue_.CancelFlag());
    await.Close();
    if (!answer) return Canceled();
    const AVFrame* planes = answer->frame ? media::DecoderPlanes(*answer->frame) : nullptr;
    if (planes != nullptr &&
        encoder.AcceptsDecodedPicture(*planes, DecodedFrameColor(*answer->frame))) {
      frame->decoded = std::move(answer->frame);
      telemetry.CountReceived();
      NoteHardwareDecoded(index, false);
      return true;
    }
    // Rendered after all, and so is the rest of this media: the compositor reports what is
    // wrong with the source, if anything, or converts what the encoder does not take as decoded.
    // The frame keeps its one request in the statistics.
    composedMedia_.insert(pending.passThroughPlan->layers.front().media.id);
    pending.serial = frames_->RequestPlan(std::move(*pending.passThroughPlan), true);
    pending.passThroughPlan.reset();
  }
  return AwaitFrame(pending.serial, index, &frame->rendered);
}

bool ExportJobRun::WriteAudioUntil(std::int64_t target, media::ExportEncoder& encoder,
                                   std::int64_t chunk) {
  while (samplesWritten_ < target) {
    std::int64_t frames = target - samplesWritten_;
    if (chunk > 0) frames = std::min(frames, chunk);
    audio_.resize(static_cast<std::size_t>(frames * channels_));
    const std::uint64_t read = ReadExportAudio(audio_.data(), static_cast<std::uint64_t>(frames));
    if (read < static_cast<std::uint64_t>(frames) ||
        (!loudnessRan_ && !mixer_.LastError().empty())) {
      return Fail(mixer_.LastError().empty() ? std::string(kRunMixerEnded) : mixer_.LastError());
    }
    if (!encoder.SubmitAudio(audio_.data(), read)) return Fail(encoder.LastError());
    samplesWritten_ += frames;
    if (chunk <= 0) break;
  }
  return true;
}

void ExportJobRun::TrackProgress(std::uint32_t pass, std::int64_t l) {
  const std::int64_t passIndex = std::max<std::uint32_t>(pass, 1);
  const std::int64_t units =
      plan_.frameCount * ((passIndex - 1) + (loudnessRan_ ? 1 : 0)) + l + 1;
  const std::int64_t total = plan_.frameCount * passes_;
  const double elapsed = Elapsed();
  queue_.SetProgress(static_cast<double>(units) / static_cast<double>(total));
  queue_.SetElapsedSeconds(elapsed);
  queue_.SetRemainingSeconds(
      remaining_.Update(static_cast<std::int32_t>(passIndex), units, total, elapsed));
}

void ExportJobRun::StorePreview(const ExportFrameInHand& frame, std::int64_t index, bool last) {
  const RunClock::time_point now = RunClock::now();
  if (index != 0 && !last && now < nextPreview_) return;
  ExportPreviewFrame preview;
  preview.picture = frame.decoded ? DecodedFrameAsBgra(*frame.decoded) : frame.rendered->picture;
  preview.frameIndex = index;
  preview.frameCount = plan_.frameCount;
  preview.sequenceTime = index * plan_.frameDuration + plan_.rangeStart;
  preview.present = true;
  queue_.StorePreviewFrame(std::move(preview));
  nextPreview_ = now + std::chrono::milliseconds(200);
}

engine::ProgramFramePlan ExportJobRun::BuildExportFramePlan(std::int64_t index) const {
  const RenderSettings& s = request_.settings;
  const std::int64_t time = plan_.rangeStart + index * plan_.frameDuration;
  engine::PlanBuildOptions options;
  options.includeCaptions =
      !request_.reducedPlan && (s.burnInCaptions || (s.captionMode == 1 && s.captionsFromSequence));
  options.audioAnalysis = analyses_.get();
  engine::ProgramFramePlan plan =
      engine::BuildProgramFramePlan(request_.project, *sequence_, time, options);
  plan.outputWidth = plan_.encodedWidth;
  plan.outputHeight = plan_.encodedHeight;
  plan.outputRotationDegrees = plan_.rotation;
  plan.outputTransferCode = s.outputColor.transfer;
  plan.outputPrimariesCode = s.outputColor.primaries;
  plan.bitsPerComponent = inputBitDepth_;
  plan.compositorSwitch = s.renderMode == 1 ? 1 : 0;
  plan.frameBlending = s.useMaximumRenderQuality ? 1 : 0;
  // A plan without layers still composes: the request always asks for a picture, black where
  // nothing is drawn.
  ApplyExportToneMapping(plan, s);
  ApplyExportLook(plan, s, request_.loadedLut);
  ApplyExportSdrConform(plan, s);
  AddImageOverlayLayer(plan, s,
                       request_.imageOverlayMedia ? &*request_.imageOverlayMedia : nullptr);
  AddNameOverlayLayer(plan, s, request_.jobLabel, request_.outputPath);
  AddTimecodeOverlayLayer(plan, s, time, plan_.rangeStart, (*sequence_)->settings.frameRate,
                          plan_.frameRate);
  if (!options.includeCaptions && !request_.reducedPlan && request_.captionTrack) {
    AddBurnedInCaptionLayer(plan, s.captionMode, *request_.captionTrack, time);
  }
  return plan;
}

PendingExportFrame ExportJobRun::RequestExportFrame(std::int64_t index) {
  engine::ProgramFramePlan plan = BuildExportFramePlan(index);
  PendingExportFrame pending;
  if (passThrough_ && ExportPlanPassesThrough(plan) &&
      !composedMedia_.contains(plan.layers.front().media.id)) {
    passThrough_->Request(index, plan.layers.front());
    pending.passThroughPlan = std::move(plan);
    queue_.Telemetry().CountRequest();
    return pending;
  }
  pending.serial = frames_->RequestPlan(std::move(plan), true);
  if (pending.serial != 0) queue_.Telemetry().CountRequest();
  return pending;
}

std::uint64_t ExportJobRun::ReadExportAudio(float* buffer, std::uint64_t frames) {
  if (loudnessFile_ == nullptr) return mixer_.Read(buffer, frames);
  const std::size_t frameBytes = static_cast<std::size_t>(channels_) * sizeof(float);
  const std::size_t bytes =
      std::fread(buffer, 1, static_cast<std::size_t>(frames) * frameBytes, loudnessFile_);
  return bytes / frameBytes;
}

void ExportJobRun::SampleVideoMemory() {
  if (!plan_.exportVideo || !device_) return;
  const crl::ui::VideoMemoryInfo info = device_->QueryVideoMemory();
  if (!info.valid) return;
  if (!result_.videoMemorySampled) {
    result_.videoMemorySampled = true;
    result_.firstVideoMemoryUsage = result_.peakVideoMemoryUsage = info.currentUsage;
    result_.lowestVideoMemoryBudget = info.budget;
  } else {
    result_.peakVideoMemoryUsage = std::max(result_.peakVideoMemoryUsage, info.currentUsage);
    if (info.budget != 0 &&
        (result_.lowestVideoMemoryBudget == 0 || result_.lowestVideoMemoryBudget > info.budget)) {
      result_.lowestVideoMemoryBudget = info.budget;
    }
  }
  result_.videoMemoryGrowth = result_.peakVideoMemoryUsage > result_.firstVideoMemoryUsage
                                  ? result_.peakVideoMemoryUsage - result_.firstVideoMemoryUsage
                                  : 0;
}

void ExportJobRun::SampleJobResources(std::int64_t framesDone, double elapsed) {
  SampleVideoMemory();
  const std::optional<double> cpu = RunCpuSeconds();
  if (cpu && startCpu_ && *cpu >= *startCpu_) {
    result_.cpuMeasured = true;
    result_.cpuSeconds = *cpu - *startCpu_;
  }
  result_.framesPerSecond =
      framesDone > 0 && elapsed > 0 ? static_cast<double>(framesDone) / elapsed : 0.0;
  result_.busyCores = elapsed > 0 && result_.cpuMeasured ? result_.cpuSeconds / elapsed : 0.0;
  queue_.UpdateStatus([&](ExportQueueStatus& status) {
    status.framesPerSecond = result_.framesPerSecond;
    status.cpuMeasured = result_.cpuMeasured;
    status.cpuSeconds = result_.cpuSeconds;
    status.busyCores = result_.busyCores;
    status.videoMemorySampled = result_.videoMemorySampled;
    status.lowestVideoMemoryBudget = result_.lowestVideoMemoryBudget;
    status.firstVideoMemoryUsage = result_.firstVideoMemoryUsage;
    status.peakVideoMemoryUsage = result_.peakVideoMemoryUsage;
    status.videoMemoryGrowth = result_.videoMemoryGrowth;
  });
}

}  // namespace

void SetExportComposeEveryFrame(bool compose) { runComposesEveryFrame = compose; }

ExportJobCompleted RunExportJob(ExportRequest request, ExportQueue& queue) {
  ExportJobCompleted result;
  {
    ExportJobRun run(request, queue, result);
    run.Run();
  }
  return result;
}

}  // namespace rhv::exporting
