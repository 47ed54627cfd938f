// SmoothWeather: the rain and snow of the smooth quality, beside the classic Rain and Snow.
// The same weather record read the same way (Count, the speed level, the rain's angle and
// drop length), drawn so that it reads as weather rather than as pixel dust:
//
// - Rain: thin anti-aliased streaks along the fall, of varied length, speed and brightness
//   (a drop's depth sets all three: near drops are faster, longer, brighter and wider). Each
//   drop falls to a row of its own (far drops land higher in the picture); where that is a
//   water pixel a small flattened ring spreads and fades on the surface for a few dozen
//   frames, drawn on water pixels only. Drops that land on land vanish.
// - Snow: soft round flakes of 1.5 to 5 pixels, the small (far) ones slower, each swaying
//   sideways on a slow sine of its own and drifting with a little wind.
//
// Every particle lightens the pixels it covers towards white by its coverage times its
// brightness (out = in + (white - in) x a), keeping each pixel's alpha byte. Positions are
// fractional, so particles glide instead of stepping by whole pixels. Nothing is allocated
// per frame once the particles are placed.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "image/Bitmap32.h"
#include "image/Canvas.h"
#include "water/FrameRegion.h"
#include "water/RandomGenerator.h"

namespace cv {

struct WeatherParams;

// Four neighbouring pixels of a row as they were before a particle lightened them. The smooth
// weather writes four pixels at a time and saves them as it writes them: one entry a write,
// where an entry a pixel cost about as much as the drawing.
struct SavedQuad {
  size_t Offset;  // pixels from the view's first to the quad's first
  uint32_t Old[4];
};

// Puts back the quads of saved, last first, so a pixel drawn over twice gets its first value.
void RestoreQuads(const PixelView& view, const std::vector<SavedQuad>& saved);

class SmoothWeather {
 public:
  // The particles are placed with random, which must outlive the object (the renderer's).
  explicit SmoothWeather(RandomGenerator& random) : random_(random) {}
  virtual ~SmoothWeather() = default;
  SmoothWeather(const SmoothWeather&) = delete;
  SmoothWeather& operator=(const SmoothWeather&) = delete;

  // count := n, limited to 0..kMaxParticles as in classic.
  void SetCount(int32_t n);
  int32_t Count() const { return count_; }
  // The picture's size and where its water is: width x height bytes, row by row, a layer
  // (0..3) or a negative value for a pixel of no layer. Not owned; null means no water. Set
  // before Init and again whenever the map moves.
  void SetArea(int width, int height, const int8_t* water);
  // Places Count() particles at random over the picture.
  void Init();
  // Takes the fields of the weather record the kind uses and the animation speed in percent;
  // the renderer calls it before every Move, so edits show at the next frame.
  virtual void SetParams(const WeatherParams& params, int32_t speed);
  // Moves every particle by one frame.
  void Move();
  // Draws the particles where they are onto an image of the area's size (nothing on one less
  // than four pixels wide). With saved set, the pixels are first appended there four at a
  // time with their old values (RestoreQuads takes them off).
  void Draw(const PixelView& onto, std::vector<SavedQuad>* saved = nullptr) const;
  // The boxes Draw may change, clipped to the area, one a particle; out is overwritten.
  void Boxes(std::vector<FrameRect>& out) const;

  // Whether pixel (x, y) is water; false outside the area.
  bool IsWater(int64_t x, int64_t y) const;

  int32_t SpeedLevel = 10;  // index into the speed table (outside 0..20: nearest end)
  int32_t Speed = 100;      // animation speed, percent

 protected:
  // Row y of the water map (nullptr outside it or without one).
  const int8_t* WaterRow(int64_t y) const;
  // A uniform number in [0, 1).
  double Uniform();
  int Width() const { return width_; }
  int Height() const { return height_; }

 private:
  virtual void Place(int32_t count) = 0;
  // step: the fall of one frame at speed factor 1 (classic's), never negative.
  virtual void MoveBy(double step) = 0;
  virtual void DrawOn(const PixelView& onto, std::vector<SavedQuad>* saved) const = 0;
  virtual void AddBoxes(std::vector<FrameRect>& out) const = 0;

