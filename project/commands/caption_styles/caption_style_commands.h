#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "catalog/caption_styles/caption_style_presets.h"
#include "project/commands/edits.h"
#include "project/model/project.h"
#include "project/undo/command.h"

namespace rhv::project::commands {

// Which aspect of a caption style an edit changes: edits of one aspect merge, so a slider drag
// leaves one undo step.
enum class CaptionStyleField : std::int32_t {
  Font = 0,
  Size = 1,
  Fill = 2,
  Outline = 3,
  SpokenWord = 5,
  SpokenFill = 6,
  SpokenScale = 7,
  SaidFill = 8,
  ComingOpacity = 9,
  Window = 10,
  RunWords = 11,
  Capitalization = 12,
  Motion = 13,
  MotionUnit = 14,
  Tracking = 15,
  LineHeight = 16,
  OutlineWidth = 17,
  OutlineColor = 18,
  Shadow = 19,
  ShadowColor = 20,
  ShadowX = 21,
  ShadowY = 22,
  ShadowBlur = 23,
  ShadowOpacity = 24,
  Plate = 25,
  PlateColor = 26,
  PlateRadius = 27,
  Opacity = 28,
  Margin = 29,
  Width = 30,
  Height = 31,
  Alignment = 32,
  PlateFit = 33,
  Padding = 34,
  SideMargin = 35,
  MotionDuration = 36,
  Other = 37,
};

class CaptionStyleEdit : public command_detail::ProjectEdit {
 public:
  CaptionStyleEdit(std::u16string label, std::uint64_t sequenceId, CaptionStyleField field,
                   Mutator mutator);
  ~CaptionStyleEdit() override;
  bool MergeWith(const crl::Command<Project>& next) override;

 private:
  std::uint64_t sequenceId_ = 0;
  CaptionStyleField field_ = CaptionStyleField::Other;
};

using CaptionStyleChange = std::function<void(CaptionStyle&)>;

// Edits the sequence's caption style in place. A sequence on the built-in default gets a project
// copy of it first ("Broadcast", or the project style of that name). A change may not rename the
// style or alter its id.
std::unique_ptr<crl::Command<Project>> EditCaptionStyle(std::uint64_t sequenceId,
                                                        std::u16string label,
                                                        CaptionStyleField field,
                                                        CaptionStyleChange change);
std::unique_ptr<crl::Command<Project>> EditCaptionStyle(std::uint64_t sequenceId,
                                                        std::u16string label,
                                                        CaptionStyleChange change);
// The project style named like the preset, made from the preset when there is none (the default
// preset needs none: style 0 is the default).
std::unique_ptr<crl::Command<Project>> UseCaptionStylePreset(std::uint64_t sequenceId,
                                                             CaptionStylePreset preset);
std::unique_ptr<crl::Command<Project>> UseCaptionStylePreset(std::uint64_t sequenceId,
                                                             std::uint64_t clipId,
                                                             CaptionStylePreset preset);
std::unique_ptr<crl::Command<Project>> SetSequenceCaptionStyle(std::uint64_t sequenceId,
                                                               std::uint64_t styleId);
// A source track that is not a transcript track of the sequence, and a style the project lacks,
// are stored as 0.
std::unique_ptr<crl::Command<Project>> SetSequenceCaptions(std::uint64_t sequenceId,
                                                           SequenceCaptions captions);
// Absent rules clear them; rules that cannot lay out a line are refused.
std::unique_ptr<crl::Command<Project>> SetSequenceReadingRules(
    std::uint64_t sequenceId, std::optional<TranscriptRules> rules);

// The first project style with exactly that name, or 0.
std::uint64_t FindCaptionStyleByName(const Project& project, std::u16string_view name);

}  // namespace rhv::project::commands
