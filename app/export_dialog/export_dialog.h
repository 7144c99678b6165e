#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/export_dialog/export_output_preview.h"
#include "app/export_dialog/export_summary_card.h"
#include "app/export_dialog/resolution_control.h"
#include "export/formats/export_formats.h"
#include "platform/time/rational.h"
#include "ui/controls/basic/button.h"
#include "ui/controls/basic/label.h"
#include "ui/controls/choice/combo_box.h"
#include "ui/controls/choice/segmented_control.h"
#include "ui/controls/fields/numeric_field.h"
#include "ui/controls/fields/path_field.h"
#include "ui/controls/fields/timecode_field.h"
#include "ui/controls/sliders/slider.h"
#include "ui/core/containers.h"
#include "ui/dialogs/overlay_frame.h"

namespace rhv::app {

// What the estimator expects of an export: its size and, once an export has run on this computer,
// how long this one should take at that speed.
struct ExportSizeEstimate {
  bool valid = false;
  uint64_t bytes = 0;
  double seconds = 0;  // 0 while no earlier export gives a speed
  std::vector<std::u16string> streams;
};

// The span and turn the preview request and the summary describe; Out is exclusive.
struct ExportPreviewRequest {
  int64_t in = 0;
  int64_t out = 0;
  int32_t rotation = 0;
};

// The export dialog's body: the preview column and the settings frame side by side on wide
// dialogs, stacked on narrow ones; the preview column hides rather than squeeze below 72 units.
class ExportBodyLayout : public crl::ui::Element {
 public:
  ExportBodyLayout(std::shared_ptr<crl::ui::Element> previewColumn,
                   std::shared_ptr<crl::ui::Element> settingsFrame);
  ~ExportBodyLayout() override;

  crl::Size OnMeasure(const crl::ui::SizeConstraints& c) override;
  void OnArrange(const crl::Rect& rect) override;

  std::shared_ptr<crl::ui::Element> previewColumn;
  std::shared_ptr<crl::ui::Element> settingsFrame;
  bool wide = true;
};

// A horizontal row of a dialog section: small spacing, children centred, its own height.
std::shared_ptr<crl::ui::StackPanel> MakeExportRow(std::u16string id);

// The sample rates and channel counts offered for audio, 0 (follow the sequence) first.
const std::vector<int32_t>& ExportSampleRates();
const std::vector<int32_t>& ExportChannelCounts();

// A dialog button with a caption, a tooltip and an optional icon, as tall as a control.
std::shared_ptr<crl::ui::Button> MakeExportIconButton(std::u16string id, std::u16string caption,
                                                      std::u16string tooltip, const char* icon);

// The export dialog: an overlay card with the preview column and the export settings side by
// side, the summary and the actions. Its range, preview and output state changes only through
// the setters below, which keep the controls, the summary and the preview request in step.
// Times are ticks.
class ExportDialog : public crl::ui::AnchorPanel {
 public:
  static constexpr int32_t kRangeSequence = 0, kRangePreview = 1, kRangeInOut = 2, kRangeCustom = 3;
  static constexpr uint8_t kSubtitleNone = 0, kSubtitleEmbedded = 1, kSubtitleSubRip = 2,
                           kSubtitleWebVtt = 3;
  static constexpr int64_t kUnsetMark = std::numeric_limits<int64_t>::min();

  ExportDialog();

  void SetPreviewTime(int64_t ticks);
  void SetInFromPreview();
  void SetOutFromPreview();
  void SetRangeMode(int32_t mode, bool refresh);
  void SetRotation(int32_t degrees);
  void SetQueueMode(bool queue);
  void ShowPreviewFrame(ExportPreviewFrame frame);
  void ShowPreviewStatus(int32_t code, std::u16string text);
  void SetSizeEstimate(ExportSizeEstimate estimate);
  // Refuses a path holding U+0000, which would name a shorter file than the one shown; answers
  // whether the path was taken.
  bool SetDestination(std::u16string path, bool flag);
  void ApplyFormat(int32_t videoCodec);
  // Makes a format current: a format without video turns audio on and video off, one without
  // audio the other way round; with rewriteExtension the destination takes the format's extension.
  void SelectFormat(const exporting::ExportFormat& format, bool rewriteExtension);
  void SetAudioAdvancedShown(bool shown);

  // Moves the preview to the nearest marker before (-1) or after (+1) the preview time.
  void StepMarker(int32_t direction);
  // Takes the focus from any control of the dialog, drops the preview frame and hides the dialog.
  void Close();
  std::shared_ptr<crl::ui::SettingsGroup> AddSection(std::u16string title, std::u16string description);
  std::shared_ptr<crl::ui::StackPanel> MakeLabeledColumn(std::u16string caption, std::u16string id,
                                                         std::shared_ptr<crl::ui::Element> control);
  void OnArrange(const crl::Rect& rect) override;

  // The start of the last frame of the sequence, where the preview stops.
  int64_t LastFrameStart() const;
  int64_t FrameLength() const;

