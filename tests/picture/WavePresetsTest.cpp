// Wave presets and a layer's wave settings as text.
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "picture/WavePresets.h"

namespace cv {
namespace {

// Checks that the built-in presets set water in motion and carry the expected names, and that wave
// settings survive a trip through WaveParamsText and ParseWaveParamsText, while a damaged text
// yields no value.
TEST(WavePresets, TheFiveNamedPresetsMoveWater) {
  std::set<std::string> names;
  for (const WavePreset& p : BuiltInWavePresets()) {
    names.insert(p.name);
    EXPECT_GT(p.wave.Amplitude, 0) << p.name;
    EXPECT_GT(p.wave.Cycles, 0) << p.name;
    EXPECT_GT(p.wave.PhaseStep, 0) << p.name;
    EXPECT_NE(p.wave.CycleDegrees, 0) << p.name;  // 0 would divide by zero in the renderer
    EXPECT_TRUE(p.wave.Horizontal || p.wave.Vertical) << p.name;
  }
  EXPECT_EQ(names, (std::set<std::string>{"Calm lake", "River", "Sea swell", "Waterfall", "Reflection"}));
}

TEST(WavePresets, TextRoundTripsAndRefusesWhatIsNotALayer) {
  const WaveParams wave{-7, 12, 400, 0, 1, 0, 1, 0, 180, 5, 0};
  EXPECT_EQ(ParseWaveParamsText(WaveParamsText(wave)), wave);
  // Blanks around the mark and the equals sign, either line ending, any letter case shown here and
  // another order of keys are accepted; the two values not named in this text are 0 in wave.
  EXPECT_EQ(ParseWaveParamsText(" [cvsaver wave layer] \r\njitter = 5\r\nAMPLITUDE=-7\nCycles=12\nPhaseStep=400\n"
                                "Forward=0\nHorizontal=1\nVertical=0\nPerspective=1\nCycleDegrees=180\n\n"),
            wave);
  // Each case below but the last is this valid text with one cut or one added line.
  const std::string good = WaveParamsText(wave);
  struct Case {
    const char* name;
    std::string text;
  } bad[] = {
      {"no mark", good.substr(good.find('\n') + 1)},
      {"a key missing", good.substr(0, good.rfind("Jitter"))},
      {"an unknown key", good + "Speed=3\n"},
      {"not a number", good + "Cycles=many\n"},
      {"out of range", good + "Cycles=99999999999\n"},
      {"some other text", "hello"},
  };
  for (const Case& c : bad) EXPECT_FALSE(ParseWaveParamsText(c.text).has_value()) << c.name;
}

}  // namespace
}  // namespace cv
