#pragma once

#include <string>

// The identity keeps the interface toolkit's namespace, by which windows and automation name
// it; it lives down here because data folders, dialogs and crash reports need it too.
namespace crl::ui {

// The names a program registers its windows under, names its data folder and environment
// variables with, heads its own files with, and introduces itself to automation clients by.
struct AppIdentity {
  std::u16string windowClass;
  // Names the data and temporary folders; upper-cased, it prefixes the data-folder variable.
  std::u16string appName;
  std::u16string displayName;
  std::u16string settingsFileName;
  std::u16string workspacesFileName;
  std::u16string libraryFileName;
  // First word of the folder access file, before a tab and the format number.
  std::string folderGrantsTag;
  // Lower-case id: the automation endpoint name and the scheme of automation resource addresses.
  std::string automationId;
  std::string version;
  // Handed to an automation client when it connects; empty means none.
  std::string agentInstructions;

  bool operator==(const AppIdentity&) const = default;
};

// The framework's own identity, used until a program installs its own.
AppIdentity MakeDefaultAppIdentity();

// The process-wide identity, made from the defaults on first use. Read it from any thread once the
// program has installed its identity; only SetAppIdentity changes it.
const AppIdentity& CurrentAppIdentity();

// Installs a program's identity once at start-up, before any other thread, window or folder
// exists. Empty window class, application name or display name fall back to the defaults (they
// name folders and variables, which must never be empty); every other field is kept as given.
void SetAppIdentity(AppIdentity identity);

}  // namespace crl::ui
