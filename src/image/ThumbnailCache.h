// The per-user cache of grid thumbnails, keyed by the content of the picture file.
//
// Why by content: a screensaver's pictures are extracted into a new temporary folder by every
// process, so neither their path nor their modification time survives to the next opening;
// the freedesktop cache ($XDG_CACHE_HOME/thumbnails/<md5 of URI>.png, checked by
// Thumb::MTime) is keyed by exactly those and would never hit. A hash of the bytes (XXH3,
// 128 bits) hits for the same picture wherever it is extracted, in any package, and cannot
// hand back a stale thumbnail for a file rewritten within the same second. It costs one read
// and hash of the file, a small part of decoding it.
//
// From the freedesktop conventions the cache keeps what fits: it lives under $XDG_CACHE_HOME
// (~/.cache when unset), in folders of mode 0700, one file per thumbnail per cell size,
// written to a temporary name and renamed into place, and files that do not read back as a
// thumbnail of the expected key, source size and cell size are ignored and rewritten. The
// thumbnails themselves are cell-sized and stretched (not the aspect-kept 128/256 pixel PNGs
// other viewers expect), so they stay in a folder of our own:
//   $XDG_CACHE_HOME/cvsaver/thumbnails/<W>x<H>/<32 hex digits>.thumb
//
// Bound: kDefaultMaxBytes (64 MiB, about 4,400 cells of 80 x 60) over all cell sizes. When a
// build stored new entries and the total exceeds the bound, the least recently used entries
// (by modification time, which every hit refreshes) are removed until the total is at most
// three quarters of the bound.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "image/Bitmap32.h"

namespace cv {

struct ThumbnailKey {
  uint64_t high = 0, low = 0;  // XXH3-128 of the file's bytes
  uint64_t size = 0;           // the file's size in bytes
  bool operator==(const ThumbnailKey&) const = default;
};

ThumbnailKey ThumbnailKeyOf(std::span<const uint8_t> fileBytes);

// One cache entry's bytes: "CVTHUMB1", the key (high, low, size as 64-bit little-endian),
// width and height (16-bit), the XXH32 checksum of the pixels, then width x height RGB
// triplets, row by row.
std::vector<uint8_t> EncodeThumbnailEntry(const ThumbnailKey& key, const Bitmap32& thumbnail);
// Reads an entry written for key at width x height. Throws cv::Error "Damaged thumbnail cache
// entry" for anything else (another key or size, a wrong checksum, short or long data).
Bitmap32 DecodeThumbnailEntry(std::span<const uint8_t> bytes, const ThumbnailKey& key, int width, int height);

class ThumbnailCache {
 public:
  static constexpr uint64_t kDefaultMaxBytes = uint64_t{64} << 20;

  // A cache in folder (created with mode 0700 on the first store).
  explicit ThumbnailCache(std::filesystem::path folder, uint64_t maxBytes = kDefaultMaxBytes);

  // The user's cache ($XDG_CACHE_HOME/cvsaver/thumbnails, or ~/.cache/cvsaver/thumbnails), or
  // nullptr when neither variable names a folder.
  static std::shared_ptr<ThumbnailCache> ForUser();

  const std::filesystem::path& Folder() const { return folder_; }
  uint64_t MaxBytes() const { return maxBytes_; }

  // The cached thumbnail, or nullopt when there is none or the file is damaged or foreign.
  // A hit marks the entry as used. Never throws.
  std::optional<Bitmap32> Find(const ThumbnailKey& key, int width, int height) const;
  // Stores the thumbnail atomically (temporary file, then rename). False when the folder
  // cannot be written; never throws.
  bool Store(const ThumbnailKey& key, const Bitmap32& thumbnail) const;
  // Removes the least recently used entries (and stale temporary files) while the total
  // exceeds the bound, down to three quarters of it. Never throws.
  void Trim() const;
  // Where the entry of key at width x height lives.
  std::filesystem::path EntryPath(const ThumbnailKey& key, int width, int height) const;

 private:
  std::filesystem::path folder_;
  uint64_t maxBytes_;
};

}  // namespace cv
