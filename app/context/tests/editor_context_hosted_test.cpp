#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/context/editor_context.h"
#include "project/testing/document_fixtures.h"

namespace rhv::app {
namespace {

using project::ClipKind;

// A video clip linked with an audio clip, a lone video clip, and a host that records what its
// checks and editors were asked.
struct HostedFixture {
  project::testing::SmallProject document;
  EditorContext context{nullptr};
  std::uint64_t linkedVideo = 0;
  std::uint64_t linkedAudio = 0;
  std::uint64_t lone = 0;
  std::u16string clipReason;
  std::optional<std::uint64_t> opened;
  std::vector<const project::Clip*> checked;

  HostedFixture() {
    linkedVideo = document.clipId;
    lone = document.AddClip(document.videoTrackId, 200, 50);
    project::Clip audio = project::testing::FrameClip(document.project.NextId(), ClipKind::Audio,
                                                      0, 100, document.mediaId);
    audio.linkGroupId = 41;
    linkedAudio = audio.id;
    project::Sequence& sequence = *document.project.MutableSequence(document.sequenceId);
    EXPECT_TRUE(sequence.MutableTrack(document.audioTrackId)->InsertClip(audio));
    sequence.MutableClip(linkedVideo)->linkGroupId = 41;
    context.ReplaceProject(document.project);
  }
  AudioEditServices Services(bool withOpeners) {
    AudioEditServices services;
    services.checkClip = [this](const project::Project&, const project::Sequence&,
                                const project::Clip* clip, bool) {
      checked.push_back(clip);
      return clipReason;
    };
    if (withOpeners) {
      services.openClip = [this](std::uint64_t id, bool) {
        opened = id;
        return true;
      };
    }
    return services;
  }
};

TEST(EditorHostedAudioTest, OpeningAClipsAudioChecksInOrder) {
  struct Case {
    const char* name;
    std::uint64_t HostedFixture::*clip;
    bool followLink;
    std::u16string reason;
    bool twoSelected;
    bool openers;
    std::u16string status;
    std::uint64_t HostedFixture::*opened;  // null: nothing opened
  };
  const Case cases[] = {
      {"the linked audio of a video clip", &HostedFixture::linkedVideo, true, u"", false, true, u"",
       &HostedFixture::linkedAudio},
      {"a video clip without linked audio", &HostedFixture::lone, true, u"This clip has no audio.",
       false, true, u"This clip has no audio.", nullptr},
      {"the host's reason", &HostedFixture::linkedAudio, false,
       u"Save the project first. Edited audio is stored next to the project file.", false, true,
       u"Save the project first. Edited audio is stored next to the project file.", nullptr},
      {"two clips selected", &HostedFixture::linkedAudio, false, u"", true, true,
       u"Edit one clip at a time.", nullptr},
      {"no editor installed", &HostedFixture::linkedAudio, false, u"", false, false,
       u"Audio editing is not available.", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HostedFixture f;
    f.clipReason = c.reason;
    f.context.SetAudioEditServices(f.Services(c.openers));
    if (c.twoSelected) f.context.SetSelection({f.linkedAudio, f.lone});
    const bool answer = f.context.OpenClipAudioEditor(f.*c.clip, c.followLink);
    EXPECT_EQ(answer, c.opened != nullptr);
    if (c.opened != nullptr) {
      ASSERT_TRUE(f.opened.has_value());
      EXPECT_EQ(*f.opened, f.*c.opened);
    } else {
      EXPECT_FALSE(f.opened.has_value());
      EXPECT_EQ(f.context.Status(), c.status);
    }
  }
}

TEST(EditorHostedAudioTest, OpeningAMediaItemsAudio) {
  HostedFixture f;
  EXPECT_FALSE(f.context.OpenAudioEditor(999));
  EXPECT_EQ(f.context.Status(), u"Select a media item to edit.");
  EXPECT_FALSE(f.context.OpenAudioEditor(f.document.mediaId));
  EXPECT_EQ(f.context.Status(), u"Audio editing is not available.");

  AudioEditServices services;
  bool hadPath = true;
  services.checkMedia = [&](const project::Project&, const project::MediaItem* media, bool path) {
    hadPath = path;
    return media != nullptr && media->audioStreams == 0 ? u"This clip has no audio." : u"";
  };
  std::uint64_t opened = 0;
  services.openMedia = [&](std::uint64_t id) {
    opened = id;
    return true;
  };
  f.context.SetAudioEditServices(services);
  EXPECT_FALSE(f.context.OpenAudioEditor(f.document.mediaId));
  EXPECT_EQ(f.context.Status(), u"This clip has no audio.");
  EXPECT_FALSE(hadPath) << "an unsaved project has no file path";
  f.context.MutableProject().MutableMedia(f.document.mediaId)->audioStreams = 1;
  EXPECT_TRUE(f.context.OpenAudioEditor(f.document.mediaId));
  EXPECT_EQ(opened, f.document.mediaId);
}

TEST(EditorWatchFolderTest, OnlyRegisteredFilesOfEnabledFoldersThatAreNotImported) {
  HostedFixture f;
  EXPECT_TRUE(f.context.WatchFolderFilesToImport({u"/watch/a.mov"}).empty()) << "no folders";

  project::WatchFolders folders;
  folders.folders = {{1, u"/watch", true, true, {}}, {2, u"/off", true, false, {}}};
  for (const auto& [folder, path] :
       std::vector<std::pair<std::uint64_t, std::u16string>>{{1, u"/watch/a.mov"},
                                                              {1, u"/footage/a.mov"},
                                                              {2, u"/off/b.mov"}}) {
    ASSERT_TRUE(folders.SetTokenState(folders.AddToken(folder, path),
                                      project::WatchFolders::kTokenRegistered));
  }
  folders.AddToken(1, u"/watch/found-not-registered.mov");
  f.context.SetWatchFolders(&folders);
  EXPECT_EQ(f.context.WatchFolderFilesToImport({u"/off/b.mov", u"/watch/a.mov", u"",
                                                u"/footage/a.mov", u"/watch/found-not-registered.mov",
                                                u"/watch/unknown.mov"}),
            std::vector<std::u16string>{u"/watch/a.mov"})
      << "a disabled folder, an imported path and unregistered files are left out";
}

}  // namespace
}  // namespace rhv::app
