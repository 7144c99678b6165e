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
#include "ui/controls/basic/label.h"
#include "ui/controls/fields/numeric_field.h"
#include "ui/core/scroll_viewer.h"
#include "ui/theme/style.h"
#include "ui/theme/ui_scale.h"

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

ExportBodyLayout::ExportBodyLayout(std::shared_ptr<crl::ui::Element> preview,
                                   std::shared_ptr<crl::ui::Element> settings)
    : previewColumn(std::move(preview)), settingsFrame(std::move(settings)) {
  SetAutomationId(u"ExportWorkspaceBody");
  AddChild(previewColumn);
  AddChild(settingsFrame);
}

ExportBodyLayout::~ExportBodyLayout() = default;

crl::Size ExportBodyLayout::OnMeasure(const crl::ui::SizeConstraints& c) {
  return {c.maxWidth, std::min(std::max(160.0f, c.minHeight), std::max(c.minHeight, c.maxHeight))};
}

void ExportBodyLayout::OnArrange(const crl::Rect& r) {
  const float gap = crl::ui::CurrentStyle().spaceXL;
  const auto place = [](crl::ui::Element& e, const crl::Rect& at) {
    e.Measure({at.width, at.width, at.height, at.height});
    e.Arrange(at);
  };
  wide = r.width >= 900 * crl::ui::UiScale();
  if (wide) {
    const bool shown = r.height >= 72;
    previewColumn->SetVisible(shown);
    const float p = shown ? std::min(460.0f, 0.42f * r.width) : 0;
    const float s = shown ? gap : 0;
    if (shown) place(*previewColumn, {r.x, r.y, p, r.height});
    place(*settingsFrame, {r.x + p + s, r.y, std::max(r.width - (p + s), 0.0f), r.height});
    return;
  }
  const float q = 0.34f * r.height;
  const bool shown = q >= 72;
  previewColumn->SetVisible(shown);
  const float p = shown ? std::min(240.0f, q) : 0;
  const float s = shown ? gap : 0;
  if (shown) place(*previewColumn, {r.x, r.y, r.width, p});
  place(*settingsFrame, {r.x, r.y + p + s, r.width, std::max(r.height - (p + s), 0.0f)});
}

std::shared_ptr<crl::ui::StackPanel> MakeExportRow(std::u16string id) {
  auto row = std::make_shared<crl::ui::StackPanel>(0);
  row->SetAutomationId(std::move(id));
  row->SetSpacingToken(crl::ui::style_token::spaceS);
  row->crossAlignment = 1;
  row->SetFlex(0, 0, -1);
  return row;
}

const std::vector<int32_t>& ExportSampleRates() {
  static const std::vector<int32_t> rates = {0,     8000,  11025, 16000, 22050,  32000,
                                             44100, 48000, 88200, 96000, 176400, 192000};
  return rates;
}

const std::vector<int32_t>& ExportChannelCounts() {
  static const std::vector<int32_t> counts = {0, 1, 2, 6};
  return counts;
}

std::shared_ptr<crl::ui::Button> MakeExportIconButton(std::u16string id, std::u16string caption,
                                                      std::u16string tooltip, const char* icon) {
  auto button = std::make_shared<crl::ui::Button>(std::move(caption));
  button->SetAutomationId(std::move(id));
  button->SetTooltip(std::move(tooltip));
  if (icon) button->SetIconSvg(icon);
  button->SetFlex(0, 0, -1);
  button->SetPreferredSize({0, crl::ui::CurrentStyle().controlHeightLarge});
  return button;
}

ExportDialog::ExportDialog() {
  SetAutomationId(u"ExportDialog");
  SetAccessibleName(u"Export Media");
  SetVisible(false);
  backgroundToken = crl::ui::style_token::modalScrim;
  focusScope = true;
  BuildControls();
}

std::shared_ptr<crl::ui::SettingsGroup> ExportDialog::AddSection(std::u16string title,
                                                                 std::u16string description) {
  auto group = std::make_shared<crl::ui::SettingsGroup>(title, std::move(description));
  group->SetAutomationId(title.empty() ? std::u16string(u"ExportGroup") : u"ExportGroup." + title);
  group->SetFlex(0, 0, -1);
  settingsColumn->AddChild(group);
  return group;
}

std::shared_ptr<crl::ui::StackPanel> ExportDialog::MakeLabeledColumn(
    std::u16string caption, std::u16string id, std::shared_ptr<crl::ui::Element> control) {
  auto column = std::make_shared<crl::ui::StackPanel>(1);
  column->SetAutomationId(std::move(id));
  column->SetSpacingToken(crl::ui::style_token::spaceS);
  auto label = std::make_shared<crl::ui::Label>(std::move(caption));
  label->foregroundToken = crl::ui::style_token::textMuted;
  label->textSizeToken = crl::ui::style_token::smallFontSize;
  column->AddChild(label);
  column->AddChild(std::move(control));
  return column;
}

