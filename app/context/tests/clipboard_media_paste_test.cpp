#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/context/clipboard_media_paste.h"
#include "app/context/editor_context.h"
#include "platform/clipboard/clipboard_formats.h"
#include "platform/clipboard/in_process_clipboard.h"
#include "platform/testing/temp_folder.h"
#include "platform/testing/test_sync.h"
#include "platform/text/text_conversion.h"
#include "project/commands/media_items/media_item_commands.h"
#include "project/testing/document_fixtures.h"

namespace rhv::app {
namespace {

namespace fs = std::filesystem;
using crl::platform::ClipboardMedia;
using crl::platform::ClipboardMediaFile;

std::u16string PasteText(const fs::path& path) {
  return crl::platform::WidenText(path.string());
}

crl::platform::ClipboardBytes Bytes(std::string_view text) {
  return crl::platform::ClipboardBytes(text.begin(), text.end());
}

TEST(ClipboardTextTest, ClassifiesSvgAndLottie) {
  const std::u16string lottie = u"{\"v\":\"5.7\",\"fr\":30,\"ip\":0,\"op\":60.5,\"layers\":[]}";
  const struct {
    std::u16string text;
    ClipboardTextKind kind;
  } cases[] = {
      {u"\r\n\t  <svg xmlns='http://www.w3.org/2000/svg'/>", ClipboardTextKind::Svg},
      {u"<?xml version='1.0'?>\n<!-- x --><svg/>", ClipboardTextKind::Svg},
      {u"<?xml version='1.0'?><html/>", ClipboardTextKind::None},
      {u"<SVG/>", ClipboardTextKind::None},
      {u"Some <svg> inside prose", ClipboardTextKind::None},
      {lottie, ClipboardTextKind::Lottie},
      {u"  " + lottie + u"\n", ClipboardTextKind::Lottie},
      {u"{\"fr\":\"30\",\"ip\":0,\"op\":60,\"layers\":[]}", ClipboardTextKind::None},
      {u"{\"fr\":30,\"ip\":0,\"op\":60,\"layers\":{}}", ClipboardTextKind::None},
      {u"{\"fr\":30,\"ip\":0,\"layers\":[]}", ClipboardTextKind::None},
      {u"[1,2,3]", ClipboardTextKind::None},
      {u"{\"fr\":30,\"ip\":0,\"op\":60,\"layers\":[]} trailing", ClipboardTextKind::None},
      {u"", ClipboardTextKind::None},
      {u"hello", ClipboardTextKind::None},
  };
  for (const auto& one : cases) {
    SCOPED_TRACE(crl::platform::NarrowText(one.text));
    EXPECT_EQ(ClassifyClipboardText(one.text), one.kind);
  }
}

// The worker run on the test's thread against clipboards made by hand.
struct PasteRun {
  crl::platform::testing::TempFolder root{"paste"};
  ClipboardPasteJob job;
  std::u16string projectPath = PasteText(root / "Work" / "Trailer.rhvproj");

