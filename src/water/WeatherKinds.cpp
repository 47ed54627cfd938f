/*
 * Keeps a constant table pairing each weather code with its factory and the fields it reads;
 * lookups point into that table, so callers own nothing.
 */
#include "water/WeatherKinds.h"

#include <algorithm>
#include <array>

#include "picture/PictureProject.h"
#include "water/Rain.h"
#include "water/Snow.h"

namespace cv {
namespace {

// Gives each kind's construction the same plain function signature, so its address fits Make in a
// constexpr row.
template <class W>
std::unique_ptr<Weather> MakeWeather(RandomGenerator& random) {
  return std::make_unique<W>(random);
}

constexpr std::array kKinds = {
    WeatherKind{kWeatherSnow, "Snow", "snow", &MakeWeather<Snow>, kWeatherUsesCount | kWeatherUsesSpeedLevel, 0},
    WeatherKind{kWeatherRain, "Rain", "rain", &MakeWeather<Rain>,
                kWeatherUsesCount | kWeatherUsesSpeedLevel | kWeatherUsesAngle | kWeatherUsesDropLength, 90},
};

}  // namespace

std::span<const WeatherKind> WeatherKinds() { return kKinds; }

const WeatherKind* FindWeatherKind(int32_t code) {
  const auto it = std::find_if(kKinds.begin(), kKinds.end(), [=](const WeatherKind& k) { return k.Code == code; });
  return it == kKinds.end() ? nullptr : &*it;
}

}  // namespace cv