std::shared_ptr<crl::ui::Element> ExportDialog::BuildPreviewColumn() {
  using crl::ui::StackPanel;
  auto column = std::make_shared<StackPanel>(1);
  column->SetAutomationId(u"ExportPreviewColumn");
  column->SetAccessibleName(u"Export Preview");
  column->SetSpacingToken(crl::ui::style_token::spaceM);
  previewMode = std::make_shared<crl::ui::SegmentedControl>();
  previewMode->SetAutomationId(u"ExportPreviewMode");
  previewMode->SetAccessibleName(u"Preview Shows");
  previewMode->SetItems({u"Source", u"Output"});
  previewMode->SetSelectedIndex(1);
  previewMode->SetFlex(0, 0, -1);
  outputPreview->SetFlex(1, 1, -1);

  constexpr const char* kStepBack =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" fill=\"none\" stroke=\"white\" "
      "stroke-width=\"2\" stroke-linecap=\"round\" stroke-linejoin=\"round\"><path d=\"M17 18V6l-8.5 6Z\"/>"
      "<path d=\"M6 5v14\"/></svg>";
  constexpr const char* kStepForward =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" fill=\"none\" stroke=\"white\" "
      "stroke-width=\"2\" stroke-linecap=\"round\" stroke-linejoin=\"round\"><path d=\"M7 18V6l8.5 6Z\"/>"
      "<path d=\"M18 5v14\"/></svg>";
  constexpr const char* kChevronLeft =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" fill=\"none\" stroke=\"white\" "
      "stroke-width=\"2\" stroke-linecap=\"round\" stroke-linejoin=\"round\"><path d=\"m15 18-6-6 6-6\"/></svg>";
  constexpr const char* kChevronRight =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" fill=\"none\" stroke=\"white\" "
      "stroke-width=\"2\" stroke-linecap=\"round\" stroke-linejoin=\"round\"><path d=\"m9 18 6-6-6-6\"/></svg>";

  const auto named = [](const char16_t* id, const char16_t* caption, const char16_t* name,
                        const char16_t* tooltip, const char* icon) {
    auto button = MakeExportIconButton(id, caption, tooltip, icon);
    button->SetAccessibleName(name);
    return button;
  };
  auto stepBack = named(u"ExportStepBack", u"", u"Previous Frame", u"Move the export preview back one frame.",
                        kStepBack);
  auto setIn = named(u"ExportPreviewSetIn", u"In", u"Set Export In",
                     u"Set the export In from the preview time. Shortcut: I.", nullptr);
  auto setOut = named(u"ExportPreviewSetOut", u"Out", u"Set Export Out",
                      u"Set the export Out through the preview frame. Shortcut: O.", nullptr);
  auto stepForward = named(u"ExportStepForward", u"", u"Next Frame",
                           u"Move the export preview forward one frame.", kStepForward);
  previewSlider->SetAccessibleName(u"Seek");
  previewSlider->SetTooltip(u"Scrub the sequence. Arrow keys move one frame. I and O set In and Out.");
  previewSlider->SetFlex(1, 1, -1);
  previewTimeField->SetAccessibleName(u"Preview Time");
  previewTimeField->SetTooltip(u"Current time of the export preview. Type a timecode or drag to scrub.");
  previewTimeField->SetFlex(0, 0, -1);
  auto seekRow = MakeExportRow(u"ExportPreviewSeekRow");
  for (const std::shared_ptr<crl::ui::Element>& e :
       {std::shared_ptr<crl::ui::Element>(stepBack), std::shared_ptr<crl::ui::Element>(setIn),
        std::shared_ptr<crl::ui::Element>(previewSlider), std::shared_ptr<crl::ui::Element>(setOut),
        std::shared_ptr<crl::ui::Element>(stepForward), std::shared_ptr<crl::ui::Element>(previewTimeField)}) {
    seekRow->AddChild(e);
  }

  auto previousMarker = named(u"ExportPrevMarker", u"", u"Previous Marker", u"Previous Marker ([)", kChevronLeft);
  markerChoice = std::make_shared<crl::ui::ComboBox>();
  markerChoice->SetAutomationId(u"ExportMarkerJump");
  markerChoice->SetPlaceholder(u"Jump to Marker");
  markerChoice->SetAccessibleName(u"Jump to Marker");
  markerChoice->SetTooltip(u"Seek the preview to an editorial marker. Beat markers are skipped.");
  markerChoice->SetFlex(1, 1, -1);
  auto nextMarker = named(u"ExportNextMarker", u"", u"Next Marker", u"Next Marker (])", kChevronRight);
  auto markerRow = MakeExportRow(u"ExportMarkerRow");
  markerRow->AddChild(previousMarker);
  markerRow->AddChild(markerChoice);
  markerRow->AddChild(nextMarker);

  column->AddChild(previewMode);
  column->AddChild(outputPreview);
  column->AddChild(seekRow);
  column->AddChild(markerRow);

  // The dialog owns every control, so `this` outlives their handlers.
  previewMode->onSelectionChanged = [this](int32_t index) { outputPreview->SetKind(index == 0 ? 0 : 1); };
  stepBack->onClick = [this] { SetPreviewTime(crl::ticks::SaturatingSub(previewTime, FrameLength())); };
  stepForward->onClick = [this] { SetPreviewTime(crl::ticks::SaturatingAdd(previewTime, FrameLength())); };
  setIn->onClick = [this] { SetInFromPreview(); };
  setOut->onClick = [this] { SetOutFromPreview(); };
  previousMarker->onClick = [this] { StepMarker(-1); };
  nextMarker->onClick = [this] { StepMarker(1); };
  markerChoice->onSelectionChanged = [this](int32_t index) {
    if (index >= 0 && index < static_cast<int32_t>(markerTimes.size())) {
      SetPreviewTime(markerTimes[static_cast<size_t>(index)]);
    }
  };
  return column;
}

