#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "export/preflight/export_preflight.h"
#include "export/request/export_request.h"
#include "platform/testing/temp_folder.h"
#include "platform/text/text_conversion.h"
#include "project/testing/document_fixtures.h"

namespace rhv::exporting {
namespace {

using project::testing::Frames;

RenderSettings ValidSettings() {
  RenderSettings settings;
  settings.version = kRenderSettingsVersion;
  return settings;
}

// A 100-frame clip at the start of a 25 fps sequence, a second (offline) file at frames
// 200..250, and an empty second sequence.
struct RequestDocument : project::testing::SmallProject {
  std::uint64_t offlineMedia = 0;
  std::uint64_t emptySequence = 0;

  RequestDocument() {
    project::MediaItem item;
    item.name = u"Interview";
    item.path = u"/footage/interview.mov";
    item.duration = Frames(1000);
    item.videoStreams = 1;
    offlineMedia = project.AddMedia(item, 0).id;
    project.MutableMedia(offlineMedia)->offline = true;
    const project::Clip clip = project::testing::FrameClip(
        project.NextId(), project::ClipKind::Video, 200, 50, offlineMedia);
    EXPECT_TRUE(project.MutableSequence(sequenceId)->MutableTrack(videoTrackId)->InsertClip(clip));
    emptySequence = project::testing::AddPlainSequence(project, u"Empty");
  }

