#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "export/encoders/export_capabilities.h"
#include "export/encoders/video_encoder_choice.h"

namespace crl::ui {
class GraphicsDevice;
}

namespace rhv::media {

// The FFmpeg encoder that serves a video codec here: the first of the codec's export candidates
// (8-bit, for the adapter) that this FFmpeg build has; empty for codec 0 or none.
std::string FindVideoEncoderName(exporting::ExportVideoCodec codec,
                                 std::u16string_view adapterName);
// The export's encoder of an audio codec when this FFmpeg build has it; empty otherwise.
std::string FindAudioEncoderName(exporting::ExportAudioCodec codec);

// Whether the container's muxer can hold the codec's stream; false when there is no encoder, no
// muxer, or FFmpeg says no (its "cannot tell" counts as yes).
bool ContainerAcceptsVideo(exporting::ExportContainer container,
                           exporting::ExportVideoCodec codec, std::u16string_view adapterName);
bool ContainerAcceptsAudio(exporting::ExportContainer container,
                           exporting::ExportAudioCodec codec);

// Walks the candidates for a hardware encoder that works: Media Foundation stand-ins, software
// entries and encoders missing from this build are skipped; every other one is opened once at
// 320 x 176, 30 frames a second and 250 kbit/s, and the first that opens is the answer.
exporting::HardwareEncoderAnswer AnswerHardwareEncoder(
    const std::vector<ListedEncoderCandidate>& candidates);
// The same for the codec's export candidates (8-bit, for the adapter).
exporting::HardwareEncoderAnswer AnswerHardwareEncoder(exporting::ExportVideoCodec codec,
                                                       std::u16string_view adapterName);

// "probe/1|<adapter>|<driver>|avcodec/<version>|avformat/<version>", with "unknown-adapter" and
// "unknown-driver" for empty texts: a new driver or FFmpeg build makes a new key.
std::u16string EncoderProbeCacheKey(std::u16string_view adapterName,
                                    std::u16string_view driverVersion);

// The probe that asks this FFmpeg build and computer for real; each member keeps its own copy of
// the adapter name and may be called from any thread.
exporting::EncoderProbe RealEncoderProbe(std::u16string adapterName);

struct EncoderWarmupResult {
  bool ok = false;
  double elapsedMilliseconds = 0.0;
  std::string error;  // one sentence; empty on success
};

// Installs the real probe's capabilities for the device's adapter as the process's export
// capabilities, then primes a hardware encoder when the device is a hardware adapter. This
// platform's shared device never is one, so the warm-up reports "No hardware GPU is available."
// after the installation.
EncoderWarmupResult WarmUpHardwareEncoder(const std::shared_ptr<crl::ui::GraphicsDevice>& device,
                                          const std::filesystem::path& folder);

}  // namespace rhv::media
