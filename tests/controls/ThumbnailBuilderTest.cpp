// Grid thumbnails through the per-user cache: looked up by the picture's content, wherever the
// picture was extracted to, and built the same way as without a cache on a miss.
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/TestUtil.h"
#include "controls/ThumbnailBuilder.h"
#include "image/BmpCodec.h"
#include "image/JpegCodec.h"
#include "image/ThumbnailCache.h"
#include "common/ScopedEnv.h"
#include "shell/ContentPackage.h"
#include "shell/ResourcePack.h"
#include "shell/ScreensaverProject.h"
#include "shell/WorkFolder.h"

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
  EXPECT_EQ(hit.Thumbnail.Pixel(40, 30), Rgb(0, 0, 255));  // opaque, as it is read back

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

// The thumbnails of plain pictures still in the content package are read where they lie, with
// the results (and failures) of the same files on disk, and write nothing into the work folder.
TEST(ThumbnailBuilder, PicturesInThePackageAreReadInPlace) {
  cvtest::TempDir dir;
  cvtest::ScopedEnv env;
  env.Set("TMPDIR", dir.path().string());
  env.Set("XDG_CONFIG_HOME", dir.file("config"));
  fs::create_directories(dir.path() / "originals");
  const std::string originals = dir.file("originals/");
  SolidJpeg(dir, "originals/a.jpg", 0x3080C0);
  SaveBmpFile(originals + "bitmap.jpg", Bitmap32(8, 6, 0x123456));  // a BMP named as a JPEG
  cvtest::WriteFile(originals + "bad.jpg", std::string("\xFF\xD8\xFF\xE0 not a jpeg", 15));
  const std::vector<std::string> names = {"a.jpg", "bitmap.jpg", "bad.jpg"};
  auto settings = std::make_shared<ResourcePackWriter>();
  settings->AddBytes("[FileList]\r\na.jpg=1\r\n");
  settings->AddBytes("");
  settings->AddBytes(std::string(80, '\0'));
  auto files = std::make_shared<ResourcePackWriter>();
  std::string list;
  for (const std::string& name : names) {
    files->AddFile(originals + name);
    list += name + "\r\n";
  }
  ResourcePackWriter package;
  package.AddPack(settings);
  package.AddBytes(list);
  package.AddPack(files);
  package.AddBytes("object MainWindow\r\nend\r\n");
  const std::string program = dir.file("pier.scr");
  package.WriteToFile(program);

  ScreensaverProject project;
  ExtractContentPackage(project, program);
  const std::string work = GetWorkFolder(program);
  const ThumbnailCache cache(dir.path() / "thumbnails");
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    for (const ThumbnailCache* c : {static_cast<const ThumbnailCache*>(nullptr), &cache}) {
      const ThumbnailResult inPlace = BuildThumbnail(work + name, 40, 30, c);
      const ThumbnailResult onDisk = BuildThumbnail(originals + name, 40, 30);
      EXPECT_EQ(inPlace.HasThumbnail, onDisk.HasThumbnail);
      EXPECT_EQ(inPlace.Thumbnail, onDisk.Thumbnail);
      EXPECT_EQ(inPlace.Title, onDisk.Title);
      EXPECT_EQ(inPlace.Error.empty(), onDisk.Error.empty());
    }
  }
  EXPECT_TRUE(BuildThumbnail(work + "a.jpg", 40, 30).HasThumbnail);
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(work)) left.push_back(e.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"CVFilenames.res", "CVGUI.cvu", "CVM.res"}));
  RemoveExtractedFiles(program);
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
    EXPECT_EQ(r.Thumbnail.Pixel(0, 0), Opaque(0xABCDEFu)) << i;
    EXPECT_NE(first[size_t(i)].Pixel(0, 0), Opaque(0xABCDEFu));
  }
}

}  // namespace
}  // namespace cv