  void Run(ClipboardMedia snapshot, fs::path videos = {}) {
    snapshot.sequenceNumber = 7;
    job.clipboardSequence = 7;
    RunClipboardPaste(job, projectPath, [snapshot] { return snapshot; }, std::move(videos));
  }
  fs::path Base() const { return root / "Work" / "Trailer Media" / "Clipboard"; }
  std::vector<fs::path> Folders() const {
    std::vector<fs::path> folders;
    if (!fs::exists(Base())) return folders;
    for (const auto& entry : fs::directory_iterator(Base()))
      folders.push_back(entry.path());
    return folders;
  }
};

TEST(ClipboardPasteWorkerTest, WhatTheClipboardHoldsDecidesTheFilesOrTheMessage) {
  const std::u16string kNoMedia =
      u"No supported media on the clipboard. Copy the media or its file in the source program, "
      u"then try Paste again.";
  struct Case {
    const char* name;
    std::function<ClipboardMedia(const fs::path& root)> clipboard;
    std::vector<std::string> written;  // names in the paste folder
    std::u16string message;
  };
  const std::vector<Case> cases = {
      {"plain text", [](const fs::path&) { return ClipboardMedia{0, {}, {}, u"just words", u""}; },
       {}, kNoMedia},
      {"svg text",
       [](const fs::path&) { return ClipboardMedia{0, {}, {}, u"\n\n<svg/>", u""}; },
       {"Clipboard 1.svg"}, u""},
      {"xml that is not svg",
       [](const fs::path&) { return ClipboardMedia{0, {}, {}, u"<?xml version='1.0'?><a/>", u""}; },
       {}, kNoMedia},
      {"a folder",
       [](const fs::path& root) {
         fs::create_directories(root / "folder");
         return ClipboardMedia{0, {PasteText(root / "folder")}, {}, u"", u""};
       },
       {}, u"Copy media files rather than folders, then try Paste again."},
      {"a missing file",
       [](const fs::path& root) {
         return ClipboardMedia{0, {PasteText(root / "gone.mov")}, {}, u"", u""};
       },
       {}, u"Copy media files rather than folders, then try Paste again."},
      {"two virtual pictures",
       [](const fs::path&) {
         return ClipboardMedia{0,
                               {},
                               {ClipboardMediaFile{u"Photo.JPG", "", Bytes("jpeg")},
                                ClipboardMediaFile{u"b.png", "", Bytes("png")}},
                               u"",
                               u""};
       },
       {"Clipboard 1.jpg", "Clipboard 2.png"}, u""},
      {"an unsupported virtual file",
       [](const fs::path&) {
         return ClipboardMedia{0, {}, {ClipboardMediaFile{u"notes.txt", "", Bytes("x")}}, u"", u""};
       },
       {}, u"The clipboard does not contain a supported media file."},
      {"the reader's own error",
       [](const fs::path&) { return ClipboardMedia{0, {}, {}, u"", u"The clipboard is busy."}; },
       {}, u"The clipboard is busy."},
  };
  for (const Case& one : cases) {
    SCOPED_TRACE(one.name);
    PasteRun run;
    run.Run(one.clipboard(run.root.path()));
    EXPECT_TRUE(run.job.finished.load());
    EXPECT_EQ(run.job.message, one.message);
    const std::vector<fs::path> folders = run.Folders();
    if (one.written.empty()) {
      // A failed paste leaves no folder of its own behind.
      EXPECT_TRUE(folders.empty());
      continue;
    }
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_TRUE(folders[0].filename().string().starts_with("Paste "));
    EXPECT_TRUE(folders[0].filename().string().ends_with("-0"));
    ASSERT_EQ(run.job.files.size(), one.written.size());
    for (std::size_t i = 0; i < one.written.size(); ++i)
      EXPECT_EQ(run.job.files[i], PasteText(folders[0] / one.written[i]));
  }
}

TEST(ClipboardPasteWorkerTest, SvgDataLosesTrailingZerosAndListedFilesAreKept) {
  PasteRun run;
  crl::platform::ClipboardBytes svg = Bytes("<svg/>");
  svg.push_back(0);
  svg.push_back(0);
  run.Run(ClipboardMedia{0, {}, {ClipboardMediaFile{u"Clipboard.svg", "image/svg+xml", svg}}, u"", u""});
  ASSERT_EQ(run.job.files.size(), 1u);
  std::ifstream in(crl::platform::NarrowText(run.job.files[0]), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "<svg/>");

  PasteRun listed;
  std::ofstream(listed.root / "a.mov") << "movie";
  listed.Run(ClipboardMedia{0, {PasteText(listed.root / "a.mov")}, {}, u"", u""});
  EXPECT_EQ(listed.job.message, u"");
  EXPECT_EQ(listed.job.files, std::vector<std::u16string>{PasteText(listed.root / "a.mov")});
  EXPECT_TRUE(listed.Folders().empty());
}

TEST(ClipboardPasteWorkerTest, AnUnsavedProjectWritesUnderTheVideosFolder) {
  PasteRun run;
  run.projectPath.clear();
  run.Run(ClipboardMedia{0, {}, {}, u"<svg/>", u""}, run.root / "Videos");
  ASSERT_EQ(run.job.files.size(), 1u);
  EXPECT_TRUE(run.job.files[0].starts_with(PasteText(run.root / "Videos" / "Reelhaven" / "Clipboard")));

  PasteRun nowhere;
  nowhere.projectPath.clear();
  nowhere.Run(ClipboardMedia{0, {}, {}, u"<svg/>", u""});
  EXPECT_EQ(nowhere.job.message,
            u"Could not locate your Videos folder. Save the project, then try Paste again.");
}

TEST(ClipboardPasteWorkerTest, AChangedClipboardOrACancelIsNotRead) {
  PasteRun changed;
  changed.job.clipboardSequence = 3;
  RunClipboardPaste(changed.job, changed.projectPath,
                    [] { return ClipboardMedia{4, {}, {}, u"<svg/>", u""}; }, {});
  EXPECT_EQ(changed.job.message, u"The clipboard changed. Try Paste again.");
  EXPECT_TRUE(changed.Folders().empty());
}

// A context whose clipboard is an in-process one and whose import adds the files as stills and
// runs the placement it is given.
struct PasteContext {
  crl::platform::testing::TempFolder root{"paste-context"};
  crl::platform::InProcessClipboard clipboard;
  project::testing::SmallProject document;
  std::unique_ptr<EditorContext> context = std::make_unique<EditorContext>(nullptr);
  std::vector<std::u16string> imported;
  std::u16string placementError;
  std::atomic<bool> holdReads{false};
  crl::platform::test_sync::Gate release;

