// Weather: particles (snow flakes, rain drops) that fall over the renderer's frame. The
// renderer holds one through this class and never needs to know which kind it is; each kind
// only places, moves, draws and bounds its own particles.
#pragma once

#include <cstdint>
#include <vector>

#include "image/Bitmap32.h"
#include "image/Canvas.h"
#include "water/FrameRegion.h"
#include "water/RandomGenerator.h"

namespace cv {

struct WeatherParams;

// At most this many flakes or drops.
inline constexpr int32_t kMaxParticles = 1000;

class Weather {
 public:
  // The particles are placed with random, which must outlive the object (the renderer's).
  explicit Weather(RandomGenerator& random) : random_(random) {}
  virtual ~Weather() = default;
  Weather(const Weather&) = delete;
  Weather& operator=(const Weather&) = delete;

  // count := n, limited to 0..1000 (a negative count gives no particles).
  void SetCount(int32_t n);
  int32_t Count() const { return count_; }
  // The bitmap to draw on (not owned); set before Init.
  Bitmap32* Layer = nullptr;
  // Places Count() particles at random over the layer.
  void Init();
  // Moves every particle by one frame and draws them all on Layer.
  void Step();
  // Step in its two halves, the second onto any image of Layer's size (the one shown, holding
  // the frame under the weather, so Layer itself needs no copy of it): the particles move,
  // then they are drawn where they are. With saved set, the pixels the particles cover are
  // appended there with their old values (see Canvas::Saved).
  void Move();
  void Draw(const PixelView& onto, std::vector<SavedPixel>* saved = nullptr) const;
  // The boxes Draw covers with the particles where they are now, clipped to Layer, one a
  // particle (particles wholly outside are left out); out is overwritten.
  void Boxes(std::vector<FrameRect>& out) const;
  // Takes the fields of the project's weather record this kind uses, and the animation speed
  // in percent; the renderer calls it before every Move, so edits show at the next frame.
  virtual void SetParams(const WeatherParams& params, int32_t speed);

  int32_t SpeedLevel = 10;  // index into the speed table (outside 0..20: nearest end)
  int32_t Speed = 100;      // animation speed, percent

 protected:
  RandomGenerator& random_;

 private:
  // The kinds' own parts of the calls above, called only with Layer set (Place also without,
  // on a 0 x 0 layer): w and h are the layer's size, step the fall of one frame at speed 1.
  virtual void Place(int32_t count, int32_t w, int32_t h) = 0;
  virtual void MoveBy(double step, double w, double h) = 0;
  virtual void DrawOn(Canvas& canvas) const = 0;
  virtual void AddBoxes(std::vector<FrameRect>& out, int64_t w, int64_t h) const = 0;

  int32_t count_ = 0;
};

}  // namespace cv
