// Water sounds and music through SDL's dummy audio driver (set by the suite's main), which
// plays in real time without a sound card.
#include <gtest/gtest.h>

#include <QTest>

#include <csignal>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "common/ScopedEnv.h"
#include "common/TestUtil.h"
#include "saver/SaverAudio.h"
#include "shell/ContentPackage.h"
#include "shell/ResourcePack.h"
#include "shell/ScreensaverProject.h"
#include "shell/WorkFolder.h"

namespace {

// A mono 16-bit WAV of a sine tone lasting ms milliseconds.
std::vector<uint8_t> ToneWav(int ms, double hz = 440) {
  const int rate = 22050;
  const int n = rate * ms / 1000;
  std::vector<uint8_t> out;
  auto put32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i))); };
  auto put16 = [&](uint16_t v) { out.push_back(static_cast<uint8_t>(v)); out.push_back(static_cast<uint8_t>(v >> 8)); };
  auto tag = [&](const char* t) { out.insert(out.end(), t, t + 4); };
  tag("RIFF"); put32(36 + 2 * static_cast<uint32_t>(n)); tag("WAVE");
  tag("fmt "); put32(16); put16(1); put16(1); put32(rate); put32(rate * 2); put16(2); put16(16);
  tag("data"); put32(2 * static_cast<uint32_t>(n));
  for (int i = 0; i < n; ++i) put16(static_cast<uint16_t>(static_cast<int16_t>(8000 * std::sin(2 * M_PI * hz * i / rate))));
  return out;
}

TEST(WaterSound, LoopKeepsPlayingForTheSameSoundAndStops) {
  cvtest::TempDir dir;
  cvtest::WriteFile(dir.file("a.wav"), ToneWav(200));
  cvtest::WriteFile(dir.file("b.wav"), ToneWav(200, 660));
  cv::AudioOutput audio;
  cv::WaterSound water(audio);

  water.PlayWaterSound(dir.file("a.wav"));
  ASSERT_TRUE(water.Playing()) << "dummy audio driver did not open";
  water.PlayWaterSound(dir.file("a.wav"));  // the next project with the same sound
  EXPECT_EQ(water.StartCount(), 1);
  QTest::qWait(300);                       // longer than the sound: it loops
  EXPECT_TRUE(water.Playing());

  water.PlayWaterSound(dir.file("b.wav"));
  EXPECT_EQ(water.StartCount(), 2);
  EXPECT_EQ(water.LastSound, dir.file("b.wav"));

  // A plain picture stops the loop and clears LastSound; the same sound then starts anew.
  water.StopWaterSound();
  water.LastSound.clear();
  EXPECT_FALSE(water.Playing());
  water.PlayWaterSound(dir.file("b.wav"));
  EXPECT_EQ(water.StartCount(), 3);
  EXPECT_TRUE(water.Playing());
}

TEST(WaterSound, UnplayableOrMissingIsSilence) {
  cvtest::TempDir dir;
  cvtest::WriteFile(dir.file("noise.wav"), std::string("RIFF this is not audio"));
  cvtest::WriteFile(dir.file("a.wav"), ToneWav(100));
  cv::AudioOutput audio;
  cv::WaterSound water(audio);
  water.PlayWaterSound(dir.file("a.wav"));
  for (const std::string& path : {dir.file("noise.wav"), dir.file("none.wav"), std::string("<No Sound>"),
                                  std::string(), dir.path().string()}) {
    water.PlayWaterSound(path);
    EXPECT_FALSE(water.Playing()) << path;  // the previous loop is replaced by silence
    EXPECT_EQ(water.LastSound, path);
  }
}

TEST(WaterSound, NoAudioDeviceMeansSilence) {
  cvtest::TempDir dir;
  cvtest::WriteFile(dir.file("a.wav"), ToneWav(100));
  {
    cvtest::ScopedEnv env("SDL_AUDIODRIVER", "no-such-driver");
    cv::AudioOutput audio;
    cv::WaterSound water(audio);
    water.PlayWaterSound(dir.file("a.wav"));
    EXPECT_FALSE(audio.IsOpen());
    EXPECT_FALSE(water.Playing());
    EXPECT_EQ(water.LastSound, dir.file("a.wav"));
    std::mt19937 rng(1);
    cv::MusicPlayer music(audio, {dir.file("a.wav")}, 1, rng);
    music.Start();
    EXPECT_FALSE(music.Playing());
  }
}

