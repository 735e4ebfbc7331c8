// Rows of colour numbers to and from rows of the three planes, eight pixels at a time; the
// last pixels of a row that does not fill its last byte go through a zeroed group of eight.
#include "image/pixel_planes.h"

#include <algorithm>
#include <array>

namespace zrk {

void PackPlaneRows(const std::uint8_t* colours, int width, std::uint8_t* plane_b, std::uint8_t* plane_r,
                   std::uint8_t* plane_g) {
  auto put = [&](int j, PlaneBytes planes) {
    plane_b[j] = static_cast<std::uint8_t>(planes);
    plane_r[j] = static_cast<std::uint8_t>(planes >> 8);
    plane_g[j] = static_cast<std::uint8_t>(planes >> 16);
  };
  const int whole = width / 8;
  for (int j = 0; j < whole; ++j) put(j, PlanesOfColours(colours + 8 * j));
  if (const int rest = width - 8 * whole; rest > 0) {
    std::array<std::uint8_t, 8> group{};
    std::copy(colours + 8 * whole, colours + width, group.begin());
    put(whole, PlanesOfColours(group.data()));
  }
}

void UnpackPlaneRows(const std::uint8_t* plane_b, const std::uint8_t* plane_r, const std::uint8_t* plane_g,
                     int width, std::uint8_t* colours) {
  auto planes = [&](int j) -> PlaneBytes {
    return plane_b[j] | (static_cast<PlaneBytes>(plane_r[j]) << 8) | (static_cast<PlaneBytes>(plane_g[j]) << 16);
  };
  const int whole = width / 8;
  for (int j = 0; j < whole; ++j) ColoursOfPlanes(planes(j), colours + 8 * j);
  if (const int rest = width - 8 * whole; rest > 0) {
    std::array<std::uint8_t, 8> group{};
    ColoursOfPlanes(planes(whole), group.data());
    std::copy(group.begin(), group.begin() + rest, colours + 8 * whole);
  }
}

}  // namespace zrk
