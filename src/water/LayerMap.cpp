/*
 * Walks the picture's rows from the top and turns each mask row into layer numbers, taking byte
 * codes from the project when it has them and otherwise pixel colours passed through RegionCodeOf.
 * Both paths end in a code where 0 means no layer and n means layer n - 1. Code 0 writes nothing,
 * so the caller's starting values in the map and row bounds show through.
 */
#include "water/LayerMap.h"

#include <algorithm>
#include <vector>

namespace cv {

void ReadLayerMap(const PictureProject& project, int width, int height, bool stretch, int8_t* map,
                  std::array<int32_t, 4>& topRow, std::array<int32_t, 4>& bottomRow) {
  const Bitmap32& mask = project.RegionMask;
  const size_t w = static_cast<size_t>(std::max(width, 0));
  const bool codes = !project.LayerCodes.empty();
  const int maskW = codes ? project.LayerCodesWidth : mask.Width();
  const int maskH = codes ? project.LayerCodesHeight : mask.Height();
  // A mask of its own size stands for itself stretched to the picture's (nearest neighbour,
  // as Bitmap32::StretchNearest does): its rows are stretched one at a time as they are read.
  const bool stretchRows = stretch && maskW > 0 && maskH > 0 && (maskW != width || maskH != height);
  std::vector<uint32_t> stretched;
  std::vector<uint8_t> stretchedCodes;
  std::vector<int> columns;
  if (stretchRows) {
    (codes ? stretchedCodes.resize(w) : stretched.resize(w));
    columns.resize(w);
    // The source column for each picture column is worked out once for all rows: a mask 4 wide
    // over 6 columns gives 0, 0, 1, 2, 2, 3. As x < width, the index stays below maskW.
    for (int x = 0; x < width; ++x)
      columns[static_cast<size_t>(x)] = static_cast<int>(static_cast<int64_t>(x) * maskW / width);
  }
  int stretchedFrom = -1;
  for (int r = 0; r < height; ++r) {
    int8_t* lm = map + static_cast<size_t>(r) * w;
    if (codes) {
      const uint8_t* m = nullptr;
      int cols = 0;
      if (stretchRows) {
        const int from = static_cast<int>(static_cast<int64_t>(r) * maskH / height);
        const uint8_t* src = project.LayerCodes.data() + static_cast<size_t>(from) * static_cast<size_t>(maskW);
        for (size_t x = 0; x < w; ++x) stretchedCodes[x] = src[columns[x]];
        m = stretchedCodes.data();
        cols = width;
      } else {
        if (r >= maskH) continue;
        m = project.LayerCodes.data() + static_cast<size_t>(r) * static_cast<size_t>(maskW);
        cols = std::min(width, maskW);
      }
      for (int c = 0; c < cols; ++c) {
        // A byte above 4 counts as no layer, which keeps L within the four entries of topRow and
        // bottomRow.
        const int code = m[c] <= 4 ? m[c] : 0;
        if (code == 0) continue;
        const size_t L = static_cast<size_t>(code - 1);
        // Rows come in rising order, so topRow settles at the layer's first row while bottomRow
        // follows to its last.
        if (r <= topRow[L]) topRow[L] = r;
        if (r >= bottomRow[L]) bottomRow[L] = r;
        lm[c] = static_cast<int8_t>(code - 1);
      }
      continue;
    }
    const uint32_t* m = nullptr;
    int cols = 0;
    if (stretchRows) {
      const int from = static_cast<int>(static_cast<int64_t>(r) * mask.Height() / height);
      // A mask shorter than the picture repeats rows (2 rows over 4 give 0, 0, 1, 1), so the
      // stretched row is reused; the initial -1 forces the first one to be built.
      if (from != stretchedFrom) {
        const uint32_t* src = mask.Row(from);
        for (size_t x = 0; x < w; ++x) stretched[x] = src[columns[x]];
        stretchedFrom = from;
      }
      m = stretched.data();
      cols = width;
    } else {
      if (r >= mask.Height()) continue;
      m = mask.Row(r);
      cols = std::min(width, mask.Width());
    }
    // Masks are long runs of one colour: the code is looked up when the colour changes.
    uint32_t lastPixel = cols > 0 ? m[0] : 0;
    int lastCode = RegionCodeOf(lastPixel);
    for (int c = 0; c < cols; ++c) {
      if (m[c] != lastPixel) {
        lastPixel = m[c];
        lastCode = RegionCodeOf(lastPixel);
      }
      const int code = lastCode;
      if (code == 0) continue;
      const size_t L = static_cast<size_t>(code - 1);
      if (r <= topRow[L]) topRow[L] = r;
      if (r >= bottomRow[L]) bottomRow[L] = r;
      lm[c] = static_cast<int8_t>(code - 1);
    }
  }
}

}  // namespace cv
