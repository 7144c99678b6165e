#include "project/file/document/project_document.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "project/file/build_stamp.h"
#include "project/file/testing/file_checks.h"
#include "project/testing/document_checks.h"
#include "project/testing/document_fixtures.h"

namespace rhv::project {
namespace {

using crl::platform::Json;
using testing::ParseJson;
using testing::Set;

GraphicDefinition PlainDefinition(const char* presetId) {
  GraphicDefinition definition;
  definition.presetId = presetId;
  definition.presetVersion = 1;
  definition.sourceHash = std::string(64, 'a');
  definition.name = u"Plain";
  definition.defaultDuration = 5000;
  return definition;
}

// The small project of the edit tests with a second sequence, two graphic clips that share one
// definition, a definition nothing uses, a caption style and a bin of its own.
struct DocumentFixture : testing::SmallProject {
  std::uint64_t usedDefinition = 0;
  std::uint64_t unusedDefinition = 0;

  DocumentFixture() {
    usedDefinition = project.AddGraphicDefinition(PlainDefinition("used")).id;
    unusedDefinition = project.AddGraphicDefinition(PlainDefinition("unused")).id;
    const std::uint64_t other = testing::AddPlainSequence(project, u"Titles \u00e9");
    const std::uint64_t track = testing::VideoTrackOf(project, other);
    for (int i = 0; i < 2; ++i) {
      const std::uint64_t clip = testing::AppendClip(project, other, track, ClipKind::Graphic, 0);
      project.MutableSequence(other)->MutableClip(clip)->graphic.definitionId = usedDefinition;
    }
    CaptionStyle style;
    style.name = u"Bold";
    project.AddCaptionStyle(style);
    project.AddBin(u"Footage", 0);
    project.SetModified(false);
  }
};

TEST(ProjectDocument, WritesTheFrameAndReadsItBackToTheSameBytes) {
  const DocumentFixture fixture;
  const Json root = WriteProjectDocument(fixture.project);
  EXPECT_EQ(root.Member("version").IntOr(0), 12);
  EXPECT_EQ(root.Contains("editorBuild"), !EditorBuildStamp().empty());
  EXPECT_EQ(root.Member("activeSequenceId").UnsignedOr(0), fixture.sequenceId);
  // The definition two clips share is written once; the one nothing uses is left out.
  ASSERT_EQ(root.Member("graphicDefinitions").Size(), 1u);
  EXPECT_EQ(root.Member("graphicDefinitions").Item(0).Member("id").UnsignedOr(0),
            fixture.usedDefinition);
  EXPECT_EQ(root.Member("captionStyles").Size(), 1u);

  // The first read settles what the disk decides (the missing media file is offline, its path
  // relative to the project's folder); from then on writing and reading keep every byte.
  Project first;
  std::string message;
  ASSERT_TRUE(ReadProjectDocument(ParseJson(root.Dump()), u"/work/film.rhvproj", &first, &message))
      << message;
  const std::string bytes = WriteProjectDocument(first).Dump();
  Project back;
  ProjectDocumentReadInfo info;
  ASSERT_TRUE(ReadProjectDocument(ParseJson(bytes), u"/work/film.rhvproj", &back, &message, &info))
      << message;
  EXPECT_TRUE(WriteProjectDocument(back).Dump() == bytes) << "the second write differs";
  EXPECT_EQ(info.version, 12);
  EXPECT_EQ(info.editorBuild, EditorBuildStamp());
  EXPECT_EQ(back->filePath, u"/work/film.rhvproj");
  EXPECT_EQ(back->lastIssuedId, fixture.project->lastIssuedId);
  EXPECT_EQ(back.FindGraphicDefinition(fixture.unusedDefinition), nullptr);
  EXPECT_FALSE(back->modified);
  testing::ExpectConsistent(back);
}

TEST(ProjectDocument, AnEmptyProjectWritesEmptyListsAndNoCaptionStyles) {
  const Json root = WriteProjectDocument(Project());
  EXPECT_EQ(root.Member("media").Dump(), "[]");
  EXPECT_EQ(root.Member("sequences").Dump(), "[]");
  EXPECT_EQ(root.Member("graphicDefinitions").Dump(), "[]");
  EXPECT_EQ(root.Member("bins").Size(), 1u);
  EXPECT_FALSE(root.Contains("captionStyles"));
  Project back;
  std::string message;
  ASSERT_TRUE(ReadProjectDocument(root, u"", &back, &message)) << message;
  EXPECT_EQ(back->name, u"Untitled Project");
}

// The fixture's document with a change.
Json DocumentWith(const testing::MemberChange& change) {
  return testing::ObjectWith(WriteProjectDocument(DocumentFixture().project), change);
}

TEST(ProjectDocument, RefusesInOrderAndLeavesTheProject) {
  struct Case {
    Json root;
    const char* message;
  };
  const Case cases[] = {
      {ParseJson("[]"), "The project root is not an object."},
      {DocumentWith(Set("version", nullptr)), "The project does not declare a version."},
      {DocumentWith(Set("version", "12.0")), "The project does not declare a version."},
      {DocumentWith(Set("version", "\"12\"")), "The project does not declare a version."},
      // The version gate comes before the collections are looked at.
      {ParseJson(R"({"version": 13})"),
       "This project was saved by a newer version of RHV. Update RHV to open it."},
      {ParseJson(R"({"version": 0})"),
       "This project was saved by a version of RHV that is too old to open here."},
      {ParseJson(R"({"version": -4})"),
       "This project was saved by a version of RHV that is too old to open here."},
      {ParseJson(R"({"version": 18446744073709551615})"),
       "This project was saved by a version of RHV that is too old to open here."},
      {DocumentWith(Set("media", nullptr)), "The project is missing a required collection."},
      {DocumentWith(Set("sequences", "{}")), "The project is missing a required collection."},
      {DocumentWith(Set("bins", "5")), "The project is missing a required collection."},
      {DocumentWith(Set("media", "[5]")), "Expected a media object."},
      {DocumentWith(Set("graphicDefinitions", "{}")), "Graphic definitions must be an array."},
      {DocumentWith(Set("captionStyles", "{}")), "Caption styles must be an array."},
      {DocumentWith(Set("sequences", "[[]]")), "Expected a sequence object."},
      {DocumentWith(Set("bins", "[]")), "The project has no root bin."},
      {DocumentWith(Set("activeSequenceId", "-1")),
       "A sequence has a negative id, which is not an id."},
      {DocumentWith(Set("graphicDefinitions", "[]")),
       "A Graphic clip names a package snapshot this project does not carry."},
      // A bin that files a media item nobody has.
      {DocumentWith([](Json::Object& o) {
         Json bins = o["bins"];
         Json::Object root = bins.Item(0).ObjectItems();
         root["mediaIds"] = ParseJson("[999]");
         o["bins"] = Json(Json::Array{Json(std::move(root)), bins.Item(1)});
       }),
       "The project violates model invariants."},
  };
  for (const Case& c : cases) {
    DocumentFixture fixture;
    Project out = fixture.project;
    std::string message;
    EXPECT_FALSE(ReadProjectDocument(c.root, u"/x.rhvproj", &out, &message)) << c.message;
    EXPECT_EQ(message, c.message);
    EXPECT_TRUE(out.SharesDataWith(fixture.project)) << c.message;
  }
}

TEST(ProjectDocument, OptionalCollectionsMayBeAbsent) {
  Json::Object members = WriteProjectDocument(testing::SmallProject().project).ObjectItems();
  members.erase("graphicDefinitions");
  ASSERT_FALSE(members.contains("captionStyles"));
  Project back;
  std::string message;
  ASSERT_TRUE(ReadProjectDocument(Json(std::move(members)), u"", &back, &message)) << message;
  EXPECT_EQ(back.sequences().size(), 1u);
  EXPECT_TRUE(back.graphicDefinitions().empty());
}

}  // namespace
}  // namespace rhv::project
