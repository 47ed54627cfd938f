/*
 * Offers a fixed table of wave settings and converts one layer's settings to marked text and back.
 * Writer and reader both walk the same field table, so the keys written are exactly the keys the
 * reader accepts and demands. Reading is all or nothing: text that breaks a rule gives no
 * settings, never half-filled ones.
 */
#include "picture/WavePresets.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <sstream>

namespace cv {
namespace {

constexpr char kMark[] = "[cvsaver wave layer]";

// Amplitude, Cycles, PhaseStep, Forward, Horizontal, Vertical, Perspective, reserved,
// CycleDegrees, Jitter.
constexpr WavePreset kPresets[] = {
    // Small, dense ripples that grow toward the viewer.
    {"Calm lake", {3, 40, 6, 1, 1, 1, 1, 0, 360, 0, 0}},
    // Sideways motion that moves on quickly, as a current.
    {"River", {4, 24, 16, 1, 1, 0, 0, 0, 360, 0, 0}},
    // Few, tall, slow waves up and down, growing toward the viewer.
    {"Sea swell", {10, 6, 4, 1, 0, 1, 1, 0, 360, 0, 0}},
    // Fast, fine up-and-down motion with a random shift per column: falling water.
    {"Waterfall", {2, 60, 30, 1, 0, 1, 0, 0, 360, 3, 0}},
    // A slight, fine shimmer for mirrored hills and sky.
    {"Reflection", {2, 80, 5, 1, 1, 0, 1, 0, 360, 0, 0}},
};

struct Field {
  const char* key;
  int32_t (*get)(const WaveParams&);
  void (*set)(WaveParams&, int32_t);
};

// One row per stored key; the row order is the line order of the written text. The three flag
// setters turn any nonzero number into true, so "Vertical=7" reads back and is written again as 1.
// A new row also becomes mandatory when reading, so texts saved without that key are then refused.
constexpr Field kFields[] = {
    {"Amplitude", [](const WaveParams& w) { return w.Amplitude; }, [](WaveParams& w, int32_t v) { w.Amplitude = v; }},
    {"Cycles", [](const WaveParams& w) { return w.Cycles; }, [](WaveParams& w, int32_t v) { w.Cycles = v; }},
    {"PhaseStep", [](const WaveParams& w) { return w.PhaseStep; }, [](WaveParams& w, int32_t v) { w.PhaseStep = v; }},
    {"Forward", [](const WaveParams& w) { return w.Forward; }, [](WaveParams& w, int32_t v) { w.Forward = v; }},
    {"Horizontal", [](const WaveParams& w) { return int32_t{w.Horizontal}; },
     [](WaveParams& w, int32_t v) { w.Horizontal = v != 0; }},
    {"Vertical", [](const WaveParams& w) { return int32_t{w.Vertical}; },
     [](WaveParams& w, int32_t v) { w.Vertical = v != 0; }},
    {"Perspective", [](const WaveParams& w) { return int32_t{w.Perspective}; },
     [](WaveParams& w, int32_t v) { w.Perspective = v != 0; }},
    {"CycleDegrees", [](const WaveParams& w) { return w.CycleDegrees; },
     [](WaveParams& w, int32_t v) { w.CycleDegrees = v; }},
    {"Jitter", [](const WaveParams& w) { return w.Jitter; }, [](WaveParams& w, int32_t v) { w.Jitter = v; }},
};

// Carriage returns are stripped too, so text with CR LF line ends parses. For " 12\r" the first
// kept index is 1 and the last 2, giving two characters.
std::string Trim(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(" \t\r") - a + 1);
}

// The size test comes first because std::equal reads as many characters from b as a has.
bool SameKey(const std::string& a, const char* b) {
  const std::string bs(b);
  return a.size() == bs.size() && std::equal(a.begin(), a.end(), bs.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

std::span<const WavePreset> BuiltInWavePresets() { return kPresets; }

std::string WaveParamsText(const WaveParams& wave) {
  std::string text = std::string(kMark) + "\n";
  for (const Field& f : kFields) text += std::string(f.key) + "=" + std::to_string(f.get(wave)) + "\n";
  return text;
}

std::optional<WaveParams> ParseWaveParamsText(const std::string& text) {
  std::istringstream in(text);
  std::string line;
  if (!std::getline(in, line) || Trim(line) != kMark) return std::nullopt;
  // Members that have no row in kFields keep what this initialisation gives them.
  WaveParams wave{};
  bool seen[std::size(kFields)] = {};
  while (std::getline(in, line)) {
    line = Trim(line);
    if (line.empty()) continue;
    const size_t eq = line.find('=');
    if (eq == std::string::npos) return std::nullopt;
    const std::string key = Trim(line.substr(0, eq)), value = Trim(line.substr(eq + 1));
    const auto field = std::find_if(std::begin(kFields), std::end(kFields), [&](const Field& f) { return SameKey(key, f.key); });
    // An empty value must be refused here: strtol would return 0 for it with end at the
    // terminator, which passes the checks below.
    if (field == std::end(kFields) || value.empty()) return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(value.c_str(), &end, 10);
    // Trailing characters ("12x", "1.5") leave end before the terminator; the range test matters
    // where long is wider than 32 bits.
    if (*end != '\0' || errno != 0 || v < INT32_MIN || v > INT32_MAX) return std::nullopt;
    field->set(wave, static_cast<int32_t>(v));
    // A repeated key is accepted, and its last value wins.
    seen[field - std::begin(kFields)] = true;
  }
  if (!std::all_of(std::begin(seen), std::end(seen), [](bool b) { return b; })) return std::nullopt;
  return wave;
}

}  // namespace cv
