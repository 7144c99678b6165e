#pragma once

#include <cstdint>
#include <string>

// Kept under the application's name, which the editor's menus and dialogs know it by; it sits
// here because the adapter descriptions below the interface need it too.
namespace rhv::app {

// A byte count as a person reads it. Short form: "512 B", whole "KB" up to 1,048,575 bytes,
// whole "MB" up to 1,073,741,823, then "%.1f GB" and "%.1f TB" (binary units throughout). The
// precise form keeps bytes and gives "%.1f KB", "%.2f MB", "%.2f GB", "%.2f TB".
std::string FormatByteSizeUtf8(std::uint64_t bytes, bool precise);
std::u16string FormatByteSize(std::uint64_t bytes, bool precise);

}  // namespace rhv::app