std::shared_ptr<crl::ui::Element> ExportDialog::BuildSettingsFrame(std::shared_ptr<crl::ui::StackPanel> formats) {
  settingsColumn = std::make_shared<crl::ui::StackPanel>(1);
  settingsColumn->SetAutomationId(u"ExportSettingsStack");
  settingsColumn->SetSpacingToken(crl::ui::style_token::spaceXL);
  auto scroll = std::make_shared<crl::ui::ScrollViewer>();
  scroll->SetAutomationId(u"ExportSettingsScroll");
  scroll->SetContent(settingsColumn);
  auto frame = std::make_shared<crl::ui::Grid>();
  frame->SetAutomationId(u"ExportSettingsFrame");
  frame->paddingTokens[1] = frame->paddingTokens[3] = crl::ui::style_token::spaceL;
  frame->borderWidthToken = crl::ui::style_token::borderWidth;
  frame->borderColorToken = crl::ui::style_token::border;
  frame->cornerRadiusToken = crl::ui::style_token::radiusMedium;
  frame->AddChild(scroll);

  AddSection(u"Destination", u"")->AddChild(destinationField);
  AddSection(u"Range", u"")->AddChild(rangeControl);
  auto video = AddSection(u"Video", u"");
  video->AddChild(formats);
  video->AddChild(videoCheck);
  video->AddChild(MakeLabeledColumn(u"Resolution", u"ExportResolutionColumn", resolutionControl));
  video->AddChild(MakeLabeledColumn(u"Rotation", u"ExportRotationColumn", rotateControl));
  BuildAudioSection();
  BuildSubtitlesSection();
  return frame;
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
  previewSlider->SetAutomationId(u"ExportPreviewSeek");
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

  videoCheck = std::make_shared<crl::ui::CheckBox>(u"Export Video");
  videoCheck->SetAccessibleName(u"Export Video");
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

  card = std::make_shared<crl::ui::DialogCard>();
  card->SetAutomationId(u"ExportSettingsCard");
  card->SetAccessibleName(u"Export Settings");
  card->SetTitle(u"Export Media");
  AddChild(card);
  auto title = std::make_shared<crl::ui::Label>(u"Export Media");
  title->SetAutomationId(u"ExportTitle");
  title->textWeight = 1;
  title->textSizeToken = crl::ui::style_token::titleFontSize;
  card->AddChild(title);
  card->SetAnchor(title, 20);
  workspaceColumn = std::make_shared<crl::ui::StackPanel>(1);
  workspaceColumn->SetAutomationId(u"ExportWorkspaceColumn");
  workspaceColumn->SetSpacingToken(crl::ui::style_token::spaceXL);
  crl::ui::ElementLayout fill;
  fill.anchored = true;
  const float scale = crl::ui::UiScale();
  fill.offsets[0] = 20 * scale;
  fill.offsets[2] = 20 * scale;
  fill.offsets[3] = 16 * scale;
  workspaceColumn->SetLayout(fill);
  card->AddChild(workspaceColumn);
  card->SetBody(workspaceColumn, 8);

  body = std::make_shared<ExportBodyLayout>(BuildPreviewColumn(), BuildSettingsFrame(formats));
  body->SetFlex(1, 1, -1);
  workspaceColumn->AddChild(body);

  auto footer = std::make_shared<crl::ui::StackPanel>(1);
  footer->SetAutomationId(u"ExportFooter");
  footer->SetSpacingToken(crl::ui::style_token::spaceL);
  footer->SetFlex(0, 0, -1);
  footer->AddChild(summaryCard);
  auto actions = std::make_shared<crl::ui::StackPanel>(0);
  actions->SetAutomationId(u"ExportActions");
  actions->SetSpacingToken(crl::ui::style_token::spaceL);
  auto spacer = std::make_shared<crl::ui::Label>();
  spacer->SetAutomationId(u"ExportActionSpacer");
  spacer->SetFlex(1, 1, -1);
  cancelButton = std::make_shared<crl::ui::Button>(u"Cancel");
  cancelButton->SetAutomationId(u"ExportCancel");
  cancelButton->SetPreferredSize({0, 34 * scale});
  acceptButton->SetPreferredSize({0, 34 * scale});
  cancelButton->onClick = [this] { Close(); };
  actions->AddChild(spacer);
  actions->AddChild(cancelButton);
  actions->AddChild(acceptButton);
  footer->AddChild(actions);
  workspaceColumn->AddChild(footer);

  RefreshDependentControls();
  RefreshSummary();
}

