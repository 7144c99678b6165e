#include "project/commands/audio_edits/filler_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/json/json_file.h"
#include "platform/testing/temp_folder.h"

namespace rhv::project {
namespace {

using commands::LoadUserFillerWords;
using commands::SaveUserFillerWords;

void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::filesystem::path ShippedEnglishList() {
  return RHV_SHIPPED_FILLER_LIST;
}

TEST(FillerListTest, TheShippedEnglishListReadsAsItsWordsAndSuggestions) {
  ASSERT_EQ(std::filesystem::file_size(ShippedEnglishList()), 237u);
  FillerList list;
  ReadFillerListText(list, ShippedEnglishList());
  ASSERT_EQ(list.entries.size(), 19u);
  EXPECT_EQ(list.entries[0], (FillerListEntry{u"um", true}));
  EXPECT_EQ(list.entries[9], (FillerListEntry{u"mm", true}));
  EXPECT_EQ(list.entries[10], (FillerListEntry{u"you know", false}));
  EXPECT_EQ(list.entries[18], (FillerListEntry{u"right?", false}));
}

TEST(FillerListTest, TextListLines) {
  crl::platform::testing::TempFolder folder;
  const std::filesystem::path path = folder.path() / "list.txt";
  WriteBytes(path,
             "\xEF\xBB\xBFum\r\n-  you know \n+like\n#like\n\n  \t\n-   \n+\nplain words\r\nlast");
  FillerList list;
  ReadFillerListText(list, path);
  const std::vector<FillerListEntry> expected{{u"um", true},
                                              {u"you know", false},
                                              {u"like", true},
                                              {u"plain words", true},
                                              {u"last", true}};
  EXPECT_EQ(list.entries, expected);
  ReadFillerListText(list, folder.path() / "missing.txt");
  EXPECT_EQ(list.entries, expected) << "a missing file adds nothing";
}

TEST(FillerListTest, LoadingFallsBackToTheBuiltInWordsAndAddsTheUsersOwn) {
  crl::platform::testing::TempFolder folder;
  const std::filesystem::path custom = folder.path() / "fillers" / "user.json";
  ASSERT_TRUE(SaveUserFillerWords(custom, {u"so"}, nullptr));
  const FillerList list = LoadFillerList(folder.path() / "shipped" / "en-US.txt", custom);
  EXPECT_EQ(list.language, u"en-US");
  ASSERT_EQ(list.entries.size(), 11u) << "ten built-in words, no suggestions, one of the user's";
  EXPECT_TRUE(std::all_of(list.entries.begin(), list.entries.end(),
                          [](const FillerListEntry& e) { return e.enabled; }));
  EXPECT_EQ(list.entries.back().word, u"so");
  EXPECT_TRUE(LoadFillerList(folder.path() / "de-DE.txt", {}).entries.empty())
      << "no built-in words for German";
}

TEST(FillerListTest, CustomWordsFiles) {
  crl::platform::testing::TempFolder folder;
  const std::filesystem::path path = folder.path() / "user.json";
  struct Case {
    const char* name;
    std::string json;
    std::vector<std::u16string> expected;
  };
  const Case cases[] = {
      {"trimmed, once each, case kept, other items ignored",
       R"({"version": 1, "words": [" so ", "so", "", 5, "So", null, "  you know "]})",
       {u"so", u"So", u"you know"}},
      {"another version contributes nothing", R"({"version": 2, "words": ["so"]})", {}},
      {"a version that is no integer", R"({"version": 1.5, "words": ["so"]})", {}},
      {"words that are no array", R"({"version": 1, "words": "so"})", {}},
      {"not an object", R"(["so"])", {}},
      {"not JSON", "so", {}},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(path);
    std::filesystem::remove(path.string() + ".bak");
    WriteBytes(path, c.json);
    bool fromBackup = true;
    EXPECT_EQ(LoadUserFillerWords(path, &fromBackup), c.expected) << c.name;
    EXPECT_FALSE(fromBackup) << c.name;
  }
  EXPECT_TRUE(LoadUserFillerWords(folder.path() / "absent.json", nullptr).empty());
  EXPECT_TRUE(LoadUserFillerWords({}, nullptr).empty());
}

TEST(FillerListTest, SavingCustomWords) {
  crl::platform::testing::TempFolder folder;
  const std::filesystem::path path = folder.path() / "fillers" / "user.json";
  std::u16string error;
  ASSERT_TRUE(SaveUserFillerWords(path, {u" okay ", u"okay", u"", u"  "}, &error));
  crl::platform::Json saved;
  ASSERT_TRUE(crl::platform::ParseJsonFile(path, &saved));
  EXPECT_EQ(saved.Member("version").IntOr(0), 1);
  ASSERT_EQ(saved.Member("words").Size(), 1u);
  EXPECT_EQ(saved.Member("words").Item(0).StringOr(""), "okay");

  ASSERT_TRUE(SaveUserFillerWords(path, {u"later"}, nullptr));
  bool fromBackup = false;
  WriteBytes(path, "damaged");
  EXPECT_EQ(LoadUserFillerWords(path, &fromBackup), std::vector<std::u16string>{u"okay"});
  EXPECT_TRUE(fromBackup) << "the previous file was kept as the backup";

  EXPECT_FALSE(SaveUserFillerWords({}, {u"x"}, &error));
  EXPECT_EQ(error, u"There is nowhere to save custom filler words.");
  std::filesystem::create_directories(folder.path() / "blocked" / "user.json");
  EXPECT_FALSE(SaveUserFillerWords(folder.path() / "blocked" / "user.json", {u"x"}, &error));
  EXPECT_EQ(error, u"Could not save custom filler words.");
}

}  // namespace
}  // namespace rhv::project
