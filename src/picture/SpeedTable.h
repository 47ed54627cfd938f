// The animation speed table: the user settings and the weather speed store an index into it.
#pragma once

#include <array>
#include <cstdint>

namespace cv {

// Animation speed percentages; the user settings and the weather speed store an index.
inline constexpr std::array<int32_t, 21> SpeedTable = {
    10, 20, 30, 45, 50, 60, 70, 75, 80, 90, 100, 120, 140, 160, 180, 200, 220, 240, 360, 480, 500};
inline constexpr int kDefaultSpeedIndex = 10;

// Index of speed in SpeedTable, or -1 when it is not a table value.
int SpeedIndexOf(int32_t speed);
// The index the configuration offers for a project speed: its own index, or the nearest
// table value's when the author chose a speed outside the table.
int NearestSpeedIndex(int32_t speed);

}  // namespace cv