void ExportDialog::OnArrange(const crl::Rect& r) {
  const float m = crl::ui::CurrentStyle().spaceXL;
  crl::ui::ElementLayout centred;
  centred.anchored = true;
  centred.anchorMin[0] = centred.anchorMax[0] = 0.5f;
  centred.anchorMin[1] = centred.anchorMax[1] = 0.5f;
  centred.pivot[0] = centred.pivot[1] = 0.5f;
  centred.fixedSize[0] = std::min(std::max(r.width - 2 * m, 0.0f), 1120.0f);
  centred.fixedSize[1] = std::min(std::max(r.height - 2 * m, 0.0f), 936.0f);
  card->SetLayout(centred);
  ArrangeChildren(r);
}

void ExportDialog::StepMarker(int32_t direction) {
  int64_t best = 0;
  bool found = false;
  for (const int64_t t : markerTimes) {
    const bool ahead = direction > 0 ? t > previewTime : t < previewTime;
    if (!ahead) continue;
    if (!found || (direction > 0 ? t < best : t > best)) best = t;
    found = true;
  }
  if (found) SetPreviewTime(best);
}

void ExportDialog::Close() {
  const std::shared_ptr<crl::ui::Element> keep = shared_from_this();
  if (crl::ui::Element* focused = FocusedElement(); focused && crl::ui::SubtreeContains(this, focused)) {
    focused->Blur();
  }
  outputPreview->SetFrame(std::nullopt);
  SetVisible(false);
  if (onClosed) {
    auto callback = onClosed;
    callback();
  }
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
  SelectFormat(*format, true);
}

