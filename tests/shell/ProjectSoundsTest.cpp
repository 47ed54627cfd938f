// The sounds a screensaver carries: each project's water sound from where the project stores
// it or from beside it, each file once, and one line for each saying where it came from.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/TestUtil.h"
#include "picture/PictureProjectWriter.h"
#include "shell/ProjectSounds.h"

namespace fs = std::filesystem;

namespace {

class Sounds : public testing::Test {
 protected:
  // A project in folder/name that names sound.
  std::string Project(const std::string& name, const std::string& sound, const std::string& folder = "lake") {
    fs::create_directories(dir.path() / folder);
    cv::CvpContent c = cv::MakeCvpContent(cv::Bitmap32(8, 6, 0x336699), cv::Bitmap32(8, 6, 0), {}, {});
    c.SoundFile = sound;
    const std::string path = (dir.path() / folder / name).string();
    cv::WriteCvpFile(path, c);
    return path;
  }
  std::string Sound(const std::string& relative) {
    fs::create_directories((dir.path() / relative).parent_path());
    cvtest::WriteFile(dir.path() / relative, std::string("RIFF"));
    return (dir.path() / relative).string();
  }
  cvtest::TempDir dir;
};

TEST_F(Sounds, EachProjectsSoundTravelsFromWhereItIs) {
  const std::string picked = Sound("library/waves/surf.wav");
  const std::string beside = Sound("lake/reeds.wav");
  Sound("lake/music/tune.ogg");
  cv::PackRequest r;
  r.pictures = {Project("surf.cvp", picked),           // the path the author picked
                Project("reeds.cvp", "reeds.wav"),     // a bare name: beside the project
                Project("dusk.cvp", "C:\\old\\reeds.wav"),  // an old path: its name, beside
                Project("dock.cvp", "gone.wav"),       // nowhere
                Project("still.cvp", ""),              // none
                Sound("lake/photo.jpg")};
  r.extras = {(dir.path() / "lake/music/tune.ogg").string()};
  const std::vector<std::string> lines = cv::CarrySounds(r, r.extras);
  EXPECT_EQ(r.extras, (std::vector<std::string>{(dir.path() / "lake/music/tune.ogg").string(), picked, beside}));
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "music \"tune.ogg\" from " + (dir.path() / "lake/music/tune.ogg").string(),
                       "water sound \"surf.wav\" of surf.cvp from " + picked,
                       "water sound \"reeds.wav\" of reeds.cvp, dusk.cvp from " + beside,
                       "water sound \"gone.wav\" of dock.cvp not found (looked beside the project): no sound there",
                   }));
}

TEST_F(Sounds, ASoundOfANameAlreadyCarriedIsNotAddedTwice) {
  const std::string first = Sound("a/splash.wav");
  const std::string second = Sound("b/Splash.WAV");
  cv::PackRequest r;
  r.pictures = {Project("one.cvp", first), Project("two.cvp", second)};
  const std::vector<std::string> lines = cv::CarrySounds(r, {});
  EXPECT_EQ(r.extras, std::vector<std::string>{first});
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], "water sound \"Splash.WAV\" of two.cvp not carried: " + first + " has its name");
}

TEST_F(Sounds, FindsTheStoredPathThenTheBareNameBesideTheProject) {
  const std::string project = Project("p.cvp", "");
  const std::string beside = Sound("lake/drip.wav");
  const std::string away = Sound("far/drip.wav");
  struct Case {
    std::string named, want;
  } cases[] = {{away, away}, {"drip.wav", beside}, {"/no/such/drip.wav", beside}, {"none.wav", ""}, {"", ""}};
  for (const Case& c : cases) EXPECT_EQ(cv::FindWaterSound(project, c.named), c.want) << c.named;
}

}  // namespace
