#pragma once

namespace crl::ui {

// The process-wide UI test mode: true when RHV_UI_TEST_MODE is exactly "1" at start-up. Windows
// then accept the synthetic input protocol, keep named counters and write timing reports.
bool UiTestMode();
// Reads the environment again (the program entry calls it once before any window exists; tests
// call it after changing the variable).
void ReadUiTestModeFromEnvironment();

}  // namespace crl::ui
