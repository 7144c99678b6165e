#include "export/encoders/export_capabilities.h"

#include <array>
#include <chrono>
#include <utility>

namespace rhv::exporting {

std::string_view FormatAvailabilityName(FormatAvailability availability) {
  static constexpr std::array<std::string_view, 7> kNames = {"available",
                                                             "held",
                                                             "unprobed",
                                                             "no_video_encoder",
                                                             "no_audio_encoder",
                                                             "container_rejects_video",
                                                             "container_rejects_audio"};
  const auto index = static_cast<std::int32_t>(availability);
  if (index < 0 || index >= static_cast<std::int32_t>(kNames.size())) return "unprobed";
  return kNames[static_cast<std::size_t>(index)];
}

const FormatCapability* ExportCapabilities::FindEntry(std::string_view formatId) const {
  for (const FormatCapability& entry : entries) {
    if (entry.formatId == formatId) return &entry;
  }
  return nullptr;
}

std::vector<const FormatCapability*> ExportCapabilities::OfferedEntries() const {
  std::vector<const FormatCapability*> offered;
  for (const FormatCapability& entry : entries) {
    if (entry.availability == FormatAvailability::kAvailable) offered.push_back(&entry);
  }
  return offered;
}

const FormatCapability* ExportCapabilities::FindEntryForVideoCodec(ExportVideoCodec codec) const {
  if (codec == 0) return nullptr;
  for (const FormatCapability& entry : entries) {
    const ExportFormat* format = FindExportFormat(entry.formatId);
    if (format != nullptr && format->videoCodec == codec) return &entry;
  }
  return nullptr;
}

ExportCapabilityRegistry& ExportCapabilities::Instance() {
  static ExportCapabilityRegistry registry;
  return registry;
}

std::shared_ptr<const ExportCapabilities> ExportCapabilities::Snapshot() {
  return Instance().Snapshot();
}

void ExportCapabilities::Install(ExportCapabilities capabilities) {
  Instance().Install(std::move(capabilities));
}

std::shared_ptr<const ExportCapabilities> ExportCapabilityRegistry::Snapshot() const {
  std::lock_guard lock(mutex_);
  return current_;
}

void ExportCapabilityRegistry::Install(ExportCapabilities capabilities) {
  // Built outside the lock; the old snapshot is released outside it too, since its last reader
  // may be this call.
  auto next = std::make_shared<const ExportCapabilities>(std::move(capabilities));
  std::shared_ptr<const ExportCapabilities> previous;
  {
    std::lock_guard lock(mutex_);
    environmentKey_ = next->environmentKey;
    previous = std::exchange(current_, std::move(next));
  }
}

std::u16string ExportCapabilityRegistry::EnvironmentKey() const {
  std::lock_guard lock(mutex_);
  return environmentKey_;
}

ExportCapabilities BuildExportCapabilities(const EncoderProbe& probe) {
  ExportCapabilities result;
  if (!probe.videoEncoder || !probe.audioEncoder || !probe.containerAcceptsVideo ||
      !probe.containerAcceptsAudio || !probe.hardwareEncoder || !probe.environmentKey) {
    return result;
  }
  const auto started = std::chrono::steady_clock::now();
  result.environmentKey = probe.environmentKey();
  for (const ExportFormat& format : ExportFormats()) {
    FormatCapability entry;
    entry.formatId = format.id;
    const ExportVideoCodec v = format.videoCodec;
    const ExportAudioCodec a = format.audioCodec;
    if (v != 0) entry.videoEncoder = probe.videoEncoder(v);
    if (a != 0) entry.audioEncoder = probe.audioEncoder(a);
    if (v != 0 && !entry.videoEncoder.empty()) {
      HardwareEncoderAnswer hardware = probe.hardwareEncoder(v);
      entry.hardwareSupported = hardware.supported;
      entry.hardwareAvailable = hardware.available;
      entry.hardwareEncoder = std::move(hardware.encoder);
      entry.hardwareBackend = std::move(hardware.backend);
      if (!hardware.available) entry.hardwareReason = std::move(hardware.reason);
    }
    if (v != 0 && entry.videoEncoder.empty()) {
      entry.availability = FormatAvailability::kNoVideoEncoder;
      entry.message = format.name + u" is not in this build of FFmpeg. Choose another format.";
    } else if (a != 0 && entry.audioEncoder.empty()) {
      entry.availability = FormatAvailability::kNoAudioEncoder;
      entry.message =
          format.name + u" has no audio encoder in this build of FFmpeg. Choose another format.";
    } else if (v != 0 && !probe.containerAcceptsVideo(format.container, v)) {
      entry.availability = FormatAvailability::kContainerRejectsVideo;
      entry.message = format.name + u" cannot be written to this container. Choose another format.";
    } else if (a != 0 && !probe.containerAcceptsAudio(format.container, a)) {
      entry.availability = FormatAvailability::kContainerRejectsAudio;
      entry.message =
          format.name + u" cannot carry its audio in this container. Choose another format.";
    } else if (!format.gate.empty()) {
      entry.availability = FormatAvailability::kHeld;
      entry.message = format.gate;
    } else {
      entry.availability = FormatAvailability::kAvailable;
    }
    result.entries.push_back(std::move(entry));
  }
  result.probed = true;
  result.probeMilliseconds =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
  return result;
}

}  // namespace rhv::exporting
