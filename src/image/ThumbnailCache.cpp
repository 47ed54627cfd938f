/*
 * Keeps thumbnails on disk, one file each, under a path built from a hash of the picture's bytes
 * and the cell size. Store encodes a bitmap and writes it, Find reads the file at the same path
 * and decodes it, and Trim deletes entries when their sizes add up to more than the bound. The
 * encoder and decoder must agree byte for byte, since both spell out the layout by hand. The cache
 * object holds just its folder and bound, so whatever Find, Store and Trim share lies in the file
 * system, with file times as the record of use.
 */
#include "image/ThumbnailCache.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#define XXH_INLINE_ALL
#include <xxhash.h>

#include "image/ByteStream.h"
#include "platform/Error.h"
#include "platform/Files.h"

namespace cv {
namespace {

namespace fs = std::filesystem;

constexpr char kMagic[8] = {'C', 'V', 'T', 'H', 'U', 'M', 'B', '1'};
constexpr const char* kDamaged = CV_TR_NOOP("Error", "Damaged thumbnail cache entry");
// Magic, three 64-bit key fields, two 16-bit dimensions and the checksum: 40 bytes. Find sizes its
// read buffer from this, so it must change together with the layout in EncodeThumbnailEntry.
constexpr size_t kHeaderSize = 8 + 24 + 4 + 4;
constexpr const char* kEntryExtension = ".thumb";

// Names of temporary files a writer that died may leave: "<entry>.thumb.XXXXXX" from the
// atomic writer, and ".<entry>.<pid>.<n>.tmp" from earlier versions of the cache.
bool IsLeftOverTemporary(const std::filesystem::path& p) {
  // The length 7 is the dot plus six random characters. The stem must itself end in the entry
  // extension, so "ab.thumb.x1Y2z3" matches while a finished "ab.thumb" does not.
  return p.extension() == ".tmp" || (p.extension().string().size() == 7 && p.stem().extension() == kEntryExtension);
}

// Low byte first whatever the host's byte order: 0x1234 is stored as 34 12. The wider writers
// build on this one.
void PutU16(std::vector<uint8_t>& out, uint16_t v) { out.insert(out.end(), {uint8_t(v), uint8_t(v >> 8)}); }
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  PutU16(out, uint16_t(v));
  PutU16(out, uint16_t(v >> 16));
}
void PutU64(std::vector<uint8_t>& out, uint64_t v) {
  PutU32(out, uint32_t(v));
  PutU32(out, uint32_t(v >> 32));
}

uint64_t U64(ByteStream& in) {
  // The low half is read in a statement of its own because C++ does not fix the order in which the
  // operands of | are evaluated.
  const uint64_t low = in.U32();
  return low | (uint64_t{in.U32()} << 32);
}

// Zero-padded to 16 digits, so 0x1a gives "000000000000001a" and two joined values always make a
// name of 32 digits. The buffer's 17th byte holds the terminator.
std::string Hex(uint64_t v) {
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
  return buf;
}

// Creates the folder (and missing parents) and gives it mode 0700 (thumbnails show what the
// user's pictures are), and tightens an existing folder of ours that is wider.
bool MakePrivateFolder(const fs::path& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return false;
  // The mode is set explicitly because create_directories uses default permissions and leaves an
  // existing folder's mode alone. Only the last folder of the path is changed.
  return chmod(folder.c_str(), 0700) == 0;
}

}  // namespace

ThumbnailKey ThumbnailKeyOf(std::span<const uint8_t> fileBytes) {
  const XXH128_hash_t h = XXH3_128bits(fileBytes.data(), fileBytes.size());
  return {h.high64, h.low64, fileBytes.size()};
}

std::vector<uint8_t> EncodeThumbnailEntry(const ThumbnailKey& key, const Bitmap32& thumbnail) {
  // Width and height are stored in 16 bits, so a larger value would be cut off without notice.
  if (thumbnail.Empty() || thumbnail.Width() > 0xFFFF || thumbnail.Height() > 0xFFFF) {
    throw Error(CV_TR_NOOP("Error", "Cannot cache a thumbnail of this size"));
  }
  // Collected apart from the output because the checksum over them is written ahead of them. Alpha
  // is not stored.
  std::vector<uint8_t> pixels;
  pixels.reserve(thumbnail.PixelCount() * 3);
  for (int y = 0; y < thumbnail.Height(); ++y) {
    const uint32_t* row = thumbnail.Row(y);
    for (int x = 0; x < thumbnail.Width(); ++x) {
      pixels.insert(pixels.end(), {RedOf(row[x]), GreenOf(row[x]), BlueOf(row[x])});
    }
  }
  std::vector<uint8_t> out(std::begin(kMagic), std::end(kMagic));
  out.reserve(kHeaderSize + pixels.size());
  PutU64(out, key.high);
  PutU64(out, key.low);
  PutU64(out, key.size);
  PutU16(out, uint16_t(thumbnail.Width()));
  PutU16(out, uint16_t(thumbnail.Height()));
  PutU32(out, XXH32(pixels.data(), pixels.size(), 0));
  out.insert(out.end(), pixels.begin(), pixels.end());
  return out;
}

