// Named wave settings for a layer: the presets the editor offers (calm lake, river, sea swell,
// waterfall, reflection), and a layer's wave settings as text, which is how they are copied
// between layers and projects and how an author's own presets are kept.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "picture/PictureProject.h"

namespace cv {

struct WavePreset {
  const char* name;
  WaveParams wave;
};

// The presets, in the order the editor lists them.
std::span<const WavePreset> BuiltInWavePresets();

// The wave settings as one "Key=value" line each (Amplitude, Cycles, PhaseStep, Forward,
// Horizontal, Vertical, Perspective, CycleDegrees, Jitter), after a first line
// "[cvsaver wave layer]" that marks the text as such.
std::string WaveParamsText(const WaveParams& wave);
// Reads that text back (keys in any order and letter case, blanks around values allowed);
// nullopt when the first line is not the mark, a key is missing or unknown, or a value is not
// a whole number.
std::optional<WaveParams> ParseWaveParamsText(const std::string& text);

}  // namespace cv
