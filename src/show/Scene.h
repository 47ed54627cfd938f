// One picture of the show as it is on screen: a plain picture's pixels fitted to the screen, or
// a picture project with the renderer that animates it. The project and its renderer live and
// die together here, so the renderer (and a renderer still being started on a thread of its
// own, which reads the project) always ends before the project goes.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "image/Bitmap32.h"
#include "show/PictureLoader.h"

namespace cv {

class PictureProject;
class WaterSurface;

class Scene {
 public:
  // A scene of a prepared picture that exists and loaded without error. id tells scenes apart
  // (a later scene may be made at the address of an earlier one).
  Scene(PreparedPicture picture, uint64_t id);
  // Waits for a renderer being started, then lets the renderer go before the project.
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  uint64_t Id() const { return id_; }
  const std::string& File() const { return file_; }
  bool Plain() const { return plain_; }
  // The picture's size on the screen.
  int Width() const { return width_; }
  int Height() const { return height_; }

  // The still picture: a plain picture's pixels or the project's picture (empty once taken).
  const Bitmap32& Still() const;
  // The water runs: a renderer started on the project.
  bool Water() const { return renderer_ != nullptr; }
  // The project's renderer is being started on a thread of its own; the still picture is
  // shown meanwhile.
  bool StartingWater() const { return starter_.Busy(); }
  // Starts the renderer on a thread of its own (a project that came without one).
  void StartWater(RendererStarter::Gate gate);
  // Takes the renderer once its start has ended, without waiting; true when the water runs
  // from now on. A start that failed leaves the still picture (and throws its error).
  bool TakeStartedWater();
  // Takes the renderer of a start under way, waiting for it; a failed start leaves the still
  // picture, without an error.
  void FinishStartingWater();

  WaterSurface* Renderer() { return renderer_.get(); }
  const WaterSurface* Renderer() const { return renderer_.get(); }
  PictureProject* Project() { return project_.get(); }

  // Gives up the picture's pixels (the start of a fade keeps them, or writes the frame on
  // screen over them); the scene shows nothing after, and its renderer draws no more.
  Bitmap32 TakePicture();
  // The same, with the frame on screen (shown, of the picture's size, when it is not the
  // picture itself) copied over the pixels taken.
  Bitmap32 TakePicture(const PixelView& shown);

 private:
  uint64_t id_;
  std::string file_;
  bool plain_;
  int width_;
  int height_;
  WaterQuality water_;  // the quality of the renderer started later
  std::optional<uint64_t> waterSeed_;
  Bitmap32 fitted_;
  // Declared in this order so the renderer, then the start of one, end before the project.
  std::unique_ptr<PictureProject> project_;
  std::unique_ptr<WaterSurface> renderer_;
  RendererStarter starter_;
};

}  // namespace cv