Bitmap32 DecodeThumbnailEntry(std::span<const uint8_t> bytes, const ThumbnailKey& key, int width, int height) {
  ByteStream in(bytes, kDamaged);
  const std::span<const uint8_t> magic = in.Bytes(sizeof kMagic);
  if (!std::equal(magic.begin(), magic.end(), std::begin(kMagic))) in.Fail();
  ThumbnailKey stored;
  stored.high = U64(in);
  stored.low = U64(in);
  stored.size = U64(in);
  const int w = in.U16(), h = in.U16();
  const uint32_t checksum = in.U32();
  // Comparing the dimensions with the expected ones before the pixels are read keeps a damaged
  // header from deciding how much is read or allocated.
  if (stored != key || w != width || h != height || w <= 0 || h <= 0) in.Fail();
  const std::span<const uint8_t> pixels = in.Bytes(size_t(w) * size_t(h) * 3);
  if (!in.AtEnd() || XXH32(pixels.data(), pixels.size(), 0) != checksum) in.Fail();
  Bitmap32 out(w, h);
  const uint8_t* p = pixels.data();
  for (int y = 0; y < h; ++y) {
    uint32_t* row = out.Row(y);
    for (int x = 0; x < w; ++x, p += 3) row[x] = Rgb(p[0], p[1], p[2]);
  }
  return out;
}

ThumbnailCache::ThumbnailCache(fs::path folder, uint64_t maxBytes) : folder_(std::move(folder)), maxBytes_(maxBytes) {}

std::shared_ptr<ThumbnailCache> ThumbnailCache::ForUser() {
  fs::path base;
  // A relative path is passed over, as is an unset or empty variable, and the next choice is
  // tried.
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg == '/') {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home == '/') {
    base = fs::path(home) / ".cache";
  } else {
    return nullptr;
  }
  return std::make_shared<ThumbnailCache>(base / "cvsaver" / "thumbnails");
}

fs::path ThumbnailCache::EntryPath(const ThumbnailKey& key, int width, int height) const {
  return folder_ / (std::to_string(width) + "x" + std::to_string(height)) /
         (Hex(key.high) + Hex(key.low) + kEntryExtension);
}

std::optional<Bitmap32> ThumbnailCache::Find(const ThumbnailKey& key, int width, int height) const {
  const fs::path path = EntryPath(key, width, height);
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return std::nullopt;
  // For 80 x 60 this is 40 + 14400 + 1 = 14441 bytes; a whole entry fills 14440 of them.
  std::vector<uint8_t> bytes(kHeaderSize + size_t(width) * size_t(height) * 3 + 1);
  size_t got = 0;
  // One byte more than an entry can hold shows a file that is too long.
  while (got < bytes.size()) {
    // A read may return fewer bytes than asked for, hence the loop. An error ends it just like the
    // end of the file, and the decoder then rejects the short data.
    const ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
    if (n <= 0) break;
    got += size_t(n);
  }
  if (got < bytes.size()) futimens(fd, nullptr);  // used: kept longest by the eviction
  close(fd);
  try {
    return DecodeThumbnailEntry(std::span(bytes).first(got), key, width, height);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

bool ThumbnailCache::Store(const ThumbnailKey& key, const Bitmap32& thumbnail) const {
  try {
    const std::vector<uint8_t> bytes = EncodeThumbnailEntry(key, thumbnail);
    const fs::path path = EntryPath(key, thumbnail.Width(), thumbnail.Height());
    // Two calls, because each sets the mode of one folder only: first the cache's own, then the
    // one for this cell size.
    if (!MakePrivateFolder(folder_) || !MakePrivateFolder(path.parent_path())) return false;
    // Private like the folders: a thumbnail shows what the picture is.
    WriteFileAtomically(path.string(), bytes, 0600);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

void ThumbnailCache::Trim() const {
  struct Entry {
    fs::path path;
    uint64_t size;
    fs::file_time_type used;
  };
  try {
    std::vector<Entry> entries;
    uint64_t total = 0;
    std::error_code ec;
    const auto now = fs::file_time_type::clock::now();
    // Every step of the walk sets ec anew, so a failure on one file skips that file, while a
    // failure to advance ends the walk and leaves the entries found so far.
    for (auto it = fs::recursive_directory_iterator(folder_, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
      if (!it->is_regular_file(ec)) continue;
      const fs::path& p = it->path();
      const fs::file_time_type used = it->last_write_time(ec);
      if (ec) continue;
      const uint64_t size = it->file_size(ec);
      if (ec) continue;
      if (IsLeftOverTemporary(p)) {
        // A temporary file left by a process that died while writing.
        if (now - used > std::chrono::hours(1)) fs::remove(p, ec);
        continue;
      }
      if (p.extension() != kEntryExtension) continue;
      entries.push_back({p, size, used});
      total += size;
    }
    if (total <= maxBytes_) return;
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.used < b.used; });
    // Going below the bound leaves room for new entries before the next removal: 64 MiB shrinks to
    // 48 MiB. Dividing first keeps the product from overflowing.
    const uint64_t target = maxBytes_ / 4 * 3;
    for (const Entry& e : entries) {
      if (total <= target) break;
      // A file that could not be removed still counts towards the total, so the loop goes on to
      // the next oldest.
      if (fs::remove(e.path, ec)) total -= e.size;
    }
  } catch (const std::exception&) {
  }
}

}  // namespace cv
