#pragma once

namespace rhv::app {

// Installs the editor's identity. The editor and rhv-cli both call it first thing at start-up,
// before anything reads the identity, so both resolve the same data folder, automation endpoint
// and version text.
void ConfigureAppIdentity();

}  // namespace rhv::app
