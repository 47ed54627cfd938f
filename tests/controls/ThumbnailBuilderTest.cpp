// Grid thumbnails through the per-user cache: looked up by the picture's content, wherever the
// picture was extracted to, and built the same way as without a cache on a miss.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/TestUtil.h"
#include "controls/ThumbnailBuilder.h"
#include "image/BmpCodec.h"
#include "image/JpegCodec.h"
#include "image/ThumbnailCache.h"

namespace cv {
namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> Bytes(const std::string& path) {
  const std::string s = cvtest::ReadFile(path);
  return {s.begin(), s.end()};
}

std::string SolidJpeg(const cvtest::TempDir& dir, const std::string& name, uint32_t colour) {
  const std::string path = dir.file(name);
  cvtest::WriteFile(path, EncodeJpeg(Bitmap32(320, 240, colour), 95));
  return path;
}

TEST(ThumbnailBuilder, CacheIsKeyedByContentNotByPath) {
  cvtest::TempDir dir, firstRun, secondRun;
  const ThumbnailCache cache(dir.path() / "thumbnails");
  const std::string first = SolidJpeg(firstRun, "sunset.jpg", 0xFF8000);
  const ThumbnailResult built = BuildThumbnail(first, 80, 60, &cache);
  ASSERT_TRUE(built.HasThumbnail) << built.Error;
  EXPECT_EQ(built.Thumbnail, BuildThumbnail(first, 80, 60).Thumbnail) << "a miss builds as without a cache";
  const ThumbnailKey key = ThumbnailKeyOf(Bytes(first));
  const fs::path entry = cache.EntryPath(key, 80, 60);
  ASSERT_TRUE(fs::is_regular_file(entry));

  // Put a thumbnail of another colour under that key: a build that reads it shows the lookup
  // took the place of decoding.
  cvtest::WriteFile(entry, EncodeThumbnailEntry(key, Bitmap32(80, 60, 0x0000FF)));
  fs::copy_file(first, secondRun.file("renamed.jpg"));
  const ThumbnailResult hit = BuildThumbnail(secondRun.file("renamed.jpg"), 80, 60, &cache);
  ASSERT_TRUE(hit.HasThumbnail);
  EXPECT_EQ(hit.Title, "renamed.jpg");
  EXPECT_EQ(hit.Thumbnail.Pixel(40, 30), 0x0000FFu);

  // Other content under the same name is another key.
  const std::string changed = SolidJpeg(firstRun, "sunset.jpg", 0x00FF00);
  const ThumbnailResult rebuilt = BuildThumbnail(changed, 80, 60, &cache);
  ASSERT_TRUE(rebuilt.HasThumbnail);
  EXPECT_NEAR(int(GreenOf(rebuilt.Thumbnail.Pixel(40, 30))), 255, 6);
  EXPECT_NEAR(int(BlueOf(rebuilt.Thumbnail.Pixel(40, 30))), 0, 6);
}

TEST(ThumbnailBuilder, FailuresAreTheSameWithAndWithoutTheCacheAndAreNotStored) {
  cvtest::TempDir dir;
  const ThumbnailCache cache(dir.path() / "thumbnails");
  SaveBmpFile(dir.file("bitmap.jpg"), Bitmap32(8, 6, 0x123456));  // a BMP named as a JPEG
  cvtest::WriteFile(dir.file("bad.jpg"), std::string("\xFF\xD8\xFF\xE0 not a jpeg", 15));
  for (const char* name : {"bitmap.jpg", "bad.jpg", "missing.jpg"}) {
    SCOPED_TRACE(name);
    const ThumbnailResult plain = BuildThumbnail(dir.file(name), 16, 12);
    const ThumbnailResult cached = BuildThumbnail(dir.file(name), 16, 12, &cache);
    EXPECT_EQ(cached.HasThumbnail, plain.HasThumbnail);
    EXPECT_EQ(cached.Error, plain.Error);
    EXPECT_EQ(cached.Title, plain.Title);
  }
  EXPECT_FALSE(fs::exists(cache.Folder() / "16x12")) << "nothing was stored";
}

TEST(ThumbnailBuilder, JobFillsTheCacheAndASecondJobReadsIt) {
  cvtest::TempDir dir;
  auto cache = std::make_shared<ThumbnailCache>(dir.path() / "thumbnails");
  std::vector<std::string> paths;
  for (uint32_t i = 0; i < 6; ++i) paths.push_back(SolidJpeg(dir, "p" + std::to_string(i) + ".jpg", 0x101010 * (i + 1)));
  std::vector<Bitmap32> first(paths.size());
  {
    ThumbnailJob job(paths, 40, 30, {}, cache);
    job.WaitAll();
    for (auto& [i, r] : job.TakeReady()) {
      ASSERT_TRUE(r.HasThumbnail) << r.Error;
      first[size_t(i)] = std::move(r.Thumbnail);
    }
  }
  int entries = 0;
  for (const auto& e : fs::directory_iterator(cache->Folder() / "40x30")) entries += e.is_regular_file();
  EXPECT_EQ(entries, 6);
  // Every entry of the second job's pictures is there, so it is read rather than rebuilt:
  // replacing them shows it.
  for (const std::string& p : paths) {
    cvtest::WriteFile(cache->EntryPath(ThumbnailKeyOf(Bytes(p)), 40, 30),
                      EncodeThumbnailEntry(ThumbnailKeyOf(Bytes(p)), Bitmap32(40, 30, 0xABCDEF)));
  }
  ThumbnailJob again(paths, 40, 30, {}, cache);
  again.WaitAll();
  const auto ready = again.TakeReady();
  ASSERT_EQ(ready.size(), paths.size());
  for (const auto& [i, r] : ready) {
    ASSERT_TRUE(r.HasThumbnail);
    EXPECT_EQ(r.Thumbnail.Pixel(0, 0), 0xABCDEFu) << i;
    EXPECT_NE(first[size_t(i)].Pixel(0, 0), 0xABCDEFu);
  }
}

}  // namespace
}  // namespace cv