// Opening the audio device must leave the signals that end a show to the program.
TEST(AudioOutput, KeepsTerminationSignals) {
  auto handler = [](int sig) {
    struct sigaction sa {};
    sigaction(sig, nullptr, &sa);
    return sa.sa_handler;
  };
  const auto term = handler(SIGTERM), interrupt = handler(SIGINT);
  cv::AudioOutput audio;
  ASSERT_TRUE(audio.Ensure());
  EXPECT_EQ(handler(SIGTERM), term);
  EXPECT_EQ(handler(SIGINT), interrupt);
}

// The device opened on a thread of its own, as the show does while its first picture loads:
// Ensure waits for that opening and reports its outcome, a sound then plays (or is silence),
// and the signals stay the program's.
TEST(AudioOutput, OpensInTheBackgroundWithTheSameOutcome) {
  cvtest::TempDir dir;
  cvtest::WriteFile(dir.file("a.wav"), ToneWav(100));
  auto handler = [](int sig) {
    struct sigaction sa {};
    sigaction(sig, nullptr, &sa);
    return sa.sa_handler;
  };
  const auto term = handler(SIGTERM);
  const struct {
    const char* driver;
    bool opens;
  } cases[] = {{"dummy", true}, {"no-such-driver", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.driver);
    cvtest::ScopedEnv env("SDL_AUDIODRIVER", c.driver);
    cv::AudioOutput audio;
    audio.OpenInBackground();
    audio.OpenInBackground();  // a second call while the first is at work changes nothing
    cv::WaterSound water(audio);
    water.PlayWaterSound(dir.file("a.wav"));
    EXPECT_EQ(audio.IsOpen(), c.opens);
    EXPECT_EQ(water.Playing(), c.opens);
    EXPECT_EQ(audio.Ensure(), c.opens);
    EXPECT_EQ(handler(SIGTERM), term);
  }
  // Ended before anything waited for it: the destructor waits and closes the device.
  cv::AudioOutput unused;
  unused.OpenInBackground();
}

TEST(WaterSound, ResolutionOrder) {
  cvtest::TempDir dir;
  const std::string work = dir.file("work") + "/";
  const std::string install = dir.file("tool") + "/";
  const std::string program = dir.file("prog") + "/";
  for (const std::string& f : {work, install + "sounds/", program + "sounds/"}) {
    std::filesystem::create_directories(f);
  }
  cvtest::WriteFile(work + "w.wav", "x");
  cvtest::WriteFile(install + "sounds/t.wav", "x");
  cvtest::WriteFile(dir.file("abs.wav"), "x");
  struct Case {
    std::string name, expected;
  };
  const Case cases[] = {
      {dir.file("abs.wav"), dir.file("abs.wav")},                 // exists as stored
      {"C:\\Corvane\\sounds\\w.wav", work + "w.wav"},             // author's path: work folder
      {"C:\\Corvane\\sounds\\t.wav", install + "sounds/t.wav"},   // then the tool's sounds
      {"lake.wav", program + "sounds/lake.wav"},                   // else beside the program
      {"C:\\x\\..", ""},                                           // never leaves a folder
      {work, ""},                                                  // a folder is no sound file
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cv::ResolveWaterSound(c.name, work, install, program), c.expected) << c.name;
  }
}

