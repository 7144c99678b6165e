#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "ui/window/headless_backend.h"
#include "ui/window/native_backend.h"
#include "ui/window/x11_backend.h"

namespace crl::ui {
namespace {

thread_local std::unique_ptr<NativeBackend> tBackend;

std::unique_ptr<NativeBackend> ChooseBackend() {
  const char* choice = std::getenv("CRL_UI_BACKEND");
  const char* display = std::getenv("DISPLAY");
  const bool headless = (choice && std::strcmp(choice, "headless") == 0) ||
                        ((!choice || std::strcmp(choice, "x11") != 0) && (!display || !*display));
  if (!headless) {
    if (auto x11 = X11Backend::Connect(nullptr)) {
      // Copy and paste reach other programs, and notifications reach our windows.
      x11->InstallSystemServices();
      return x11;
    }
  }
  return std::make_unique<HeadlessBackend>();
}

}  // namespace

NativeBackend& CurrentBackend() {
  if (!tBackend) tBackend = ChooseBackend();
  return *tBackend;
}

void SetCurrentBackend(std::unique_ptr<NativeBackend> backend) { tBackend = std::move(backend); }

int32_t CursorSizeStep(float scale) {
  if (!std::isfinite(scale)) return 1;
  // Far beyond any display's scale; keeps the rounding defined.
  const float quarters = std::min(scale * 4, 1e6f);
  const auto step = static_cast<int32_t>(std::lround(quarters));
  return step < 2 ? 1 : step;
}

}  // namespace crl::ui
