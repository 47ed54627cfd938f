// The per-user thumbnail cache: entries round-trip, anything else in its place is ignored and
// rewritten, writes leave no partial files, the folder is private, and the bound holds.
#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/ScopedEnv.h"
#include "common/TestUtil.h"
#include "image/ThumbnailCache.h"
#include "platform/Error.h"

namespace cv {
namespace {

namespace fs = std::filesystem;

Bitmap32 Pattern(int w, int h, uint32_t seed) {
  Bitmap32 bmp(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) bmp.SetPixel(x, y, Opaque((seed * 2654435761u + uint32_t(x * 7 + y * 131)) & 0xFFFFFF));
  return bmp;
}

// The span views the string's bytes without copying them, so it is valid only while the argument
// lives, which covers this call.
ThumbnailKey KeyOf(const std::string& content) {
  return ThumbnailKeyOf(std::span(reinterpret_cast<const uint8_t*>(content.data()), content.size()));
}

TEST(ThumbnailCache, KeyFollowsTheContent) {
  EXPECT_EQ(KeyOf("same bytes"), KeyOf("same bytes"));
  // Both texts have ten bytes, so the keys must differ by content and not just by length.
  EXPECT_NE(KeyOf("same bytes"), KeyOf("same bytez"));
  EXPECT_EQ(KeyOf("12345").size, 5u);
}

TEST(ThumbnailCache, StoresAtomicallyInAPrivateFolderAndFindsAgain) {
  cvtest::TempDir dir;
  const ThumbnailCache cache(dir.path() / "cache" / "thumbnails");
  const ThumbnailKey key = KeyOf("picture one");
  const Bitmap32 thumb = Pattern(80, 60, 1);
  EXPECT_FALSE(cache.Find(key, 80, 60));
  ASSERT_TRUE(cache.Store(key, thumb));
  const std::optional<Bitmap32> got = cache.Find(key, 80, 60);
  ASSERT_TRUE(got);
  EXPECT_EQ(*got, thumb);
  // The alpha byte is not stored: an entry is the same bytes as one written from the same
  // colours with alpha 0, as entries were before pixels were opaque.
  Bitmap32 transparent = thumb;
  for (size_t i = 0; i < transparent.PixelCount(); ++i) transparent.Data()[i] &= 0x00FFFFFFu;
  EXPECT_EQ(EncodeThumbnailEntry(key, transparent), EncodeThumbnailEntry(key, thumb));
  EXPECT_FALSE(cache.Find(key, 60, 80)) << "another cell size is another entry";
  EXPECT_FALSE(cache.Find(KeyOf("picture two"), 80, 60));

  const fs::path entry = cache.EntryPath(key, 80, 60);
  EXPECT_TRUE(fs::is_regular_file(entry));
  EXPECT_EQ(entry.parent_path().filename(), "80x60");
  for (const fs::path& folder : {cache.Folder(), entry.parent_path()}) {
    struct stat st {};
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << folder;
  }
  struct stat st {};
  ASSERT_EQ(stat(entry.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0077, 0u) << "entries are private too";
  // Only the entry is left: the temporary file was renamed into place.
  int files = 0;
  for (const auto& e : fs::recursive_directory_iterator(cache.Folder())) files += e.is_regular_file();
  EXPECT_EQ(files, 1);
}

TEST(ThumbnailCache, DamagedOrForeignEntriesAreIgnoredAndRewritten) {
  cvtest::TempDir dir;
  const ThumbnailCache cache(dir.path() / "thumbnails");
  const ThumbnailKey key = KeyOf("the picture");
  const Bitmap32 thumb = Pattern(16, 12, 2);
  const std::vector<uint8_t> good = EncodeThumbnailEntry(key, thumb);
  struct Case {
    const char* name;
    // Edits the bytes in place, or replaces them with another entry altogether.
    std::function<void(std::vector<uint8_t>&)> damage;
  };
  // The entries made for another key or cell size are well formed in themselves. They must be
  // refused because they do not match what was asked for, as could happen with a file put under
  // the wrong name.
  const Case cases[] = {
      {"empty", [](auto& b) { b.clear(); }},
      {"cut in the header", [](auto& b) { b.resize(20); }},
      {"cut in the pixels", [](auto& b) { b.pop_back(); }},
      {"one byte too many", [](auto& b) { b.push_back(0); }},
      {"another magic", [](auto& b) { b[7] = '2'; }},
      {"another picture's entry", [&](auto& b) { b = EncodeThumbnailEntry(KeyOf("another picture"), thumb); }},
      {"another source size", [](auto& b) { b[24] ^= 1; }},
      {"another cell size", [&](auto& b) { b = EncodeThumbnailEntry(key, Pattern(16, 13, 2)); }},
      {"a changed pixel", [](auto& b) { b[b.size() - 5] ^= 0x40; }},
      {"a PNG of another program", [](auto& b) { b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case damages a fresh copy, so the faults do not add up.
    std::vector<uint8_t> bytes = good;
    c.damage(bytes);
    EXPECT_THROW(DecodeThumbnailEntry(bytes, key, 16, 12), Error);
    const fs::path entry = cache.EntryPath(key, 16, 12);
    // In the first case nothing has been stored yet, so the size folder must be made by hand
    // before the file can be written.
    fs::create_directories(entry.parent_path());
    cvtest::WriteFile(entry, bytes);
    // The decoder throws on these bytes, but Find must report them as a miss, after which Store
    // replaces the bad file at the same path.
    EXPECT_FALSE(cache.Find(key, 16, 12));
    ASSERT_TRUE(cache.Store(key, thumb));
    const std::optional<Bitmap32> got = cache.Find(key, 16, 12);
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, thumb);
  }
}

TEST(ThumbnailCache, TrimRemovesTheLeastRecentlyUsedDownToThreeQuartersOfTheBound) {
  cvtest::TempDir dir;
  const size_t entrySize = EncodeThumbnailEntry(KeyOf("x"), Pattern(20, 20, 0)).size();
  // Room for ten entries; twelve are stored, one a minute apart, the oldest first.
  const ThumbnailCache cache(dir.path() / "thumbnails", entrySize * 10);
  std::vector<ThumbnailKey> keys;
  const auto start = fs::file_time_type::clock::now() - std::chrono::hours(1);
  for (int i = 0; i < 12; ++i) {
    keys.push_back(KeyOf("picture " + std::to_string(i)));
    ASSERT_TRUE(cache.Store(keys.back(), Pattern(20, 20, uint32_t(i))));
    fs::last_write_time(cache.EntryPath(keys.back(), 20, 20), start + std::chrono::minutes(i));
  }
  // A stale temporary file of a writer that died, and a file that is not ours.
  const fs::path stale = cache.Folder() / "20x20" / ".dead.1.0.tmp";
  cvtest::WriteFile(stale, std::string("partial"));
  fs::last_write_time(stale, start - std::chrono::hours(1));
  // The same from the atomic writer: the entry's name and six random characters.
  const fs::path staleAtomic = cache.Folder() / "20x20" / "dead.thumb.Ab3xYz";
  cvtest::WriteFile(staleAtomic, std::string("partial"));
  fs::last_write_time(staleAtomic, start - std::chrono::hours(1));
  const fs::path other = cache.Folder() / "notes.txt";
  cvtest::WriteFile(other, std::string("kept"));

  // Using the oldest entry makes it the most recent.
  ASSERT_TRUE(cache.Find(keys[0], 20, 20));
  cache.Trim();

  // 12 entries over a bound of 10: down to 7.5, so five go: 1..5, the least recently used.
  for (int i = 0; i < 12; ++i) {
    const bool kept = i == 0 || i > 5;
    EXPECT_EQ(fs::exists(cache.EntryPath(keys[size_t(i)], 20, 20)), kept) << "entry " << i;
  }
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_FALSE(fs::exists(staleAtomic));
  EXPECT_TRUE(fs::exists(other));

  cache.Trim();  // within the bound: nothing more goes
  EXPECT_TRUE(fs::exists(cache.EntryPath(keys[6], 20, 20)));
}

TEST(ThumbnailCache, UserFolderFollowsXdgCacheHome) {
  struct Case {
    const char* xdg;
    const char* home;
    const char* folder;  // nullptr: no cache
  };
  // An empty or relative XDG_CACHE_HOME counts as unset and falls back to .cache under HOME. With
  // neither variable there is no place for a cache.
  const Case cases[] = {
      {"/c/xdg", "/h/home", "/c/xdg/cvsaver/thumbnails"},
      {nullptr, "/h/home", "/h/home/.cache/cvsaver/thumbnails"},
      {"", "/h/home", "/h/home/.cache/cvsaver/thumbnails"},
      {"relative/xdg", "/h/home", "/h/home/.cache/cvsaver/thumbnails"},
      {nullptr, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.xdg ? c.xdg : "(unset)") + " " + (c.home ? c.home : "(unset)"));
    cvtest::ScopedEnv env;
    // A null value stands for an unset variable. Both are put in place before ForUser is called,
    // as it takes the folder from them.
    env.Put("XDG_CACHE_HOME", c.xdg);
    env.Put("HOME", c.home);
    const auto cache = ThumbnailCache::ForUser();
    if (!c.folder) {
      EXPECT_FALSE(cache);
      // There is no cache object to inspect in this case, so the checks below must be skipped.
      continue;
    }
    ASSERT_TRUE(cache);
    EXPECT_EQ(cache->Folder(), fs::path(c.folder));
    EXPECT_EQ(cache->MaxBytes(), ThumbnailCache::kDefaultMaxBytes);
  }
}

}  // namespace
}  // namespace cv