  ExportArguments Arguments() const {
    ExportArguments arguments;
    arguments.sequenceId = sequenceId;
    arguments.outputPath = u"/exports/out.mp4";
    arguments.settings = ValidSettings();
    arguments.rangeStart = 0;
    arguments.rangeEnd = Frames(100);
    return arguments;
  }
};

TEST(ExportRequestTest, RefusalsCarryTheirMessageAndCode) {
  RequestDocument doc;
  struct Case {
    const char* name;
    std::function<void(ExportArguments&)> change;
    std::int32_t code;
    std::u16string message;  // exact unless `prefixOnly`
    bool prefixOnly = false;
  };
  const std::u16string rangeText =
      u"Set an export range that starts and ends within the sequence, with the end after the "
      u"start.";
  const std::vector<Case> cases = {
      {"no sequence", [](ExportArguments& a) { a.sequenceId = 999; }, 1,
       u"That sequence is not in the project."},
      {"empty sequence", [&](ExportArguments& a) { a.sequenceId = doc.emptySequence; }, 2,
       u"The sequence has nothing to export."},
      {"no path", [](ExportArguments& a) { a.outputPath.clear(); }, 3,
       u"An export needs an output path."},
      {"pipe protocol", [](ExportArguments& a) { a.outputPath = u"pipe:1"; }, 4,
       u"pipe:1 is not an absolute file path. Choose the full path to the destination, then "
       u"export again."},
      {"tcp protocol", [](ExportArguments& a) { a.outputPath = u"tcp://10.0.0.1:9/x.mp4"; }, 4,
       u"tcp://10.0.0.1:9/x.mp4 is not an absolute", true},
      {"relative path", [](ExportArguments& a) { a.outputPath = u"out.mp4"; }, 4,
       u"out.mp4 is not an absolute", true},
      {"negative start", [](ExportArguments& a) { a.rangeStart = -1; a.rangeEnd = 10; }, 21,
       rangeText},
      {"end before start",
       [](ExportArguments& a) { a.rangeStart = Frames(10); a.rangeEnd = Frames(5); }, 21,
       rangeText},
      {"end beyond duration", [](ExportArguments& a) { a.rangeEnd = Frames(251); }, 21, rangeText},
      {"settings version", [](ExportArguments& a) { a.settings.version = 3; }, 21,
       u"Export settings are invalid: ", true},
      {"level", [](ExportArguments& a) { a.settings.level = 10; }, 21,
       u"Video level 1.0 cannot carry the resolved output size, frame rate, profile, and bitrate."},
      {"no transcript cues",
       [](ExportArguments& a) {
         a.settings.captionMode = 3;
         a.settings.captionsFromSequence = true;
       },
       21, u"The sequence has no transcript cues to export."},
      {"offline in range", [](ExportArguments& a) { a.rangeEnd = Frames(220); }, 11, u"", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExportArguments arguments = doc.Arguments();
    c.change(arguments);
    const ExportEntryOutcome outcome = BuildExportRequest(doc.project, arguments);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.code, c.code);
    if (c.prefixOnly) {
      EXPECT_EQ(outcome.message.substr(0, c.message.size()), c.message)
          << crl::platform::NarrowText(outcome.message);
    } else {
      EXPECT_EQ(outcome.message, c.message) << crl::platform::NarrowText(outcome.message);
    }
    EXPECT_EQ(outcome.request.sequenceId, 0u);
  }
}

TEST(ExportRequestTest, OfflineRefusalJoinsMessageAndCorrection) {
  RequestDocument doc;
  ExportArguments arguments = doc.Arguments();
  arguments.rangeEnd = Frames(220);
  const ExportEntryOutcome outcome = BuildExportRequest(doc.project, arguments);
  const auto findings = MediaAvailabilityFindings(doc.project, doc.Seq(), 0, Frames(220));
  ASSERT_FALSE(findings.empty());
  EXPECT_EQ(outcome.message, findings.front().message + u" " + findings.front().correction);
  // Without a range the whole sequence is checked.
  arguments.rangeEnd = 0;
  EXPECT_EQ(BuildExportRequest(doc.project, arguments).code, 11);
}

TEST(ExportRequestTest, ValidationProblemsAreJoinedWithOneSpace) {
  ExportRequest request;
  RenderSettings settings = ValidSettings();
  settings.width = -5;
  settings.audioBitRate = -1;
  const std::vector<std::string> problems = ValidateRenderSettings(settings);
  ASSERT_GE(problems.size(), 2u);
  std::string expected;
  for (const std::string& p : problems) expected += (expected.empty() ? "" : " ") + p;
  std::string error;
  EXPECT_FALSE(ApplyRenderSettings(settings, &request, &error));
  EXPECT_EQ(error, expected);
  EXPECT_FALSE(ApplyRenderSettings(ValidSettings(), nullptr, &error));
  EXPECT_EQ(error, "No export request destination was provided.");
}

TEST(ExportRequestTest, LutLooksLoadTheirFile) {
  crl::platform::testing::TempFolder folder;
  ASSERT_FALSE(folder.path().empty());
  RequestDocument doc;
  ExportArguments arguments = doc.Arguments();
  arguments.settings.look = true;
  arguments.settings.lookKind = 1;
  arguments.settings.lutPath = (folder.path() / "missing.cube").u16string();
  ExportEntryOutcome outcome = BuildExportRequest(doc.project, arguments);
  EXPECT_EQ(outcome.code, 21);
  const std::u16string prefix =
      u"Export settings are invalid: The applied LUT could not be loaded: ";
  EXPECT_EQ(outcome.message.substr(0, prefix.size()), prefix);
  EXPECT_GT(outcome.message.size(), prefix.size());  // the reader's reason follows

  const std::filesystem::path cube = folder.path() / "look.cube";
  std::ofstream(cube) << "LUT_3D_SIZE 2\n"
                         "0 0 0\n1 0 0\n0 1 0\n1 1 0\n0 0 1\n1 0 1\n0 1 1\n1 1 1\n";
  arguments.settings.lutPath = cube.u16string();
  outcome = BuildExportRequest(doc.project, arguments);
  ASSERT_TRUE(outcome.ok) << crl::platform::NarrowText(outcome.message);
  EXPECT_NE(outcome.request.loadedLut, nullptr);
  arguments.settings.lookKind = 0;
  EXPECT_EQ(BuildExportRequest(doc.project, arguments).request.loadedLut, nullptr);
}

TEST(ExportRequestTest, RangesAndCopiedFields) {
  RequestDocument doc;
  struct Case {
    const char* name;
    std::int64_t start, end;
    bool workArea;
    std::int64_t areaIn, areaOut;
    std::int64_t expectStart, expectEnd;
  };
  const std::int64_t duration = doc.Seq().Duration();
  const std::vector<Case> cases = {
      {"0 to 0 is no range", 0, 0, false, 0, 0, 0, 0},
      {"end at the duration", Frames(10), duration, false, 0, 0, Frames(10), duration},
      {"explicit wins over work area", Frames(1), Frames(2), true, Frames(3), Frames(4), Frames(1),
       Frames(2)},
      {"work area", 0, 0, true, Frames(3), Frames(40), Frames(3), Frames(40)},
      {"work area reversed", 0, 0, true, Frames(40), Frames(3), 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    project::Sequence::Data& data = doc.project.MutableSequence(doc.sequenceId)->Detach();
    data.workAreaIn = c.areaIn;
    data.workAreaOut = c.areaOut;
    ExportArguments arguments = doc.Arguments();
    arguments.rangeStart = c.start;
    arguments.rangeEnd = c.end;
    arguments.useWorkArea = c.workArea;
    // The clip at frames 200 to 250 is offline only for the ranges that end before it.
    doc.project.MutableMedia(doc.offlineMedia)->offline = c.expectEnd != 0 && c.expectEnd <= Frames(200);
    const ExportEntryOutcome outcome = BuildExportRequest(doc.project, arguments);
    ASSERT_TRUE(outcome.ok) << crl::platform::NarrowText(outcome.message);
    EXPECT_EQ(outcome.request.rangeStart, c.expectStart);
    EXPECT_EQ(outcome.request.rangeEnd, c.expectEnd);
  }

  ExportArguments arguments = doc.Arguments();
  arguments.settings.exportVideo = false;
  arguments.settings.encoderPerformance = 1;
  arguments.settings.gifLoop = 70000;
  arguments.requireHardwareEncoder = true;
  const ExportEntryOutcome outcome = BuildExportRequest(doc.project, arguments);
  ASSERT_TRUE(outcome.ok) << crl::platform::NarrowText(outcome.message);
  const ExportRequest& request = outcome.request;
  EXPECT_EQ(request.settings.videoCodec, 0);
  EXPECT_EQ(request.settings.audioCodec, arguments.settings.audioCodec);
  EXPECT_FALSE(request.allowHardwareEncoder);
  EXPECT_TRUE(request.requireHardwareEncoder);
  EXPECT_EQ(request.settings.gifLoop, 65535);
  EXPECT_EQ(request.outputPath, u"/exports/out.mp4");
  EXPECT_EQ(request.sequenceId, doc.sequenceId);
  // The job's project is its own: editing the caller's leaves it alone.
  EXPECT_FALSE(request.project.SharesDataWith(doc.project));
  doc.project.SetName(u"Changed");
  EXPECT_NE(request.project->name, u"Changed");
}

}  // namespace
}  // namespace rhv::exporting
