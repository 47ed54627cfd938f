#include "controls/PicturePreview.h"

#include <QMetaObject>
#include <QWindow>

#include <exception>

#include "controls/Accessibility.h"
#include "controls/ControlSupport.h"
#include "image/PictureFormats.h"
#include "picture/PictureProject.h"
#include "image/Resample.h"
#include "platform/Platform.h"
#include "shell/PackageFiles.h"

namespace cv {

// The picture of a file before it is fitted to the control: none for other extensions (a
// white area). Throws what the decoders throw.
struct PicturePreview::Decoded {
  Bitmap32 source;
  bool hasSource = false;
  std::string error;

  explicit Decoded(const std::string& path) {
    MaterializeContentFile(path);
    if (IsPictureProjectPath(path)) {
      // The whole file is read and checked as a full load does, but only the picture is
      // decoded: the region mask (a full-size bitmap) and the thumbnail are not shown here.
      ProjectFileReader project;
      project.LoadAll(path);
      project.GetPicture(source);
      hasSource = true;
    } else if (PictureFormatForPath(path)) {
      source = DecodePicture(path);
      hasSource = true;
    }
  }
  Decoded() = default;
};

PicturePreview::PicturePreview(QWidget* parent) : FormImage(parent) {
  controls::InstallAccessibility();
  Stretch = true;
}

PicturePreview::~PicturePreview() { FinishLoad(); }

void PicturePreview::FinishLoad() {
  if (loader_.joinable()) loader_.join();
}

void PicturePreview::Show(const Decoded& decoded) {
  // Resampled once to the screen's pixels, so that a 2x screen shows the picture's detail
  // rather than a 1x picture stretched.
  const qreal dpr = devicePixelRatioF();
  Bitmap32 target(qRound(width() * dpr), qRound(height() * dpr), kOpaqueWhite);
  if (decoded.hasSource) SmoothResize(decoded.source, target);
  bitmap_ = std::move(target);
  QImage shown = controls::WrapBitmap(bitmap_).copy();
  shown.setDevicePixelRatio(dpr);
  FormImage::SetPicture(shown);
}

void PicturePreview::SetPicture(const std::string& path) {
  fileName_ = path;
  Stretch = true;
  Show(Decoded(path));
}

void PicturePreview::LoadPicture(const std::string& path) {
  ++generation_;  // a load still under way is dropped when it arrives
  pending_ = false;
  decodeOnPaint_ = false;
  SetPicture(path);
}

void PicturePreview::LoadPictureSoon(const std::string& path) {
  fileName_ = path;
  Stretch = true;
  ++generation_;
  pending_ = true;
  decodeOnPaint_ = true;
  if (isVisible() && window()->windowHandle() && window()->windowHandle()->isExposed()) update();
}

void PicturePreview::paintEvent(QPaintEvent* e) {
  FormImage::paintEvent(e);
  if (decodeOnPaint_) {
    decodeOnPaint_ = false;
    StartDecoding();
  }
}

void PicturePreview::StartDecoding() {
  FinishLoad();  // at most one decoding thread per control
  const std::string path = fileName_;
  const uint64_t generation = generation_;
  loader_ = std::thread([this, path, generation] {
    // The decoding starts as the window appears, when the toolkit paints it and the display
    // server shows it: it lets them go first.
    LowerThreadPriority(10);
    auto decoded = std::make_shared<Decoded>();
    try {
      *decoded = Decoded(path);
    } catch (const std::exception& e) {
      decoded->error = e.what();
    }
    // Delivered on the GUI thread; the destructor joins this thread first, and Qt drops
    // the call when the control is gone by then.
    QMetaObject::invokeMethod(
        this,
        [this, decoded, generation] {
          if (generation != generation_) return;
          pending_ = false;
          if (decoded->error.empty()) {
            Show(*decoded);
          } else if (OnLoadError) {
            OnLoadError(decoded->error);
          }
        },
        Qt::QueuedConnection);
  });
}

void PicturePreview::Reload() {
  if (fileName_.empty()) return;
  LoadPicture(fileName_);
  repaint();
}

}  // namespace cv
