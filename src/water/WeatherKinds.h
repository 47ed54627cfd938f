// The kinds of weather, one row each: what the renderer makes for a project's weather record,
// and what the editor and cvtool offer and default. A new kind is its Weather subclass and
// one row in WeatherKinds.cpp.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "water/Weather.h"

namespace cv {

// The fields of WeatherParams a kind reads (Kind itself always counts).
enum WeatherField : uint32_t {
  kWeatherUsesCount = 1u << 0,
  kWeatherUsesSpeedLevel = 1u << 1,
  kWeatherUsesAngle = 1u << 2,
  kWeatherUsesDropLength = 1u << 3,
};

struct WeatherKind {
  int32_t Code;         // WeatherParams::Kind, as the project file stores it
  const char* Name;     // shown in the editor (translated there)
  const char* Keyword;  // what cvtool cvp make takes for Kind
  std::unique_ptr<Weather> (*Make)(RandomGenerator& random);
  uint32_t Fields;      // WeatherField bits
  int32_t DefaultAngle;  // cvtool cvp make's Angle when none is given

  bool Uses(WeatherField field) const { return (Fields & field) != 0; }
};

// Every kind, in the editor's order; "no weather" (kWeatherNone) is not a row.
std::span<const WeatherKind> WeatherKinds();
// The row of code; nullptr for no weather and for codes no row has (those draw nothing).
const WeatherKind* FindWeatherKind(int32_t code);

}  // namespace cv
