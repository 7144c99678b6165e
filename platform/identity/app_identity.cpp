#include "platform/identity/app_identity.h"

#include <utility>

namespace crl::ui {
namespace {

AppIdentity& MutableAppIdentity() {
  static AppIdentity identity = MakeDefaultAppIdentity();
  return identity;
}

}  // namespace

AppIdentity MakeDefaultAppIdentity() {
  AppIdentity identity;
  identity.windowClass = u"CRL.Window";
  identity.appName = u"Corlane";
  identity.displayName = u"Corlane";
  identity.settingsFileName = u"settings.json";
  identity.workspacesFileName = u"workspaces.json";
  identity.libraryFileName = u"library.json";
  identity.folderGrantsTag = "CRLFOLDERGRANTS";
  identity.automationId = "crl";
  identity.version = "0.1.0";
  return identity;
}

const AppIdentity& CurrentAppIdentity() {
  return MutableAppIdentity();
}

void SetAppIdentity(AppIdentity identity) {
  const AppIdentity defaults = MakeDefaultAppIdentity();
  if (identity.windowClass.empty()) identity.windowClass = defaults.windowClass;
  if (identity.appName.empty()) identity.appName = defaults.appName;
  if (identity.displayName.empty()) identity.displayName = defaults.displayName;
  MutableAppIdentity() = std::move(identity);
}

}  // namespace crl::ui
