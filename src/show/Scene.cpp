#include "show/Scene.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "picture/PictureProject.h"
#include "water/WaterSurface.h"

namespace cv {

Scene::Scene(PreparedPicture picture, uint64_t id)
    : id_(id),
      file_(picture.Request.File),
      plain_(picture.Plain),
      width_(picture.DisplayWidth),
      height_(picture.DisplayHeight),
      water_(picture.Request.Water),
      waterSeed_(picture.Request.WaterSeed),
      fitted_(std::move(picture.Fitted)),
      project_(std::move(picture.Project)),
      renderer_(std::move(picture.Renderer)) {}

Scene::~Scene() {
  // The start reads the project: it ends first, then the renderer goes, then the project.
  starter_.Cancel();
  renderer_.reset();
}

const Bitmap32& Scene::Still() const {
  static const Bitmap32 none;
  if (plain_) return fitted_;
  return project_ ? project_->Picture : none;
}

void Scene::StartWater(RendererStarter::Gate gate) {
  if (plain_ || !project_ || renderer_ || starter_.Busy()) return;
  starter_.SetGate(std::move(gate));
  starter_.Start(*project_, water_, waterSeed_);
}

bool Scene::TakeStartedWater() {
  if (!starter_.Busy() || !starter_.Ready()) return false;
  renderer_ = starter_.Take();
  return renderer_ != nullptr;
}

void Scene::FinishStartingWater() {
  if (!starter_.Busy()) return;
  try {
    renderer_ = starter_.Take();
  } catch (const std::exception&) {
    // The still picture stays.
  }
}

Bitmap32 Scene::TakePicture() { return TakePicture(PixelView{}); }

Bitmap32 Scene::TakePicture(const PixelView& shown) {
  // A renderer being started reads the picture: it ends before the pixels move.
  starter_.Cancel();
  Bitmap32 taken = plain_ ? std::exchange(fitted_, Bitmap32())
                          : project_ ? std::exchange(project_->Picture, Bitmap32()) : Bitmap32();
  // The renderer, whose own frame may be what is shown, goes after the copy.
  if (shown.Data && shown.Data != taken.Data() && shown.Width == taken.Width() && shown.Height == taken.Height()) {
    for (int y = 0; y < shown.Height; ++y) std::copy_n(shown.Row(y), shown.Width, taken.Row(y));
  }
  renderer_.reset();
  return taken;
}

}  // namespace cv
