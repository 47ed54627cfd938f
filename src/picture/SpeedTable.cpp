/*
 * Maps a speed to its index in SpeedTable, by exact match or smallest distance.
 */
#include "picture/SpeedTable.h"

#include <algorithm>
#include <cstdlib>

namespace cv {

int SpeedIndexOf(int32_t speed) {
  auto it = std::find(SpeedTable.begin(), SpeedTable.end(), speed);
  return it == SpeedTable.end() ? -1 : static_cast<int>(it - SpeedTable.begin());
}

int NearestSpeedIndex(int32_t speed) {
  int best = 0;
  // The strict comparison keeps the lower index on a tie: 25 gives index 1 (20).
  for (int i = 1; i < static_cast<int>(SpeedTable.size()); ++i)
    if (std::llabs(int64_t{SpeedTable[static_cast<size_t>(i)]} - speed) <
        std::llabs(int64_t{SpeedTable[static_cast<size_t>(best)]} - speed))
      best = i;
  return best;
}

}  // namespace cv