  RandomGenerator& random_;
  int32_t count_ = 0;
  int width_ = 0;
  int height_ = 0;
  const int8_t* water_ = nullptr;
};

class SmoothRain final : public SmoothWeather {
 public:
  struct Drop {
    double X = 0, Y = 0;        // the lower end of the streak, where the drop is now
    double Fall = 9;            // rows a frame at step 1: 6..12 (classic's sizes 2..4 times 3)
    double LengthFactor = 1;    // 1..4: the streak is LengthFactor x Fall / 3 x DropLength / 10 rows
    double Brightness = 0.5;    // 0..1 at the streak's lower end
    double HalfWidth = 0.5;     // pixels either side of the streak's line
    double LandY = 0;           // the row the drop lands on (beyond the picture: it never lands)
  };
  struct Ring {
    double X = 0, Y = 0;        // centre
    double Age = 0, Life = 30;  // in steps (frames at step 1)
    double Radius = 4;          // horizontal radius at the end of its life
    double Brightness = 0.4;    // 0..1 when it starts
  };
  // The vertical radius of a ring over its horizontal one: the surface seen at a slant.
  static constexpr double kRingFlattening = 0.32;

  using SmoothWeather::SmoothWeather;

  // Also the slant (classic's: the drop moves -cos(Angle) columns a row, so 90 is straight
  // down and larger angles lean right) and the drop length in tenths.
  void SetParams(const WeatherParams& params, int32_t speed) override;

  // Columns a drop moves per row it falls.
  double Slant() const { return slant_; }
  // The streak's length in rows for a drop.
  double StreakRows(const Drop& d) const;
  // Draws only the streaks or only the rings (Draw draws both, rings first).
  void DrawStreaks(const PixelView& onto, std::vector<SavedQuad>* saved = nullptr) const;
  void DrawRings(const PixelView& onto, std::vector<SavedQuad>* saved = nullptr) const;
  // The boxes of the streaks alone.
  void StreakBoxes(std::vector<FrameRect>& out) const;

  std::vector<Drop>& Drops() { return drops_; }
  const std::vector<Ring>& Rings() const { return rings_; }
  // For tests: rings drawn across land too (what the water map keeps out).
  bool MaskRings = true;

 private:
  void Place(int32_t count) override;
  void Respawn(Drop& d, bool anywhere);
  void MoveBy(double step) override;
  void DrawOn(const PixelView& onto, std::vector<SavedQuad>* saved) const override;
  void AddBoxes(std::vector<FrameRect>& out) const override;

  double slant_ = 0;
  double length_ = 1;  // DropLength / 10
  std::vector<Drop> drops_;
  std::vector<Ring> rings_;
};

class SmoothSnow final : public SmoothWeather {
 public:
  struct Flake {
    double X = 0, Y = 0;    // centre before the sway
    double Radius = 1;      // 0.75..2.5 pixels (1.5 to 5 across)
    double Fall = 3;        // rows a frame at step 1, larger for larger flakes
    double Drift = 0;       // columns a frame at step 1 (the wind)
    double Sway = 2;        // pixels either side
    double SwayPhase = 0;   // radians
    double SwayRate = 0.05; // radians a frame at step 1
    double Opacity = 0.8;   // 0..1 at the flake's centre
  };
  static constexpr double kMinRadius = 0.75, kMaxRadius = 2.5;

  using SmoothWeather::SmoothWeather;

  // Where a flake is drawn: its centre moved by its sway.
  static double DrawnX(const Flake& f);
  std::vector<Flake>& Flakes() { return flakes_; }

 private:
  void Place(int32_t count) override;
  void Respawn(Flake& f, bool anywhere);
  void MoveBy(double step) override;
  void DrawOn(const PixelView& onto, std::vector<SavedQuad>* saved) const override;
  void AddBoxes(std::vector<FrameRect>& out) const override;

  std::vector<Flake> flakes_;
};

// The smooth weather of a weather record's Kind; nullptr for no weather and for kinds it does
// not know (those draw nothing, as in classic).
std::unique_ptr<SmoothWeather> MakeSmoothWeather(int32_t kind, RandomGenerator& random);

}  // namespace cv