void ExportDialog::SelectFormat(const exporting::ExportFormat& format, bool rewriteExtension) {
  formatKey = format.id;
  formatId = format.videoCodec;
  {
    GuardFlag guard(checkBoxGuard);
    if (format.videoCodec == 0) {
      videoCheck->SetChecked(false);
      audioCheck->SetChecked(true);
    } else if (format.audioCodec == 0) {
      audioCheck->SetChecked(false);
      videoCheck->SetChecked(true);
    }
  }
  if (rewriteExtension && !destinationPath.empty()) {
    const std::u16string_view extension = PathExtension(destinationPath);
    if (extension != format.extension) {
      destinationPath.resize(destinationPath.size() - extension.size());
      destinationPath += format.extension;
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
  {
    GuardFlag guard(checkBoxGuard);
    if (chosen) {
      if (chosen->videoCodec == 0) videoCheck->SetChecked(false);
      if (chosen->audioCodec == 0) audioCheck->SetChecked(false);
      if (!videoCheck->checked && !audioCheck->checked) {
        (chosen->videoCodec != 0 ? videoCheck : audioCheck)->SetChecked(true);
      }
    }
    videoCheck->SetEnabled(!chosen || chosen->videoCodec != 0,
                           u"This container has no video stream.");
    audioCheck->SetEnabled(!chosen || chosen->audioCodec != 0,
                           u"This container has no audio stream.");
  }
  RefreshAudioControls(chosen);
  RefreshSubtitleControls(chosen);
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

namespace {

std::u16string AudioFormatLabel(int32_t audioCodec) {
  switch (audioCodec) {
    case 1:
      return u"AAC";
    case 2:
      return u"PCM";
    case 6:
      return u"FLAC";
    default:
      return u"audio";
  }
}

std::shared_ptr<crl::ui::Label> MakeSectionCaption(std::u16string text, std::u16string id) {
  auto label = std::make_shared<crl::ui::Label>(std::move(text));
  if (!id.empty()) label->SetAutomationId(std::move(id));
  label->foregroundToken = crl::ui::style_token::textSecondary;
  label->SetFlex(0, 0, -1);
  return label;
}

std::shared_ptr<crl::ui::ComboBox> MakeSectionChoice(std::u16string id, std::u16string name,
                                                     std::u16string tooltip) {
  auto choice = std::make_shared<crl::ui::ComboBox>();
  choice->SetAutomationId(std::move(id));
  choice->SetAccessibleName(std::move(name));
  if (!tooltip.empty()) choice->SetTooltip(std::move(tooltip));
  choice->SetPreferredSize({0, crl::ui::CurrentStyle().controlHeight});
  choice->SetFlex(1, 1, -1);
  return choice;
}

// A row of a caption at least 104 wide and a choice filling the rest.
std::shared_ptr<crl::ui::StackPanel> MakeCaptionedChoiceRow(
    std::u16string id, std::u16string caption, std::shared_ptr<crl::ui::Element> choice) {
  auto row = MakeExportRow(std::move(id));
  auto label = MakeSectionCaption(std::move(caption), {});
  label->SetPreferredSize({104 * crl::ui::UiScale(), 0});
  row->AddChild(label);
  row->AddChild(std::move(choice));
  return row;
}

std::shared_ptr<crl::ui::Label> MakeSectionHint(std::u16string id) {
  auto hint = MakeSectionCaption({}, std::move(id));
  hint->wrap = true;
  hint->SetVisible(false);
  return hint;
}

void ShowHint(crl::ui::Label& hint, std::u16string text) {
  hint.SetVisible(!text.empty());
  hint.SetText(std::move(text));
}

// The choice's index of a value, -1 when the list does not hold it.
template <typename T>
int32_t IndexOfValue(const std::vector<T>& values, T value) {
  const auto it = std::find(values.begin(), values.end(), value);
  return it == values.end() ? -1 : static_cast<int32_t>(it - values.begin());
}

std::u16string SubtitleFormatLabel(uint8_t code, exporting::ExportContainer container) {
  switch (code) {
    case ExportDialog::kSubtitleEmbedded:
      return container == 3 ? u"Embedded SubRip" : u"Embedded Timed Text";
    case ExportDialog::kSubtitleSubRip:
      return u"SubRip Sidecar (.srt)";
    case ExportDialog::kSubtitleWebVtt:
      return u"WebVTT Sidecar (.vtt)";
    default:
      return u"None";
  }
}

}  // namespace

void ExportDialog::BuildAudioSection() {
  const float controlHeight = crl::ui::CurrentStyle().controlHeight;
  audioCheck = std::make_shared<crl::ui::CheckBox>(u"Export Audio");
  audioCheck->SetAutomationId(u"ExportAudio");
  audioCheck->SetAccessibleName(u"Export Audio");
  audioCheck->SetChecked(true);
  audioCheck->SetFlex(0, 0, -1);
  audioCheck->SetPreferredSize({128 * crl::ui::UiScale(), controlHeight});
  videoCheck->onChange = [this](bool) { OnStreamToggled(*audioCheck); };
  audioCheck->onChange = [this](bool) { OnStreamToggled(*videoCheck); };

  audioFormatChoice = MakeSectionChoice(u"ExportAudioFormat", u"Audio Format",
                                        u"The audio codec. Choosing one selects a compatible "
                                        u"delivery when the current container cannot carry it.");
  std::vector<std::u16string> labels;
  for (const exporting::ExportFormat& format : exporting::ExportFormats()) {
    if (format.audioCodec == 0 || !format.gate.empty() || format.id == "gif") continue;
    const bool known = std::any_of(
        audioFormats.begin(), audioFormats.end(),
        [&](const exporting::ExportFormat* f) { return f->audioCodec == format.audioCodec; });
    if (known) continue;
    audioFormats.push_back(&format);
    labels.push_back(AudioFormatLabel(format.audioCodec));
  }
  audioFormatChoice->SetItems(std::move(labels));
  audioFormatChoice->onSelectionChanged = [this](int32_t index) {
    if (checkBoxGuard || index < 0 || index >= static_cast<int32_t>(audioFormats.size())) return;
    SelectFormat(*audioFormats[static_cast<size_t>(index)], true);
  };

  audioAdvancedToggle = std::make_shared<crl::ui::Button>();
  audioAdvancedToggle->SetAutomationId(u"ExportAudioAdvancedToggle");
  audioAdvancedToggle->toggle = true;
  audioAdvancedToggle->SetFlex(0, 0, -1);
  audioAdvancedToggle->SetPreferredSize({0, controlHeight});
  audioAdvancedToggle->onClick = [this] {
    SetAudioAdvancedShown(audioAdvancedToggle->checked);
    Invalidate(crl::ui::kDirtyMeasure);
  };

  auto delivery = MakeExportRow(u"ExportAudioDeliveryRow");
  delivery->AddChild(audioCheck);
  delivery->AddChild(audioFormatChoice);
  delivery->AddChild(audioAdvancedToggle);

  sampleRateChoice =
      MakeSectionChoice(u"ExportAudioSampleRate", u"Audio Sample Rate",
                        u"Match Source keeps the sequence sample rate when the codec accepts it. "
                        u"Otherwise choose an exact delivery rate.");
  std::vector<std::u16string> rates;
  for (const int32_t rate : ExportSampleRates()) {
    rates.push_back(rate == 0 ? std::u16string(u"Match Source")
                              : crl::ui::FormatDecimal(rate, 0) + u" Hz");
  }
  sampleRateChoice->SetItems(std::move(rates));
  sampleRateChoice->onSelectionChanged = [this](int32_t index) {
    if (checkBoxGuard || index < 0 || index >= static_cast<int32_t>(ExportSampleRates().size()))
      return;
    audioSampleRate = ExportSampleRates()[static_cast<size_t>(index)];
    RefreshDependentControls();
    RefreshSummary();
  };
  channelChoice = MakeSectionChoice(u"ExportAudioChannels", u"Audio Channels",
                                    u"Match Source Channels preserves the sequence channel count "
                                    u"where the container and codec accept it.");
  channelChoice->SetItems({u"Match Source Channels", u"Mono", u"Stereo", u"5.1"});
  channelChoice->onSelectionChanged = [this](int32_t index) {
    if (checkBoxGuard || index < 0 || index >= static_cast<int32_t>(ExportChannelCounts().size()))
      return;
    audioChannelCount = ExportChannelCounts()[static_cast<size_t>(index)];
    RefreshDependentControls();
    RefreshSummary();
  };
  auto advancedRow = MakeExportRow(u"ExportAudioAdvancedRow");
  advancedRow->AddChild(sampleRateChoice);
  advancedRow->AddChild(channelChoice);

  audioBitRateField = std::make_shared<crl::ui::NumericField>();
  audioBitRateField->SetAutomationId(u"ExportAudioBitRate");
  audioBitRateField->SetAccessibleName(u"Audio Bit Rate");
  audioBitRateField->SetSuffix(u"kbps");
  audioBitRateField->SetRange(8, 1536);
  audioBitRateField->SetStep(8);
  audioBitRateField->SetDecimals(0);
  audioBitRateField->SetValue(static_cast<double>(audioBitRate) / 1000, false);
  audioBitRateField->SetFlex(0, 0, -1);
  audioBitRateField->SetPreferredSize({160 * crl::ui::UiScale(), controlHeight});
  audioBitRateField->onValueChanged = [this](double kilobits) {
    // The field keeps its value within its range, so the product is a small finite number.
    audioBitRate = std::llround(kilobits * 1000);
    RefreshDependentControls();
    RefreshSummary();
  };

  audioAdvancedGroup = std::make_shared<crl::ui::StackPanel>(1);
  audioAdvancedGroup->SetAutomationId(u"ExportAudioAdvancedGroup");
  audioAdvancedGroup->SetSpacingToken(crl::ui::style_token::spaceS);
  audioAdvancedGroup->SetFlex(0, 0, -1);
  audioAdvancedGroup->AddChild(advancedRow);
  audioAdvancedGroup->AddChild(audioBitRateField);

  auto audio = AddSection(u"Audio", u"");
  audio->AddChild(delivery);
  audio->AddChild(audioAdvancedGroup);
  SetAudioAdvancedShown(false);
}

void ExportDialog::BuildSubtitlesSection() {
  captionPictureChoice = std::make_shared<crl::ui::SegmentedControl>();
  captionPictureChoice->SetAutomationId(u"ExportCaptionPicture");
  captionPictureChoice->SetAccessibleName(u"Sequence Caption Overlay");
  captionPictureChoice->SetTooltip(
      u"Include or exclude the legacy sequence caption channel. Captions effects on video clips "
      u"are always part of "
      u"the picture.");
  captionPictureChoice->SetItems({u"Include", u"Exclude"});
  captionPictureChoice->SetSelectedIndex(1);
  captionPictureChoice->SetFlex(1, 1, -1);
  captionPictureChoice->onSelectionChanged = [this](int32_t index) {
    if (checkBoxGuard) return;
    burnInCaptions = index == 0;
    RefreshDependentControls();
    RefreshSummary();
  };
  captionPictureRow = MakeExportRow(u"ExportCaptionPictureRow");
  captionPictureRow->AddChild(
      MakeSectionCaption(u"Sequence Caption Overlay", u"ExportCaptionPictureLabel"));
  captionPictureRow->AddChild(captionPictureChoice);
  // Shown only for sequences that carry the legacy caption channel, or once burn-in is on.
  captionPictureRow->SetVisible(false);

  subtitleFormatChoice = MakeSectionChoice(u"ExportSubtitleFormat", u"Subtitle Format", u"");
  subtitleFormatChoice->onSelectionChanged = [this](int32_t index) {
    if (checkBoxGuard || index < 0 || index >= static_cast<int32_t>(offeredSubtitleFormats.size()))
      return;
    subtitleFormat = offeredSubtitleFormats[static_cast<size_t>(index)];
    RefreshDependentControls();
    RefreshSummary();
  };
  auto fileRow = MakeExportRow(u"ExportCaptionFileRow");
  fileRow->AddChild(MakeSectionCaption(u"File", u"ExportCaptionFileLabel"));
  fileRow->AddChild(subtitleFormatChoice);

  subtitleSourceChoice =
      MakeSectionChoice(u"ExportSubtitleSourceTrack", u"Subtitle Source Track", u"");
  subtitleSourceChoice->onSelectionChanged = [this](int32_t index) {
    if (checkBoxGuard || index < 0 ||
        index >= static_cast<int32_t>(subtitleSourceChoice->items.size()))
      return;
    subtitleSourceIndex = index;
    // Rules saved for another track do not carry over.
    readingRulesIndex = -1;
    GuardFlag guard(checkBoxGuard);
    readingRulesChoice->SetSelectedIndex(-1, false);
  };
  subtitleSourceRow =
      MakeCaptionedChoiceRow(u"ExportSubtitleSourceRow", u"Source Track", subtitleSourceChoice);

  readingRulesChoice = MakeSectionChoice(u"ExportSubtitleReadingRules", u"Subtitle Reading Rules",
                                         u"Use transcript rules, or a caption effect's grouping at "
                                         u"the playhead when Export opened. The chosen rules "
                                         u"apply to the whole source track.");
  readingRulesChoice->onSelectionChanged = [this](int32_t index) {
    if (checkBoxGuard || index < 0 ||
        index >= static_cast<int32_t>(readingRulesChoice->items.size()))
      return;
    readingRulesIndex = index;
  };
  subtitleReadingRow =
      MakeCaptionedChoiceRow(u"ExportSubtitleReadingRow", u"Reading Rules", readingRulesChoice);

  subtitleHint = MakeSectionHint(u"ExportSubtitleHint");
  captionPictureHint = MakeSectionHint(u"ExportCaptionPictureHint");

  auto subtitles = AddSection(u"Subtitles", u"");
  subtitles->AddChild(captionPictureRow);
  subtitles->AddChild(fileRow);
  subtitles->AddChild(subtitleSourceRow);
  subtitles->AddChild(subtitleReadingRow);
  subtitles->AddChild(subtitleHint);
  subtitles->AddChild(captionPictureHint);
}

void ExportDialog::OnStreamToggled(crl::ui::CheckBox& other) {
  if (checkBoxGuard) return;
  // At least one stream stays on: turning off the last one turns the other back on.
  if (!videoCheck->checked && !audioCheck->checked) {
    GuardFlag guard(checkBoxGuard);
    other.SetChecked(true);
  }
  RefreshDependentControls();
  RefreshSummary();
}

void ExportDialog::SetAudioAdvancedShown(bool shown) {
  audioAdvancedShown = shown;
  audioAdvancedGroup->SetVisible(shown);
  audioAdvancedToggle->SetChecked(shown);
  audioAdvancedToggle->SetText(shown ? u"Hide Advanced" : u"Show Advanced");
  audioAdvancedToggle->SetAccessibleName(shown ? u"Hide Advanced Audio Settings"
                                               : u"Show Advanced Audio Settings");
  audioAdvancedToggle->SetTooltip(
      shown ? u"Hide audio sample rate, channel layout, and bit rate settings."
            : u"Show audio sample rate, channel layout, and bit rate settings.");
}

void ExportDialog::RefreshAudioControls(const exporting::ExportFormat* format) {
  const bool hasAudio = !format || format->audioCodec != 0;
  const bool audioOn = hasAudio && audioCheck->checked;
  const std::u16string reason = hasAudio
                                    ? u"Turn on Export Audio to change audio delivery settings."
                                    : u"This container has no audio stream.";
  GuardFlag guard(checkBoxGuard);
  int32_t formatIndex = -1;
  for (size_t i = 0; format && i < audioFormats.size(); ++i) {
    if (audioFormats[i]->audioCodec == format->audioCodec) {
      formatIndex = static_cast<int32_t>(i);
      break;
    }
  }
  audioFormatChoice->SetSelectedIndex(formatIndex, false);
  if (IndexOfValue(ExportSampleRates(), audioSampleRate) < 0) audioSampleRate = 0;
  if (IndexOfValue(ExportChannelCounts(), audioChannelCount) < 0) audioChannelCount = 0;
  sampleRateChoice->SetSelectedIndex(IndexOfValue(ExportSampleRates(), audioSampleRate), false);
  channelChoice->SetSelectedIndex(IndexOfValue(ExportChannelCounts(), audioChannelCount), false);
  for (crl::ui::Element* control : {static_cast<crl::ui::Element*>(audioFormatChoice.get()),
                                    static_cast<crl::ui::Element*>(audioAdvancedToggle.get()),
                                    static_cast<crl::ui::Element*>(sampleRateChoice.get()),
                                    static_cast<crl::ui::Element*>(channelChoice.get())}) {
    control->SetEnabled(audioOn, reason);
  }
}

void ExportDialog::RefreshSubtitleControls(const exporting::ExportFormat* format) {
  const bool videoOn = (!format || format->videoCodec != 0) && videoCheck->checked;
  const bool writable = videoOn && hasTranscriptClips;
  if (!writable) {
    subtitleFormat = kSubtitleNone;
    burnInCaptions = false;
  }
  offeredSubtitleFormats.assign(1, kSubtitleNone);
  if (writable) {
    for (const uint8_t code : supportedSubtitleFormats) {
      if (code != kSubtitleNone && IndexOfValue(offeredSubtitleFormats, code) < 0) {
        offeredSubtitleFormats.push_back(code);
      }
    }
  }
  if (IndexOfValue(offeredSubtitleFormats, subtitleFormat) < 0) {
    subtitleFormat = offeredSubtitleFormats.size() > 1 ? offeredSubtitleFormats[1] : kSubtitleNone;
  }
  std::vector<std::u16string> labels;
  for (const uint8_t code : offeredSubtitleFormats) {
    labels.push_back(SubtitleFormatLabel(code, format ? format->container : 0));
  }
  {
    GuardFlag guard(checkBoxGuard);
    subtitleFormatChoice->SetItems(std::move(labels));
    subtitleFormatChoice->SetSelectedIndex(IndexOfValue(offeredSubtitleFormats, subtitleFormat),
                                           false);
    captionPictureChoice->SetSelectedIndex(burnInCaptions ? 0 : 1);
  }
  const std::u16string noTranscript = u"This sequence has no transcript clips.";
  subtitleFormatChoice->SetEnabled(
      writable, videoOn ? noTranscript : u"Turn on Export Video to write subtitles.");
  captionPictureChoice->SetEnabled(
      writable, videoOn ? noTranscript : u"Turn on Export Video to burn in captions.");
  const bool chosen = writable && subtitleFormat != kSubtitleNone;
  subtitleSourceRow->SetVisible(chosen);
  subtitleReadingRow->SetVisible(chosen);
  subtitleSourceChoice->SetEnabled(
      chosen, u"Choose a subtitle file format to select its Transcript track.");
  readingRulesChoice->SetEnabled(chosen,
                                 u"Choose a subtitle file format to select its reading rules.");
  if (burnInCaptions) captionPictureRow->SetVisible(true);

  if (!hasTranscriptClips) {
    ShowHint(*subtitleHint, u"No transcript available.");
  } else {
    ShowHint(*subtitleHint,
             videoOn ? std::u16string() : u"Turn on Export Video to write subtitles.");
  }
  if (captionPictureRow->visible) {
    ShowHint(*captionPictureHint, burnInCaptions ? u"Burned-in captions are part of the picture "
                                                   u"and cannot be turned off during playback."
                                                 : u"");
  } else {
    ShowHint(*captionPictureHint, videoOn ? u"Captions effects are part of the video. Disable an "
                                            u"effect on its clip to leave it out."
                                          : u"");
  }
}

}  // namespace rhv::app
