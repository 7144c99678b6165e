#pragma once

#include <glib.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/dialogs/file_chooser_backend.h"

namespace crl::platform {

struct VariantUnref {
  void operator()(GVariant* value) const { g_variant_unref(value); }
};
using OwnedVariant = std::unique_ptr<GVariant, VariantUnref>;

// A call to org.freedesktop.portal.FileChooser.
struct PortalFileChooserCall {
  // "OpenFile" or "SaveFile".
  std::string method;
  // The (ssa{sv}) arguments: parent window, title, options.
  OwnedVariant parameters;
};

// The portal's parent-window text for a native window id: "x11:" and the id in hex; empty
// without an owner.
std::string PortalParentWindow(NativeWindowHandle owner);

// The call that shows the request; handleToken names the Request object the answer comes on.
PortalFileChooserCall BuildPortalFileChooserCall(const FileChooserRequest& request,
                                                 const std::string& handleToken);

// The chosen paths from a Response signal's (ua{sv}) arguments: empty unless the response code is
// 0; URIs that do not name a local file are skipped.
std::vector<std::filesystem::path> PathsFromPortalResponse(GVariant* response);

// Shows the request through the portal on the session bus and waits for the user. Nothing when
// the portal cannot be reached or refuses the call, so that another chooser can be tried; an
// empty list when the user cancelled.
std::optional<std::vector<std::filesystem::path>> ChooseWithPortal(
    const FileChooserRequest& request);

}  // namespace crl::platform