// A water sound the content package carries is looked up in the work folder before it was ever
// written there: the lookup writes it, and it wins over the tool's sounds of the same name.
TEST(WaterSound, SoundOfThePackageIsWrittenWhenLookedUp) {
  cvtest::TempDir dir;
  cvtest::ScopedEnv env;
  env.Set("TMPDIR", dir.path().string());
  env.Set("XDG_CONFIG_HOME", dir.file("config"));
  const std::string install = dir.file("tool") + "/";
  std::filesystem::create_directories(install + "sounds");
  cvtest::WriteFile(install + "sounds/t.wav", "TOOL");
  auto settings = std::make_shared<cv::ResourcePackWriter>();
  for (const char* part : {"[FileList]\r\n", "", ""}) settings->AddBytes(part);
  auto files = std::make_shared<cv::ResourcePackWriter>();
  files->AddBytes("CARRIED");
  cv::ResourcePackWriter package;
  package.AddPack(settings);
  package.AddBytes("C:\\sounds\\t.wav\r\n");
  package.AddPack(files);
  package.AddBytes("object MainWindow\r\nend\r\n");
  const std::string saver = dir.file("pier.scr");
  package.WriteToFile(saver);
  cv::ScreensaverProject project;
  cv::ExtractContentPackage(project, saver);
  const std::string work = cv::GetWorkFolder(saver);
  ASSERT_FALSE(std::filesystem::exists(work + "t.wav"));
  EXPECT_EQ(cv::ResolveWaterSound("C:\\Corvane\\sounds\\t.wav", work, install, dir.file("prog/")), work + "t.wav");
  EXPECT_EQ(cvtest::ReadFile(work + "t.wav"), "CARRIED");
  cv::RemoveExtractedFiles(saver);
}

TEST(Music, ListFromSetting) {
  struct Case {
    std::string setting;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"a.ogg;;b.wav;", {"/w/a.ogg", "/w/b.wav"}},
      {"", {}},
      {";;", {}},
      {"/music/x.ogg;C:\\m\\y.mp3", {"/music/x.ogg", "C:\\m\\y.mp3"}},
  };
  for (const Case& c : cases) EXPECT_EQ(cv::BuildMusicList(c.setting, "/w/"), c.expected) << c.setting;
}

TEST(Music, AdvancesAtTheEndOfATrack) {
  cvtest::TempDir dir;
  cvtest::WriteFile(dir.file("t0.wav"), ToneWav(80));
  cvtest::WriteFile(dir.file("t1.wav"), ToneWav(80, 550));
  cv::AudioOutput audio;
  std::mt19937 rng(3);
  cv::MusicPlayer music(audio, {dir.file("t0.wav"), dir.file("t1.wav")}, /*sequential*/ 1, rng);
  std::vector<int> indexes;
  std::vector<std::string> errors;
  music.OnNotified = [&](const std::string& error) {
    indexes.push_back(music.MusicIndex());
    errors.push_back(error);
  };
  music.Start();
  ASSERT_EQ(music.MusicIndex(), 0);
  ASSERT_TRUE(music.Playing());
  ASSERT_TRUE(QTest::qWaitFor([&] { return indexes.size() >= 3; }, 5000));
  EXPECT_EQ((std::vector<int>{indexes[0], indexes[1], indexes[2]}), (std::vector<int>{1, 0, 1}));
  EXPECT_EQ(errors[0], "");
}

TEST(Music, BrokenNextTrackEndsTheMusic) {
  cvtest::TempDir dir;
  cvtest::WriteFile(dir.file("t0.wav"), ToneWav(80));
  cvtest::WriteFile(dir.file("t1.wav"), std::string("garbage"));
  cv::AudioOutput audio;
  std::mt19937 rng(3);
  cv::MusicPlayer music(audio, {dir.file("t0.wav"), dir.file("t1.wav")}, 1, rng);
  std::string error;
  bool notified = false;
  music.OnNotified = [&](const std::string& e) { error = e; notified = true; };
  music.Start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return notified; }, 5000));
  EXPECT_NE(error.find("t1.wav"), std::string::npos) << error;
  EXPECT_FALSE(music.Playing());
}

TEST(NextIndex, RandomAndSequential) {
  std::mt19937 rng(9);
  EXPECT_EQ(cv::NextIndex(-1, 1, true, rng), 0);
  EXPECT_EQ(cv::NextIndex(0, 1, true, rng), 0);  // one track repeats
  EXPECT_EQ(cv::NextIndex(0, 1, false, rng), 0);
  EXPECT_EQ(cv::NextIndex(2, 3, false, rng), 0);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(cv::NextIndex(i % 2, 2, true, rng), 1 - i % 2);
}

}  // namespace