  crl::Rational frameRate;
  int64_t duration = 0;
  int64_t previewTime = 0;
  int64_t lastSeekMilliseconds = 0;
  int64_t inMark = kUnsetMark;
  int64_t outMark = 0;
  bool previewRangeAvailable = false;
  int64_t previewRangeIn = 0;
  int64_t previewRangeOut = 0;
  int64_t customIn = 0;
  int64_t customOut = 0;
  int32_t rangeMode = kRangeSequence;
  int32_t rotation = 0;
  bool previewEnabled = true;
  bool queueMode = false;
  ExportSizeEstimate sizeEstimate;
  bool syncingPreviewControls = false;
  bool syncingSegments = false;
  std::function<void()> onPreviewTimeChanged;
  std::function<void()> onClosed;
  std::vector<int64_t> markerTimes;
  std::u16string destinationPath;
  bool destinationFlag = false;
  bool destinationGuard = false;
  int32_t formatId = 1;
  std::string formatKey = "h264-mp4";
  bool checkBoxGuard = false;
  ExportPreviewRequest previewRequest;
  int32_t audioSampleRate = 48000;  // 0 follows the sequence
  int32_t audioChannelCount = 2;    // 0 follows the sequence
  int64_t audioBitRate = 320000;    // bits per second
  bool audioAdvancedShown = false;
  uint8_t subtitleFormat = kSubtitleNone;
  bool burnInCaptions = false;
  bool hasTranscriptClips = false;
  // The subtitle codes besides "None" that the export writes in the current format's container.
  std::vector<uint8_t> supportedSubtitleFormats;
  std::vector<uint8_t> offeredSubtitleFormats{kSubtitleNone};
  // Indexes into the owner's items of the source track and reading rules choices; -1 for none.
  int32_t subtitleSourceIndex = -1;
  int32_t readingRulesIndex = -1;

  std::shared_ptr<crl::ui::Button> acceptButton;
  std::shared_ptr<crl::ui::SegmentedControl> rangeControl;
  std::shared_ptr<crl::ui::SegmentedControl> rotateControl;
  std::shared_ptr<crl::ui::Slider> previewSlider;
  std::shared_ptr<crl::ui::TimecodeField> previewTimeField;
  std::shared_ptr<crl::ui::PathField> destinationField;
  std::shared_ptr<crl::ui::CheckBox> videoCheck;
  std::shared_ptr<crl::ui::CheckBox> audioCheck;
  std::shared_ptr<crl::ui::ComboBox> audioFormatChoice;
  std::vector<const exporting::ExportFormat*>
      audioFormats;  // one per audio codec, behind the choice
  std::shared_ptr<crl::ui::Button> audioAdvancedToggle;
  std::shared_ptr<crl::ui::StackPanel> audioAdvancedGroup;
  std::shared_ptr<crl::ui::ComboBox> sampleRateChoice;
  std::shared_ptr<crl::ui::ComboBox> channelChoice;
  std::shared_ptr<crl::ui::NumericField> audioBitRateField;
  std::shared_ptr<crl::ui::StackPanel> captionPictureRow;
  std::shared_ptr<crl::ui::SegmentedControl> captionPictureChoice;
  std::shared_ptr<crl::ui::ComboBox> subtitleFormatChoice;
  std::shared_ptr<crl::ui::StackPanel> subtitleSourceRow;
  std::shared_ptr<crl::ui::ComboBox> subtitleSourceChoice;
  std::shared_ptr<crl::ui::StackPanel> subtitleReadingRow;
  std::shared_ptr<crl::ui::ComboBox> readingRulesChoice;
  std::shared_ptr<crl::ui::Label> subtitleHint;
  std::shared_ptr<crl::ui::Label> captionPictureHint;
  std::vector<std::shared_ptr<crl::ui::Button>> formatButtons;
  std::shared_ptr<ExportOutputPreview> outputPreview;
  std::shared_ptr<ExportSummaryCard> summaryCard;
  std::shared_ptr<ResolutionControl> resolutionControl;
  std::shared_ptr<crl::ui::DialogCard> card;
  std::shared_ptr<crl::ui::StackPanel> workspaceColumn;
  std::shared_ptr<crl::ui::StackPanel> settingsColumn;
  std::shared_ptr<ExportBodyLayout> body;
  std::shared_ptr<crl::ui::SegmentedControl> previewMode;
  std::shared_ptr<crl::ui::ComboBox> markerChoice;
  std::shared_ptr<crl::ui::Button> cancelButton;

 private:
  void BuildControls();
  std::shared_ptr<crl::ui::Element> BuildPreviewColumn();
  std::shared_ptr<crl::ui::Element> BuildSettingsFrame(std::shared_ptr<crl::ui::StackPanel> formats);
  void BuildAudioSection();
  void BuildSubtitlesSection();
  void OnStreamToggled(crl::ui::CheckBox& other);
  void RefreshAudioControls(const exporting::ExportFormat* format);
  void RefreshSubtitleControls(const exporting::ExportFormat* format);
  void ShowPathInField();
  void OnDestinationEdited(const std::u16string& text);
  void RefreshDependentControls();
  void RefreshSummary();
  ExportPreviewRequest RangeOfMode() const;
};

// The extension of a path's file name, as the standard path library takes it with '/' as the
// only separator: from the name's last '.', none for a leading '.' or the names "." and "..".
std::u16string_view PathExtension(std::u16string_view path);

}  // namespace rhv::app