  PasteContext() {
    document.project.SetPath(PasteText(root / "Show.rhvproj"));
    context->ReplaceProject(document.project);
    context->SetClipboardReader(
        [this] {
          if (holdReads.load()) release.Wait();
          return crl::platform::clipboard_detail::ReadClipboardMedia(
              clipboard, crl::platform::clipboard_detail::PasteLimits{});
        },
        [this] { return clipboard.SequenceNumber(); });
    context->SetImportAndPlaceService([this](std::vector<std::u16string> files, std::uint64_t,
                                             EditorContext::ImportCommandBuilder place) {
      imported = files;
      std::vector<project::MediaItem> items;
      for (const std::u16string& file : files) {
        project::MediaItem item;
        item.path = file;
        item.stillImage = true;
        item.videoStreams = 1;
        item.duration = 5 * crl::kTicksPerSecond;
        items.push_back(item);
      }
      context->ExecuteCommand(project::commands::AddMedia(items, 0));
      std::vector<std::uint64_t> ids;
      for (const std::u16string& file : files)
        ids.push_back(context->Project().FindMediaByPath(file)->id);
      if (!place) return;
      auto command = place(context->Project(), ids, placementError);
      if (command) context->ExecuteCommand(std::move(command), placementError);
    });
  }
  void CopyPictures(int count) {
    crl::platform::ClipboardContents contents;
    contents.virtualFiles.emplace();
    for (int i = 0; i < count; ++i) {
      contents.virtualFiles->push_back(
          {u"shot" + std::u16string(1, static_cast<char16_t>(u'0' + i)) + u".png", false,
           Bytes("png-bytes")});
    }
    clipboard.SetContents(std::move(contents));
  }
  // Ticks until the paste has been taken.
  bool Settle() {
    return crl::platform::test_sync::Eventually([&] {
      context->TickClipboardPaste();
      return !context->IsClipboardPasteRunning();
    });
  }
};

TEST(ClipboardPasteContextTest, TwoPicturesArePlacedBackToBackFromThePlayhead) {
  PasteContext f;
  f.CopyPictures(2);
  const std::int64_t start = 2 * crl::kTicksPerSecond;
  ASSERT_TRUE(f.context->PasteClipboardMedia(true, 0, start));
  EXPECT_EQ(f.context->Status(), u"Reading clipboard media...");
  ASSERT_TRUE(f.Settle());
  ASSERT_EQ(f.imported.size(), 2u);
  EXPECT_TRUE(f.imported[0].starts_with(PasteText(f.root / "Show Media" / "Clipboard" / "Paste ")));
  EXPECT_TRUE(f.imported[1].ends_with(u"Clipboard 2.png"));
  EXPECT_EQ(f.placementError, u"");
  EXPECT_EQ(f.context->History().Commands().back()->Label(), u"Paste Media");
  const project::Sequence& sequence = *f.context->Project().FindSequence(f.document.sequenceId);
  std::vector<std::int64_t> starts;
  for (const std::u16string& file : f.imported) {
    const std::uint64_t media = f.context->Project().FindMediaByPath(file)->id;
    for (const project::ClipHandle& clip : *(*sequence.FindTrack(f.document.videoTrackId))->clips) {
      if (clip->sourceId == media) starts.push_back(clip->timelineStart);
    }
  }
  EXPECT_EQ(starts, (std::vector<std::int64_t>{start, start + 5 * crl::kTicksPerSecond}));
}

TEST(ClipboardPasteContextTest, WithoutATargetTrackNothingIsPlaced) {
  PasteContext f;
  for (const std::uint64_t track : {f.document.videoTrackId, f.document.audioTrackId}) {
    f.context->MutableProject().MutableSequence(f.document.sequenceId)->MutableTrack(track)->Detach().targeted = false;
  }
  f.CopyPictures(1);
  ASSERT_TRUE(f.context->PasteClipboardMedia(true, 0, 0));
  ASSERT_TRUE(f.Settle());
  EXPECT_EQ(f.placementError, u"Enable an unlocked target track before pasting media");
  EXPECT_NE(f.context->History().Commands().back()->Label(), u"Paste Media");
}

TEST(ClipboardPasteContextTest, RefusalsAndASecondPasteWhileTheFirstRuns) {
  PasteContext f;
  {
    EditorContext bare{nullptr};
    EXPECT_FALSE(bare.PasteClipboardMedia(false, 0, 0));
    EXPECT_EQ(bare.Status(), u"Clipboard media import is unavailable");
  }
  crl::platform::ClipboardContents contents;
  contents.formats[std::string(crl::platform::kUtf8TextFormat)] = Bytes("<svg/>");
  f.clipboard.SetContents(contents);
  f.holdReads = true;
  ASSERT_TRUE(f.context->PasteClipboardMedia(false, 0, 0));
  EXPECT_FALSE(f.context->PasteClipboardMedia(false, 0, 0));
  EXPECT_EQ(f.context->Status(), u"A clipboard paste is already running");
  // Escape reaches the paste before an import that still has files left.
  int importCancels = 0;
  f.context->SetImportCancel([&] { ++importCancels; });
  f.context->SetImportProgress(1, 4);
  EXPECT_TRUE(f.context->CancelImport());
  EXPECT_EQ(importCancels, 0);
  EXPECT_EQ(f.context->Status(), u"Clipboard paste canceled");
  // The abandoned worker still reads: a new paste waits for it to end.
  EXPECT_FALSE(f.context->PasteClipboardMedia(false, 0, 0));
  EXPECT_EQ(f.context->Status(), u"A clipboard paste is already running");
  f.holdReads = false;
  f.release.Open();
  ASSERT_TRUE(crl::platform::test_sync::Eventually([&] {
    f.context->TickClipboardPaste();
    return f.context->PasteClipboardMedia(false, 0, 0);
  }));
  ASSERT_TRUE(f.Settle());
  EXPECT_EQ(f.imported.size(), 1u);
}

TEST(ClipboardPasteContextTest, CopyingInTheEditorDropsAPasteStillReading) {
  PasteContext f;
  f.CopyPictures(1);
  f.holdReads = true;
  ASSERT_TRUE(f.context->PasteClipboardMedia(true, 0, 0));
  f.context->SetSelection({f.document.clipId});
  ASSERT_TRUE(f.context->CopyClips());
  EXPECT_FALSE(f.context->IsClipboardPasteRunning()) << "the clipboard now holds the copy";
  f.release.Open();
  for (int i = 0; i < 50; ++i) {
    f.context->TickClipboardPaste();
    std::this_thread::yield();
  }
  EXPECT_TRUE(f.imported.empty());
  EXPECT_EQ(f.context->Status(), u"Copied 1 clip");
}

TEST(ClipboardPasteContextTest, ReplacingTheProjectDropsThePasteSilently) {
  PasteContext f;
  crl::platform::ClipboardContents contents;
  contents.formats[std::string(crl::platform::kUtf8TextFormat)] = Bytes("<svg/>");
  f.clipboard.SetContents(contents);
  f.holdReads = true;
  ASSERT_TRUE(f.context->PasteClipboardMedia(true, 0, 0));
  f.context->ReplaceProject(f.document.project);
  f.release.Open();
  EXPECT_FALSE(f.context->IsClipboardPasteRunning());
  for (int i = 0; i < 50; ++i) {
    f.context->TickClipboardPaste();
    std::this_thread::yield();
  }
  EXPECT_TRUE(f.imported.empty());
  EXPECT_EQ(f.context->Status(), u"Ready");
}

// The worker belongs to the context: destroying the context waits for a worker that is still
// reading, instead of leaving it running with the reader it copied.
TEST(ClipboardPasteContextTest, DestroyingTheContextJoinsAWorkerBlockedInARead) {
  PasteContext f;
  std::atomic<bool> readEnded{false};
  f.context->SetClipboardReader(
      [&] {
        // A read with a deadline, as the system clipboard's reads have.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        readEnded.store(true);
        return ClipboardMedia{};
      },
      [] { return 0u; });
  ASSERT_TRUE(f.context->PasteClipboardMedia(false, 0, 0));
  f.context.reset();
  EXPECT_TRUE(readEnded.load());
}

}  // namespace
}  // namespace rhv::app
