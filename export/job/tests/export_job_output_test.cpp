#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "export/job/export_job_output.h"
#include "export/staging/export_staging_journal.h"
#include "platform/testing/temp_folder.h"

namespace rhv::exporting {
namespace {

namespace fs = std::filesystem;

std::string ReadWhole(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

bool WriteText(const fs::path& path, const std::string& text) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << text;
  return file.good();
}

std::size_t CountEntries(const fs::path& folder) {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++n;
  return n;
}

struct OutputFolders {
  crl::platform::testing::TempFolder root;
  fs::path destination;
  fs::path journal;
  OutputFolders() {
    destination = root.path() / "out" / "film.mp4";
    journal = root.path() / "journal";
    fs::create_directories(destination.parent_path());
    fs::create_directories(journal);
  }
};

TEST(ExportJobOutputTest, PublishesUnderAStagingRecordThatGoesAfterwards) {
  OutputFolders f;
  ASSERT_FALSE(f.root.path().empty());
  ExportStagingRecord seen;
  std::string error;
  const std::int32_t status = PublishExportOutput(
      f.destination, f.journal,
      [&](const fs::path& temporary) {
        // While the file is written, the journal names exactly this file.
        EXPECT_EQ(CountEntries(f.journal), 1u);
        seen = ReadExportStagingRecord(fs::directory_iterator(f.journal)->path());
        EXPECT_EQ(seen.stagingPath, temporary);
        return WriteText(temporary, "picture");
      },
      &error);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(error.empty());
  EXPECT_TRUE(seen.valid);
  EXPECT_EQ(seen.outputPath, f.destination);
  EXPECT_EQ(ReadWhole(f.destination), "picture");
  EXPECT_EQ(CountEntries(f.journal), 0u);
  EXPECT_EQ(CountEntries(f.destination.parent_path()), 1u);  // no temporary left
}

TEST(ExportJobOutputTest, FailedWritesAndBusyDestinationsInstallNothing) {
  OutputFolders f;
  ASSERT_TRUE(WriteText(f.destination, "before"));
  std::string error;
  std::int32_t status = PublishExportOutput(
      f.destination, f.journal,
      [&](const fs::path& temporary) {
        WriteText(temporary, "half");
        error = "The encoder refused the frame.";
        return false;
      },
      &error);
  EXPECT_EQ(status, 3);
  EXPECT_EQ(error, "The encoder refused the frame.");  // the writer's own sentence stays
  EXPECT_EQ(ReadWhole(f.destination), "before");
  EXPECT_EQ(CountEntries(f.journal), 0u);
  EXPECT_EQ(CountEntries(f.destination.parent_path()), 1u);

  std::string inner;
  std::int32_t innerStatus = -1;
  error.clear();
  status = PublishExportOutput(
      f.destination, f.journal,
      [&](const fs::path& temporary) {
        innerStatus = PublishExportOutput(
            f.destination, {}, [](const fs::path& t) { return WriteText(t, "other"); }, &inner);
        return WriteText(temporary, "after");
      },
      &error);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(innerStatus, 4);
  EXPECT_EQ(inner,
            "Another Corlane export is publishing to this destination. Wait for it to finish or "
            "choose a different file.");
  EXPECT_EQ(ReadWhole(f.destination), "after");
  EXPECT_EQ(CountEntries(f.journal), 0u);

  EXPECT_EQ(ExportPublishStatusText(6), "The completed export could not be installed.");
  EXPECT_EQ(ExportPublishStatusText(3), "");
}

TEST(ExportJobOutputTest, SideFilesWarnAndKeepTheSuccess) {
  OutputFolders f;
  ExportRequest request;
  request.outputPath = f.destination.u16string();
  request.settings.metadataMode = 2;
  request.settings.metadata.title = u"Film";
  request.settings.captionMode = 3;  // but no caption track
  request.settings.loudness.writeReport = true;  // the report of a pass that was switched off
  ExportJobCompleted result;
  result.success = true;
  LoudnessReport report;
  WriteExportSideFiles(request, 0, 254016000000, {25, 1}, &report, result);
  EXPECT_TRUE(result.success);
  EXPECT_TRUE(fs::exists(f.destination.parent_path() / "film.xmp"));
  EXPECT_NE(ReadWhole(f.destination.parent_path() / "film.xmp").find("Film"), std::string::npos);
  EXPECT_EQ(result.warningsText,
            "The caption sidecar could not be installed. The loudness report request is invalid.");
  EXPECT_TRUE(result.errorText.empty());

  ExportJobCompleted good;
  request.settings.metadataMode = 0;
  request.settings.captionSidecarFormat = 1;
  request.captionTrack = std::make_shared<const CaptionTrack>(
      CaptionTrack{{{0, 254016000000, u"Hello"}}});
  request.settings.loudness.enabled = true;
  WriteExportSideFiles(request, 0, 2 * 254016000000, {25, 1}, &report, good);
  EXPECT_TRUE(good.warningsText.empty()) << good.warningsText;
  EXPECT_NE(ReadWhole(f.destination.parent_path() / "film.vtt").find("Hello"), std::string::npos);
  EXPECT_TRUE(fs::exists(f.destination.parent_path() / "film_LoudnessLog.xml"));
}

TEST(ExportJobOutputTest, SourceFrameErrors) {
  ExportSourceFailure failure;
  EXPECT_EQ(ExportSourceFrameError(failure), "A source frame could not be rendered.");
  failure.itemName = u"Drone";
  failure.hint = u"Reconnect the drive.";
  EXPECT_EQ(ExportSourceFrameError(failure),
            "A source frame could not be rendered (Drone). Reconnect the drive.");
  failure.decoderMessage = "Invalid data found when processing input";
  EXPECT_EQ(ExportSourceFrameError(failure), "Invalid data found when processing input");
  EXPECT_EQ(ExportSourceFailureCode(0), "offline_media");
  EXPECT_EQ(ExportSourceFailureCode(5), "invalid_graphic_definition");
  EXPECT_EQ(ExportSourceFailureCode(17), "source_failure");

  ExportJobCompleted result;
  AddExportWarning(result, "The XMP sidecar could not be installed.");
  result.errorText = "Disk full.";
  AddExportWarning(result, "The caption sidecar could not be installed.");
  EXPECT_EQ(result.warningsText, "The XMP sidecar could not be installed. Disk full.");
  EXPECT_TRUE(result.errorText.empty());
}

}  // namespace
}  // namespace rhv::exporting
