// What one step of the show puts on the screen, and the interface of whatever puts it there:
// an image the toolkit draws, the window system's own image of the window, a bitmap in memory.
// The show controller decides; a presenter only draws, so the same show runs behind each.
#pragma once

#include <vector>

#include "image/Bitmap32.h"
#include "show/Slideshow.h"
#include "water/FrameRegion.h"

namespace cv {

class Scene;
class WorkerPool;

struct ShowFrame {
  enum class Kind {
    Black,    // nothing but black
    Picture,  // the scene's still picture
    Water,    // the scene's water (with Advance, its next frame)
    Fade,     // one step of a fade from the old picture to the scene's still picture
  };
  Kind What = Kind::Black;
  // Picture, Water and Fade: the scene on screen (for a fade, the one faded to; may be null
  // when a fade ends on black), and where its picture lies on the screen.
  Scene* Shown = nullptr;
  DisplayOffset At;
  // Water: a new frame is to be drawn (else the frame on screen is shown again).
  bool Advance = false;
  // Water: the frame on screen no longer holds the water (the help key put the still picture
  // back): the next frame starts afresh from the still picture.
  bool Restart = false;
  // Water: the rectangles of the picture (in its own coordinates) where the new frame can
  // differ from the last; null: the whole picture.
  const std::vector<FrameRect>* Region = nullptr;
  // The whole screen is to be drawn again, black around the picture (after a cut).
  bool WholeScreen = false;
  // Fade: the old picture and its place, and the blend's alpha (0..255 of the new picture).
  const Bitmap32* From = nullptr;
  DisplayOffset FromAt;
  int Alpha = 0;
  WorkerPool* Pool = nullptr;  // threads the blend may use
  // The screen's size.
  int ScreenWidth = 0;
  int ScreenHeight = 0;
};

class Presenter {
 public:
  virtual ~Presenter() = default;
  // Puts the frame on the screen. Pointers in it are valid during the call only.
  virtual void Present(const ShowFrame& frame) = 0;
  // Where the scene's picture is now as the screen shows it (its last water frame); a null view
  // when the presenter holds no frame of it, and the scene's own picture is what it shows.
  virtual PixelView ShownPicture(const Scene& scene) = 0;
};

}  // namespace cv
