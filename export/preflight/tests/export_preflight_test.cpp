#include "export/preflight/export_preflight.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "export/encoders/export_capabilities.h"
#include "platform/files/sibling_names.h"
#include "platform/testing/temp_folder.h"
#include "platform/text/text_conversion.h"
#include "project/testing/document_fixtures.h"

namespace rhv::exporting {
namespace {

using project::testing::Frames;
using Code = PreflightIssueCode;
using Severity = PreflightSeverity;

constexpr std::uint64_t kGiB = 1073741824;

// A file system of names: files, folders, and what cannot be written or replaced.
struct FakeFiles {
  std::set<std::u16string> files{u"/footage/a.mov"};
  std::set<std::u16string> folders{u"/", u"/out", u"/footage"};
  std::set<std::u16string> unwritable;
  std::set<std::u16string> unreplaceable;
  std::optional<std::uint64_t> free;
  std::vector<std::u16string> asked;  // canWriteFolder and canReplaceFile questions

  PreflightFileSystem Make() {
    PreflightFileSystem fs;
    fs.exists = [this](const std::filesystem::path& p) {
      return files.count(p.u16string()) != 0 || folders.count(p.u16string()) != 0;
    };
    fs.isFolder = [this](const std::filesystem::path& p) { return folders.count(p.u16string()) != 0; };
    fs.canWriteFolder = [this](const std::filesystem::path& p) {
      asked.push_back(u"write " + p.u16string());
      return unwritable.count(p.u16string()) == 0;
    };
    fs.canReplaceFile = [this](const std::filesystem::path& p) {
      asked.push_back(u"replace " + p.u16string());
      return unreplaceable.count(p.u16string()) == 0;
    };
    fs.freeSpace = [this](const std::filesystem::path&, std::uint64_t& bytes) {
      if (!free) return false;
      bytes = *free;
      return true;
    };
    return fs;
  }
};

// One clip of /footage/a.mov, frames 0 to 100 of the video track.
struct Scenario {
  project::testing::SmallProject doc;
  PreflightRequest request;
  FakeFiles files;
  std::shared_ptr<ExportCapabilities> capabilities;

