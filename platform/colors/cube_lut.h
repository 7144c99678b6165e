#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace crl::color {

// One 1D or 3D colour lookup table with its input domain, as a .cube file describes it. Held
// as an immutable shared record once loaded, so several render threads may read it at once.
struct CubeLut {
  using Entry = std::array<float, 3>;  // red, green, blue

  bool is3D = true;
  std::int32_t size = 0;  // entries per axis
  std::array<float, 3> domainMin{0.0f, 0.0f, 0.0f};
  std::array<float, 3> domainMax{1.0f, 1.0f, 1.0f};
  // size^3 entries for a 3D table (red index fastest, then green, then blue), size entries for
  // a 1D table, in file order.
  std::vector<Entry> rows;

  // Usable: size 2 to 64, a finite domain rising in every channel, the right number of rows,
  // and only finite values.
  bool IsValid() const;
};

}  // namespace crl::color
