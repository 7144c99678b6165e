#include "platform/dialogs/portal_file_chooser.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace crl::platform {
namespace {

using ::testing::ElementsAre;

std::string Printed(GVariant* value) {
  gchar* text = g_variant_print(value, FALSE);
  std::string result = text;
  g_free(text);
  return result;
}

// The options of a built call, as the portal would read them.
std::string Option(const PortalFileChooserCall& call, const char* key) {
  GVariant* options = g_variant_get_child_value(call.parameters.get(), 2);
  GVariant* value = g_variant_lookup_value(options, key, nullptr);
  std::string text = value != nullptr ? Printed(value) : "(absent)";
  if (value != nullptr) g_variant_unref(value);
  g_variant_unref(options);
  return text;
}

std::string Argument(const PortalFileChooserCall& call, gsize index) {
  GVariant* value = g_variant_get_child_value(call.parameters.get(), index);
  std::string text = g_variant_get_string(value, nullptr);
  g_variant_unref(value);
  return text;
}

TEST(PortalFileChooserTest, SaveCallCarriesNameFolderFiltersAndToken) {
  FileChooserRequest request;
  request.kind = FileChooserKind::kSaveFile;
  request.owner = 0x4a00007;
  request.title = u"Save crash logs";
  request.folder = "/home/user/Logs";
  request.fileName = u"crash";
  request.defaultExtension = u"zip";
  request.filters = {{u"ZIP archive", {u"*.zip"}}, {u"All files", {u"*"}}};

  const PortalFileChooserCall call = BuildPortalFileChooserCall(request, "crl_7");
  EXPECT_EQ(call.method, "SaveFile");
  ASSERT_TRUE(g_variant_is_of_type(call.parameters.get(), G_VARIANT_TYPE("(ssa{sv})")));
  EXPECT_EQ(Argument(call, 0), "x11:4a00007");
  EXPECT_EQ(Argument(call, 1), "Save crash logs");
  EXPECT_EQ(Option(call, "handle_token"), "'crl_7'");
  EXPECT_EQ(Option(call, "modal"), "true");
  EXPECT_EQ(Option(call, "current_name"), "'crash.zip'");
  EXPECT_EQ(Option(call, "current_folder"), "b'/home/user/Logs'");
  EXPECT_EQ(Option(call, "filters"),
            "[('ZIP archive', [(0, '*.[zZ][iI][pP]')]), ('All files', [(0, '*')])]");
  EXPECT_EQ(Option(call, "directory"), "(absent)");
  EXPECT_EQ(Option(call, "multiple"), "(absent)");
}

TEST(PortalFileChooserTest, OpenCallsByKind) {
  FileChooserRequest request;
  request.title = u"Choose";
  request.filters = {{u"Video", {u"*.mp4", u"*.mov"}}};

  request.kind = FileChooserKind::kOpenFile;
  PortalFileChooserCall call = BuildPortalFileChooserCall(request, "t");
  EXPECT_EQ(call.method, "OpenFile");
  EXPECT_EQ(Argument(call, 0), "");
  EXPECT_EQ(Option(call, "multiple"), "(absent)");
  EXPECT_EQ(Option(call, "filters"), "[('Video', [(0, '*.[mM][pP]4'), (0, '*.[mM][oO][vV]')])]");
  EXPECT_EQ(Option(call, "current_folder"), "(absent)");
  EXPECT_EQ(Option(call, "current_name"), "(absent)");

  request.kind = FileChooserKind::kOpenFiles;
  call = BuildPortalFileChooserCall(request, "t");
  EXPECT_EQ(call.method, "OpenFile");
  EXPECT_EQ(Option(call, "multiple"), "true");

  request.kind = FileChooserKind::kPickFolder;
  request.folder = "/media";
  call = BuildPortalFileChooserCall(request, "t");
  EXPECT_EQ(call.method, "OpenFile");
  EXPECT_EQ(Option(call, "directory"), "true");
  EXPECT_EQ(Option(call, "filters"), "(absent)");
  EXPECT_EQ(Option(call, "current_folder"), "b'/media'");

  request.kind = FileChooserKind::kOpenFile;
  request.filters.clear();
  call = BuildPortalFileChooserCall(request, "t");
  EXPECT_EQ(Option(call, "filters"), "(absent)");
}

OwnedVariant Response(const char* text) {
  GError* error = nullptr;
  GVariant* value = g_variant_parse(nullptr, text, nullptr, nullptr, &error);
  if (error != nullptr) g_error_free(error);
  // Parsed values come without a floating reference.
  return OwnedVariant(value);
}

TEST(PortalFileChooserTest, ResponseGivesLocalPathsOnlyWhenChosen) {
  const auto chosen = Response(
      "(uint32 0, {'uris': <['file:///a/b%20c.mp4', 'file://localhost/d', "
      "'https://example.org/x', 'file://elsewhere/e']>})");
  EXPECT_THAT(PathsFromPortalResponse(chosen.get()), ElementsAre("/a/b c.mp4", "/d"));

  EXPECT_TRUE(
      PathsFromPortalResponse(Response("(uint32 1, {'uris': <['file:///a']>})").get()).empty());
  EXPECT_TRUE(
      PathsFromPortalResponse(Response("(uint32 2, {'uris': <['file:///a']>})").get()).empty());
  EXPECT_TRUE(PathsFromPortalResponse(Response("(uint32 0, @a{sv} {})").get()).empty());
  EXPECT_TRUE(
      PathsFromPortalResponse(Response("(uint32 0, {'uris': <'file:///a'>})").get()).empty());
  EXPECT_TRUE(PathsFromPortalResponse(Response("('x', 1)").get()).empty());
  EXPECT_TRUE(PathsFromPortalResponse(nullptr).empty());
}

}  // namespace
}  // namespace crl::platform