  Scenario() {
    request.sequenceId = doc.sequenceId;
    request.destination = u"/out/film.mp4";
    request.formatId = "h264-mp4";
    request.container = kExportContainerMp4;
  }
  std::u16string Staging() const {
    return crl::platform::TemporarySiblingPath(std::filesystem::path(request.destination))
        .u16string();
  }
  PreflightResult Run() {
    return RunExportPreflight(doc.project, request, files.Make(), capabilities);
  }
};

struct Expected {
  Code code;
  Severity severity;
  std::string field;
  std::u16string message;
  std::u16string correction;
  std::vector<std::u16string> subjects;
};

std::string Describe(const PreflightFinding& f) {
  return std::string(PreflightIssueCodeName(f.code)) + " / " +
         crl::platform::NarrowText(f.message) + " / " + crl::platform::NarrowText(f.correction);
}

// Every sentence the preflight itself writes (the media sentences are walked with the media
// checks), each from the smallest change to a clean export.
TEST(ExportPreflightTest, EverySentence) {
  const std::u16string staging_name = [] {
    Scenario s;
    return FileNameText(s.Staging());
  }();
  struct Case {
    const char* what;
    std::function<void(Scenario&)> change;
    std::vector<Expected> want;
  };
  const Case cases[] = {
      {"clean", [](Scenario&) {}, {}},
      {"unknown sequence", [](Scenario& s) { s.request.sequenceId = 999999; s.request.destination.clear(); },
       {{Code::kNoSequence, Severity::kBlocking, "sequence", u"That sequence is not in the project.",
         u"Choose a sequence in the Project panel, then export again.", {}}}},
      {"empty sequence",
       [](Scenario& s) {
         s.request.sequenceId = project::testing::AddPlainSequence(s.doc.project, u"Empty");
       },
       {{Code::kEmptySequence, Severity::kBlocking, "sequence",
         u"The sequence has nothing to export.", u"Add a clip to the timeline, then export again.",
         {}}}},
      {"no destination", [](Scenario& s) { s.request.destination.clear(); },
       {{Code::kNoDestination, Severity::kBlocking, "destination",
         u"No file was chosen to export to.", u"Choose where to save the file, then export again.",
         {}}}},
      {"an FFmpeg protocol", [](Scenario& s) { s.request.destination = u"pipe:out.mp4"; },
       {{Code::kDestinationNotAbsolute, Severity::kBlocking, "destination",
         u"pipe:out.mp4 is not an absolute file path.",
         u"Choose the full path to the destination, then export again.", {}}}},
      {"a folder", [](Scenario& s) { s.request.destination = u"/out"; },
       {{Code::kDestinationIsFolder, Severity::kBlocking, "destination",
         u"The export destination is a folder, not a file.",
         u"Add a file name to the path, then export again.", {}}}},
      {"no folder", [](Scenario& s) { s.request.destination = u"/nowhere/film.mp4"; },
       {{Code::kDestinationFolderMissing, Severity::kBlocking, "destination",
         u"The folder for film.mp4 is not there.",
         u"Choose a folder that exists, then export again.", {}}}},
      {"folder not writable", [](Scenario& s) { s.files.unwritable.insert(u"/out"); },
       {{Code::kDestinationNotWritable, Severity::kBlocking, "destination",
         u"RHV cannot write to /out.", u"Choose a folder you can write to, then export again.",
         {}}}},
      {"folder not writable, check skipped",
       [](Scenario& s) {
         s.files.unwritable.insert(u"/out");
         s.request.skipFolderWriteCheck = true;
       },
       {}},
      {"file not replaceable",
       [](Scenario& s) {
         s.files.files.insert(u"/out/film.mp4");
         s.files.unreplaceable.insert(u"/out/film.mp4");
       },
       {{Code::kDestinationNotWritable, Severity::kBlocking, "destination",
         u"film.mp4 cannot be replaced. It is read-only or another program has it open.",
         u"Choose a different file name, or close the program using it, then export again.", {}},
        {Code::kDestinationExists, Severity::kInfo, "destination",
         u"film.mp4 already exists and will be replaced.",
         u"The existing file is kept until the new one is complete.", {u"film.mp4"}}}},
      {"extension of another container", [](Scenario& s) { s.request.destination = u"/out/film.mov"; },
       {{Code::kDestinationExtensionUnsupported, Severity::kBlocking, "destination",
         u"film.mov does not match the selected container.",
         u"Use .mp4 for this container, or choose the container that matches the file name.",
         {}}}},
      {"extension no format writes", [](Scenario& s) { s.request.destination = u"/out/film.webm"; },
       {{Code::kDestinationExtensionUnsupported, Severity::kBlocking, "destination",
         u"RHV does not write .webm files.",
         u"Name the file with one of these extensions: .mp4, .gif, .mov, .mxf, .mkv, .wav, .aac.",
         {}}}},
      {"unknown extension", [](Scenario& s) { s.request.destination = u"/out/film.xyz"; },
       {{Code::kDestinationExtensionUnsupported, Severity::kBlocking, "destination",
         u"RHV does not write .xyz files.",
         u"Name the file with one of these extensions: .mp4, .gif, .mov, .mxf, .mkv, .wav, .aac.",
         {}}}},
      {"no extension", [](Scenario& s) { s.request.destination = u"/out/film"; },
       {{Code::kDestinationExtensionUnsupported, Severity::kBlocking, "destination",
         u"film has no file extension.",
         u"Name the file with one of these extensions: .mp4, .gif, .mov, .mxf, .mkv, .wav, .aac.",
         {}}}},
      {"over a source",
       [](Scenario& s) {
         s.request.destination = u"/footage/a.mov";
         s.request.container = kExportContainerMov;
       },
       {{Code::kDestinationIsSource, Severity::kBlocking, "destination",
         u"a.mov is used by this sequence, so the export would write over media it is reading.",
         u"Choose a different file name, then export again.", {u"a.mov"}},
        {Code::kDestinationExists, Severity::kInfo, "destination",
         u"a.mov already exists and will be replaced.",
         u"The existing file is kept until the new one is complete.", {u"a.mov"}}}},
      {"staging over a source",
       [](Scenario& s) {
         project::MediaItem item;
         item.path = s.Staging();
         item.duration = Frames(1000);
         item.videoStreams = 1;
         const std::uint64_t id = s.doc.project.AddMedia(item, 0).id;
         s.doc.project.MutableSequence(s.doc.sequenceId)
             ->MutableTrack(s.doc.videoTrackId)
             ->AppendClip(project::testing::FrameClip(s.doc.project.NextId(),
                                                      project::ClipKind::Video, 100, 10, id));
         s.files.files.insert(s.Staging());
       },
       {{Code::kDestinationIsSource, Severity::kBlocking, "destination",
         staging_name +
             u" is used by this sequence, and the export stages the file it writes over that name.",
         u"Choose a different file name, then export again.", {staging_name}}}},
      {"staging file in the way", [](Scenario& s) { s.files.files.insert(s.Staging()); },
       {{Code::kStagingFileExists, Severity::kBlocking, "destination",
         u"A file is already at " + staging_name + u", where this export stages the file it writes.",
         u"Move or rename that file, then export again.", {staging_name}}}},
      {"not enough space",
       [](Scenario& s) {
         s.request.estimatedBytes = 2 * kGiB;
         s.files.free = 22 * kGiB / 10;
       },
       {{Code::kNotEnoughSpace, Severity::kWarning, "destination",
         u"This export is about 2.0 GB and 2.2 GB is free on that drive.",
         u"Free up space or choose a different drive. Starting anyway can fill the disk before "
         u"the render finishes.",
         {}}}},
      {"enough space",
       [](Scenario& s) {
         s.request.estimatedBytes = 2 * kGiB;
         s.files.free = 24 * kGiB / 10;
       },
       {}},
      {"existing destination", [](Scenario& s) { s.files.files.insert(u"/out/film.mp4"); },
       {{Code::kDestinationExists, Severity::kInfo, "destination",
         u"film.mp4 already exists and will be replaced.",
         u"The existing file is kept until the new one is complete.", {u"film.mp4"}}}},
      {"existing sidecar",
       [](Scenario& s) {
         s.request.captionMode = 2;
         s.files.files.insert(u"/out/film.srt");
       },
       {{Code::kSidecarExists, Severity::kWarning, "destination",
         u"film.srt already exists and this export will replace it.",
         u"Rename that file first if it holds corrections you want to keep.", {u"film.srt"}}}},
      {"sidecar named like the destination",
       [](Scenario& s) {
         s.request.captionMode = 2;
         s.request.destination = u"/out/film.srt";
         s.request.container = kExportContainerMp4;
         s.files.files.insert(u"/out/film.srt");
       },
       {{Code::kDestinationExtensionUnsupported, Severity::kBlocking, "destination",
         u"RHV does not write .srt files.",
         u"Name the file with one of these extensions: .mp4, .gif, .mov, .mxf, .mkv, .wav, .aac.",
         {}},
        {Code::kDestinationExists, Severity::kInfo, "destination",
         u"film.srt already exists and will be replaced.",
         u"The existing file is kept until the new one is complete.", {u"film.srt"}}}},
      {"spoken word captions",
       [](Scenario& s) {
         project::CaptionStyle style;
         style.name = u"Karaoke";
         style.highlight.enabled = true;
         const std::uint64_t styleId = s.doc.project.AddCaptionStyle(style).id;
         project::Sequence* sequence = s.doc.project.MutableSequence(s.doc.sequenceId);
         sequence->Detach().captions = {true, 0, styleId};
         project::Track& track = sequence->AddTranscriptTrack(s.doc.project.NextId(), u"Words");
         track.AppendClip(project::testing::FrameClip(s.doc.project.NextId(),
                                                      project::ClipKind::Transcript, 0, 10));
       },
       {{Code::kSpokenWordNeedsBurnIn, Severity::kWarning, "captions",
         u"Spoken Word is a picture effect. Turn on Burn In Captions to deliver it.",
         u"Choose Include on the Sequence Caption Overlay row, or set burn_in_captions true, to "
         u"put it in the file.",
         {}}}},
      {"unknown format",
       [](Scenario& s) {
         s.capabilities = std::make_shared<ExportCapabilities>();
         s.capabilities->probed = true;
         s.request.formatId = "nope";
       },
       {{Code::kEncoderUnavailable, Severity::kBlocking, "format",
         u"That format cannot be written on this computer.",
         u"Choose another format, then export again.", {}}}},
      {"format without an entry",
       [](Scenario& s) {
         s.capabilities = std::make_shared<ExportCapabilities>();
         s.capabilities->probed = true;
       },
       {{Code::kEncoderUnavailable, Severity::kBlocking, "format",
         u"H.264 MP4 cannot be written on this computer.",
         u"Choose another format, then export again.", {}}}},
      {"format not available",
       [](Scenario& s) {
         s.capabilities = std::make_shared<ExportCapabilities>();
         s.capabilities->probed = true;
         FormatCapability entry;
         entry.formatId = "h264-mp4";
         entry.availability = FormatAvailability::kNoVideoEncoder;
         entry.message = u"This build of FFmpeg has no H.264 encoder.";
         s.capabilities->entries.push_back(entry);
       },
       {{Code::kEncoderUnavailable, Severity::kBlocking, "format",
         u"H.264 MP4 cannot be written on this computer.",
         u"This build of FFmpeg has no H.264 encoder.", {}}}},
      {"no hardware encoder",
       [](Scenario& s) {
         s.capabilities = std::make_shared<ExportCapabilities>();
         s.capabilities->probed = true;
         FormatCapability entry;
         entry.formatId = "h264-mp4";
         entry.availability = FormatAvailability::kAvailable;
         entry.hardwareReason = u"No hardware encoder on this computer accepted this format";
         s.capabilities->entries.push_back(entry);
         s.request.hardwareEncoderRequested = true;
       },
       {{Code::kEncoderUnavailable, Severity::kBlocking, "performance",
         u"H.264 MP4 cannot use hardware encoding on this computer.",
         u"No hardware encoder on this computer accepted this format. Choose Automatic or "
         u"Software, then export again.",
         {}}}},
      {"capabilities not probed yet",
       [](Scenario& s) {
         s.capabilities = std::make_shared<ExportCapabilities>();
         s.request.formatId = "nope";
       },
       {}},
      {"no streams",
       [](Scenario& s) {
         s.request.exportVideo = false;
         s.request.exportAudio = false;
       },
       {{Code::kEncoderUnavailable, Severity::kBlocking, "format",
         u"Neither video nor audio is selected for export.",
         u"Turn on Export Video or Export Audio, then export again.", {}}}},
  };
  for (const Case& c : cases) {
    Scenario s;
    c.change(s);
    const PreflightResult result = s.Run();
    ASSERT_EQ(result.findings.size(), c.want.size()) << c.what << ": "
        << (result.findings.empty() ? std::string() : Describe(result.findings[0]));
    for (size_t i = 0; i < c.want.size(); ++i) {
      const PreflightFinding& f = result.findings[i];
      const Expected& w = c.want[i];
      EXPECT_EQ(f.code, w.code) << c.what;
      EXPECT_EQ(f.severity, w.severity) << c.what;
      EXPECT_EQ(f.field, w.field) << c.what;
      EXPECT_EQ(f.message, w.message) << c.what;
      EXPECT_EQ(f.correction, w.correction) << c.what;
      EXPECT_EQ(f.subjects, w.subjects) << c.what;
      EXPECT_EQ(f.subjectCount, w.subjects.size()) << c.what;
    }
  }
}

TEST(ExportPreflightTest, FolderChecksAskOnlyWhatTheyNeed) {
  Scenario s;
  s.files.unwritable.insert(u"/out");
  s.Run();
  EXPECT_EQ(s.files.asked, std::vector<std::u16string>{u"write /out"});
  Scenario skipped;
  skipped.request.skipFolderWriteCheck = true;
  skipped.Run();
  EXPECT_EQ(skipped.files.asked, std::vector<std::u16string>{u"replace /out/film.mp4"});
}

TEST(ExportPreflightTest, SpaceIsMeasuredOnlyWithAnEstimate) {
  Scenario s;
  s.files.free = 5 * kGiB;
  PreflightResult result = s.Run();
  EXPECT_FALSE(result.availableKnown);
  EXPECT_EQ(result.estimatedBytes, 0u);
  s.request.estimatedBytes = kGiB;
  result = s.Run();
  EXPECT_TRUE(result.availableKnown);
  EXPECT_EQ(result.availableBytes, 5 * kGiB);
  EXPECT_EQ(result.estimatedBytes, kGiB);
}

TEST(ExportPreflightTest, RangeFollowsTheRequestOrTheMarks) {
  // An offline clip at frames 200 to 210 is reported only when the range reaches it.
  struct Case {
    std::int64_t start, end;
    bool useInOut;
    std::int64_t in, out;
    bool reported;
  };
  const Case cases[] = {
      {0, 0, false, 0, 0, true},                      // whole sequence
      {Frames(0), Frames(100), false, 0, 0, false},   // explicit range
      {0, 0, true, Frames(0), Frames(50), false},     // in and out marks
      {0, 0, true, Frames(60), Frames(60), true},     // in not before out: whole sequence
      {Frames(5), Frames(5), true, Frames(150), Frames(205), true},
  };
  for (const Case& c : cases) {
    Scenario s;
    project::MediaItem item;
    item.path = u"/footage/gone.mov";
    item.duration = Frames(1000);
    item.videoStreams = 1;
    const std::uint64_t id = s.doc.project.AddMedia(item, 0).id;
    s.doc.project.MutableMedia(id)->offline = true;
    const std::uint64_t clip = s.doc.AddClip(s.doc.videoTrackId, 200, 10);
    s.doc.project.MutableSequence(s.doc.sequenceId)
        ->MutableTrack(s.doc.videoTrackId)
        ->MutableClip(clip)
        ->sourceId = id;
    project::Sequence* sequence = s.doc.project.MutableSequence(s.doc.sequenceId);
    sequence->Detach().inPoint = c.in;
    sequence->Detach().outPoint = c.out;
    s.request.rangeStart = c.start;
    s.request.rangeEnd = c.end;
    s.request.useInOut = c.useInOut;
    const PreflightResult result = s.Run();
    const bool reported = std::any_of(result.findings.begin(), result.findings.end(),
                                      [](const PreflightFinding& f) {
                                        return f.code == Code::kMediaOffline;
                                      });
    EXPECT_EQ(reported, c.reported) << c.start << " " << c.end << " " << c.in << " " << c.out;
  }
}

TEST(ExportPreflightTest, NamesSummaryAndRefusals) {
  const std::vector<std::string_view> names{
      "ok", "export_no_sequence", "export_empty_sequence", "export_no_destination",
      "export_destination_not_absolute", "export_destination_is_folder",
      "export_destination_folder_missing", "export_destination_not_writable",
      "export_destination_extension_unsupported", "export_destination_is_source",
      "export_staging_file_exists", "export_media_offline", "export_media_missing",
      "export_media_file_missing", "export_media_file_changed", "export_not_enough_space",
      "export_destination_exists", "export_sidecar_exists", "export_spoken_word_needs_burn_in",
      "export_unknown_format", "export_unknown_preset", "export_settings_invalid",
      "export_encoder_unavailable"};
  for (size_t i = 0; i < names.size(); ++i)
    EXPECT_EQ(PreflightIssueCodeName(static_cast<Code>(i)), names[i]);
  EXPECT_EQ(PreflightIssueCodeName(static_cast<Code>(99)), "export_refused");
  EXPECT_EQ(PreflightIssueCodeName(static_cast<Code>(-1)), "export_refused");
  EXPECT_EQ(PreflightSeverityName(Severity::kInfo), "info");
  EXPECT_EQ(PreflightSeverityName(Severity::kWarning), "warning");
  EXPECT_EQ(PreflightSeverityName(Severity::kBlocking), "blocking");
  EXPECT_EQ(PreflightSeverityName(static_cast<Severity>(7)), "info");

  struct Refusal {
    std::string_view refusal;
    Code code;
    std::u16string correction;
    std::string field;
  };
  const Refusal refusals[] = {
      {"export_unknown_preset", Code::kUnknownPreset,
       u"Ask list_export_presets for the preset ids available on this machine.", "preset"},
      {"export_unknown_format", Code::kUnknownFormat,
       u"Ask export_capabilities for the formats RHV writes.", "format"},
      {"export_settings_invalid", Code::kSettingsInvalid, u"", "settings"},
      {"export_no_sequence", Code::kNoSequence, u"", "sequence"},
      {"export_empty_sequence", Code::kEmptySequence, u"", "sequence"},
      {"export_busy", Code::kEncoderUnavailable,
       u"Ask export_capabilities for the formats RHV writes.", "format"},
  };
  for (const Refusal& r : refusals) {
    const PreflightFinding f = FindingFromRefusal(r.refusal, u"Why.");
    EXPECT_EQ(f.code, r.code) << r.refusal;
    EXPECT_EQ(f.severity, Severity::kBlocking);
    EXPECT_EQ(f.message, u"Why.");
    EXPECT_EQ(f.correction, r.correction) << r.refusal;
    EXPECT_EQ(f.field, r.field) << r.refusal;
    EXPECT_TRUE(f.subjects.empty());
  }

  PreflightResult result;
  EXPECT_FALSE(result.HasBlockingIssue());
  EXPECT_EQ(result.BlockingSummary(), u"");
  result.findings.emplace_back(Code::kDestinationExists, Severity::kInfo, u"Info.", u"Fine.",
                               "destination", std::vector<std::u16string>{}, 0);
  result.findings.push_back(FindingFromRefusal("export_settings_invalid", u"Bad settings."));
  result.findings.push_back(FindingFromRefusal("export_unknown_format", u"Bad format."));
  EXPECT_TRUE(result.HasBlockingIssue());
  EXPECT_EQ(result.FirstBlockingFinding(), &result.findings[1]);
  EXPECT_EQ(result.BlockingSummary(), u"Bad settings.");
  result.findings.erase(result.findings.begin() + 1);
  EXPECT_EQ(result.BlockingSummary(),
            u"Bad format. Ask export_capabilities for the formats RHV writes.");
  // Subjects are capped at four; the count keeps the total.
  const PreflightFinding many(Code::kMediaOffline, Severity::kBlocking, u"m", u"c", "media",
                              {u"a", u"b", u"c", u"d", u"e"}, 5);
  EXPECT_EQ(many.subjects.size(), 4u);
  EXPECT_EQ(many.subjectCount, 5u);
}

TEST(ExportPreflightTest, SizeEstimateAndText) {
  const std::int64_t second = crl::kTicksPerSecond;
  EXPECT_EQ(EstimateExportBytes(8000000, 0, 10 * second), 10000000u);
  EXPECT_EQ(EstimateExportBytes(8000000, 192000, 10 * second), 10240000u);
  EXPECT_EQ(EstimateExportBytes(-5, 8000, second), 1000u);
  EXPECT_EQ(EstimateExportBytes(8000000, 0, 0), 0u);
  EXPECT_EQ(EstimateExportBytes(0, -1, second), 0u);
  EXPECT_EQ(EstimateExportBytes(INT64_MAX, INT64_MAX, INT64_MAX), UINT64_MAX);
  const struct {
    std::uint64_t bytes;
    const char16_t* text;
  } sizes[] = {{0, u"1 KB"},          {1048575, u"1024 KB"}, {1048576, u"1 MB"},
               {1073741823, u"1024 MB"}, {kGiB, u"1.0 GB"},  {23 * kGiB / 10, u"2.3 GB"}};
  for (const auto& s : sizes)
    EXPECT_EQ(PreflightSizeText(s.bytes), s.text) << s.bytes;
}

TEST(ExportPreflightTest, SameFileByIdentityElsePath) {
  PreflightFileSystem files;
  EXPECT_FALSE(files.SameFile("", "/a"));
  EXPECT_TRUE(files.SameFile("/a/b/../c.mov", "/a/c.mov"));
  EXPECT_FALSE(files.SameFile("/a/C.mov", "/a/c.mov"));  // names differ by case on this system
  files.identity = [](const std::filesystem::path& p) {
    crl::platform::FileIdentity id;
    id.valid = p.filename() != "unknown.mov";
    id.volume_serial = 1;
    id.file_id = p.filename() == "link.mov" ? u"target.mov" : p.filename().u16string();
    return id;
  };
  EXPECT_TRUE(files.SameFile("/x/link.mov", "/y/target.mov"));
  EXPECT_FALSE(files.SameFile("/x/a.mov", "/x/b.mov"));
  EXPECT_TRUE(files.SameFile("/x/unknown.mov", "/x/./unknown.mov"));  // paths decide
}

TEST(ExportPreflightTest, TheRealFileSystemAnswers) {
  const crl::platform::testing::TempFolder folder("rhv-preflight");
  const std::filesystem::path file = folder.path() / "clip.mov";
  std::ofstream(file) << "x";
  const PreflightFileSystem files = RealPreflightFileSystem();
  EXPECT_TRUE(files.exists(file));
  EXPECT_FALSE(files.exists(folder.path() / "none.mov"));
  EXPECT_TRUE(files.isFolder(folder.path()));
  EXPECT_FALSE(files.isFolder(file));
  EXPECT_TRUE(files.canWriteFolder(folder.path()));
  EXPECT_TRUE(files.canReplaceFile(file));
  EXPECT_FALSE(files.canReplaceFile(folder.path()));
  std::uint64_t bytes = 0;
  EXPECT_TRUE(files.freeSpace(file, bytes));
  EXPECT_GT(bytes, 0u);
  EXPECT_FALSE(files.freeSpace("", bytes));
  EXPECT_TRUE(files.identity(file).valid);
  EXPECT_TRUE(files.SameFile(file, folder.path() / "." / "clip.mov"));
}

}  // namespace
}  // namespace rhv::exporting
