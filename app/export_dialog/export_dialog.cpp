#include "app/export_dialog/export_dialog.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "export/formats/export_formats.h"
#include "platform/language/localized_format.h"
#include "platform/text/byte_size_text.h"
#include "platform/time/monotonic_clock.h"
#include "platform/time/saturating_ticks.h"
#include "platform/time/tick_math.h"
#include "platform/time/timecode.h"

namespace rhv::app {
namespace {

constexpr const char16_t* kRangeNames[] = {u"Sequence", u"Preview Range", u"In/Out", u"Custom"};

// Holds a guard flag for the length of one update of the dialog's own controls.
class GuardFlag {
 public:
  explicit GuardFlag(bool& flag) : flag_(flag) { flag_ = true; }
  ~GuardFlag() { flag_ = false; }
  GuardFlag(const GuardFlag&) = delete;
  GuardFlag& operator=(const GuardFlag&) = delete;

 private:
  bool& flag_;
};

}  // namespace

std::u16string_view PathExtension(std::u16string_view path) {
  const size_t slash = path.rfind(u'/');
  const std::u16string_view name = slash == std::u16string_view::npos ? path : path.substr(slash + 1);
  if (name == u"." || name == u"..") return {};
  const size_t dot = name.rfind(u'.');
  if (dot == std::u16string_view::npos || dot == 0) return {};
  return name.substr(dot);
}

ExportDialog::ExportDialog() : StackPanel(1) {
  SetAutomationId(u"ExportDialog");
  BuildControls();
}

void ExportDialog::BuildControls() {
  acceptButton = std::make_shared<crl::ui::Button>(u"Export");
  acceptButton->SetAutomationId(u"ExportAccept");
  acceptButton->SetAccent(true);

  rangeControl = std::make_shared<crl::ui::SegmentedControl>();
  rangeControl->SetAutomationId(u"ExportRange");
  rangeControl->SetItems({std::begin(kRangeNames), std::end(kRangeNames)});
  rangeControl->SetSelectedIndex(rangeMode);
  rangeControl->onSelectionChanged = [this](int32_t index) {
    if (!syncingSegments) SetRangeMode(index, true);
  };

  rotateControl = std::make_shared<crl::ui::SegmentedControl>();
  rotateControl->SetAutomationId(u"ExportRotate");
  rotateControl->SetItems({u"0", u"90", u"180", u"270"});
  rotateControl->SetSelectedIndex(0);
  rotateControl->onSelectionChanged = [this](int32_t index) {
    if (!syncingSegments) SetRotation(index * 90);
  };

  previewSlider = std::make_shared<crl::ui::Slider>();
  previewSlider->SetAutomationId(u"ExportPreviewPosition");
  previewSlider->onValueChanged = [this](float value) {
    if (syncingPreviewControls) return;
    SetPreviewTime(std::llround(static_cast<double>(value) * static_cast<double>(LastFrameStart())));
  };
  previewTimeField = std::make_shared<crl::ui::TimecodeField>();
  previewTimeField->SetAutomationId(u"ExportPreviewTime");
  previewTimeField->onValueChanged = [this](int64_t ticks) {
    if (!syncingPreviewControls) SetPreviewTime(ticks);
  };

  destinationField = std::make_shared<crl::ui::PathField>(crl::ui::PathFieldKind::kOutputFile);
  destinationField->SetAutomationId(u"ExportDestination");
  destinationField->SetAccessibleName(u"Export Destination");
  destinationField->onPathChanged = [this](const std::u16string& text) { OnDestinationEdited(text); };

  videoCheck = std::make_shared<crl::ui::CheckBox>(u"Video");
  videoCheck->SetAutomationId(u"ExportVideo");
  videoCheck->SetChecked(true);

  auto formats = std::make_shared<crl::ui::StackPanel>(0);
  formats->SetAutomationId(u"ExportFormats");
  for (const exporting::ExportFormat& format : exporting::ExportFormats()) {
    if (format.videoCodec == 0 || !format.gate.empty() || format.id == "gif") continue;
    auto button = std::make_shared<crl::ui::Button>(format.name);
    button->SetAutomationId(format.elementId);
    button->SetTooltip(format.description);
    button->onClick = [this, codec = format.videoCodec] { ApplyFormat(codec); };
    formats->AddChild(button);
    formatButtons.push_back(std::move(button));
  }

  outputPreview = std::make_shared<ExportOutputPreview>();
  summaryCard = std::make_shared<ExportSummaryCard>();
  resolutionControl = std::make_shared<ResolutionControl>();

  for (const auto& child : std::initializer_list<std::shared_ptr<crl::ui::Element>>{
           outputPreview, previewSlider, previewTimeField, rangeControl, formats, videoCheck,
           resolutionControl, rotateControl, destinationField, summaryCard, acceptButton}) {
    AddChild(child);
  }
  RefreshDependentControls();
  RefreshSummary();
}

int64_t ExportDialog::FrameLength() const { return crl::FrameDuration(frameRate); }

int64_t ExportDialog::LastFrameStart() const {
  if (duration <= 0 || !crl::IsUsableRate(frameRate)) return 0;
  return crl::FrameStartTicks(crl::FrameIndexAt(duration - 1, frameRate), frameRate);
}

void ExportDialog::SetPreviewTime(int64_t ticks) {
  const int64_t last = LastFrameStart();
  const int64_t frameStart =
      crl::IsUsableRate(frameRate) ? crl::FrameStartTicks(crl::FrameIndexAt(ticks, frameRate), frameRate) : ticks;
  const int64_t time = std::clamp<int64_t>(frameStart, 0, last);
  const bool changed = time != previewTime;
  if (changed) lastSeekMilliseconds = crl::platform::MonotonicMilliseconds();
  previewTime = time;
  if (previewSlider && previewTimeField) {
    GuardFlag guard(syncingPreviewControls);
    const int64_t length = FrameLength();
    previewSlider->SetStep(length > 0 && last > 0 ? static_cast<float>(static_cast<double>(length) / last) : 0.0f);
    previewSlider->SetValue(last > 0 ? static_cast<float>(static_cast<double>(time) / last) : 0.0f, false);
    previewTimeField->SetFrameRate(frameRate);
    previewTimeField->SetRange(0, last);
    previewTimeField->SetValue(time, false);
  }
  if (changed && onPreviewTimeChanged) {
    auto callback = onPreviewTimeChanged;
    callback();
  }
}

void ExportDialog::SetInFromPreview() {
  const int64_t length = FrameLength() > 0 ? FrameLength() : 1;
  customIn = previewTime;
  if (customIn >= customOut) {
    customOut = std::min(crl::ticks::SaturatingAdd(customIn, length), duration);
    if (customIn >= customOut) {
      customOut = duration;
      if (customIn >= duration) {
        customIn = 0;
        customOut = duration;
      }
    }
  }
  SetRangeMode(kRangeCustom, true);
}

void ExportDialog::SetOutFromPreview() {
  const int64_t length = FrameLength() > 0 ? FrameLength() : 1;
  int64_t out = crl::ticks::SaturatingAdd(previewTime, length);
  if (duration > 0) out = std::min(out, duration);
  customOut = out;
  if (customIn >= customOut) {
    customIn = 0;
    if (customOut <= 0) customOut = duration;
  }
  SetRangeMode(kRangeCustom, true);
}

void ExportDialog::SetRangeMode(int32_t mode, bool refresh) {
  if (mode == kRangePreview && !previewRangeAvailable) mode = kRangeSequence;
  if (mode == kRangeInOut && !(inMark != kUnsetMark && inMark < outMark)) mode = kRangeSequence;
  if (mode == kRangeCustom && customIn >= customOut) {
    customIn = 0;
    customOut = duration;
  }
  if (mode < kRangeSequence || mode > kRangeCustom) mode = kRangeSequence;
  rangeMode = mode;
  {
    GuardFlag guard(syncingSegments);
    rangeControl->SetSelectedIndex(mode);
  }
  if (refresh) RefreshSummary();
}

void ExportDialog::SetRotation(int32_t degrees) {
  int32_t turned = degrees % 360;
  if (turned < 0) turned += 360;
  if (turned != 90 && turned != 180 && turned != 270) turned = 0;
  rotation = turned;
  {
    GuardFlag guard(syncingSegments);
    rotateControl->SetSelectedIndex(turned / 90);
  }
  RefreshSummary();
}

void ExportDialog::SetQueueMode(bool queue) {
  if (queue == queueMode) return;
  queueMode = queue;
  acceptButton->SetText(queue ? u"Add to Queue" : u"Export");
}

void ExportDialog::ShowPreviewFrame(ExportPreviewFrame frame) {
  if (previewEnabled) outputPreview->SetFrame(std::move(frame));
}

void ExportDialog::ShowPreviewStatus(int32_t code, std::u16string text) {
  if (previewEnabled) outputPreview->SetStatus(code, std::move(text));
}

void ExportDialog::SetSizeEstimate(ExportSizeEstimate estimate) {
  sizeEstimate = std::move(estimate);
  RefreshSummary();
}

bool ExportDialog::SetDestination(std::u16string path, bool flag) {
  if (path.find(u'\0') != std::u16string::npos) return false;
  destinationPath = std::move(path);
  destinationFlag = flag;
  ShowPathInField();
  RefreshDependentControls();
  RefreshSummary();
  return true;
}

void ExportDialog::ShowPathInField() {
  {
    GuardFlag guard(destinationGuard);
    destinationField->SetPath(destinationPath);
  }
  destinationField->SetTooltip(destinationPath);
  destinationField->SetAccessibleName(destinationPath.empty() ? u"Export Destination"
                                                              : u"Export Destination, " + destinationPath);
}

void ExportDialog::OnDestinationEdited(const std::u16string& text) {
  destinationPath = text;
  if (!destinationGuard) destinationFlag = false;
  RefreshDependentControls();
  RefreshSummary();
}

void ExportDialog::ApplyFormat(int32_t videoCodec) {
  const exporting::ExportFormat* format = exporting::FindExportFormatByVideoCodec(videoCodec);
  if (!format) return;
  {
    GuardFlag guard(checkBoxGuard);
    videoCheck->SetChecked(true);
  }
  formatKey = format->id;
  formatId = format->videoCodec;
  if (!destinationPath.empty()) {
    const std::u16string_view extension = PathExtension(destinationPath);
    if (extension != format->extension) {
      destinationPath.resize(destinationPath.size() - extension.size());
      destinationPath += format->extension;
      destinationFlag = false;
      ShowPathInField();
    }
  }
  RefreshDependentControls();
  RefreshSummary();
}

void ExportDialog::RefreshDependentControls() {
  const exporting::ExportFormat* chosen = exporting::FindExportFormat(formatKey);
  for (const auto& button : formatButtons) {
    button->SetChecked(chosen && button->automationId == chosen->elementId);
  }
}

ExportPreviewRequest ExportDialog::RangeOfMode() const {
  switch (rangeMode) {
    case kRangePreview: return {previewRangeIn, previewRangeOut, rotation};
    case kRangeInOut: return {inMark, outMark, rotation};
    case kRangeCustom: return {customIn, customOut, rotation};
    default: return {0, duration, rotation};
  }
}

void ExportDialog::RefreshSummary() {
  previewRequest = RangeOfMode();
  const int64_t span = previewRequest.out > previewRequest.in ? previewRequest.out - previewRequest.in : 0;
  summaryCard->SetTitleAndValue(kRangeNames[rangeMode], crl::FormatDuration(span));
  if (!sizeEstimate.valid) {
    summaryCard->SetDetail(u"Checking the export...");
    return;
  }
  const std::u16string size = FormatByteSize(sizeEstimate.bytes, false);
  if (sizeEstimate.seconds > 0) {
    const auto ticks = static_cast<int64_t>(std::min(sizeEstimate.seconds, 1e6) * crl::kTicksPerSecond);
    summaryCard->SetDetail(crl::platform::FormatLocalized(
        u"Estimated size {0}, estimated time about {1} at the speed of your last export.",
        {size, crl::FormatDuration(ticks)}));
  } else {
    summaryCard->SetDetail(crl::platform::FormatLocalized(u"Estimated size {0}.", {size}));
  }
}

}  // namespace rhv::app
