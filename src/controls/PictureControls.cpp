/*
 * Finds the grid or preview interface behind a widget, or null when absent.
 */
#include "controls/PictureControls.h"

#include <QWidget>

namespace cv {

IThumbnailGrid* ThumbnailGridOf(QWidget* w) {
  return dynamic_cast<IThumbnailGrid*>(w);
}

IPicturePreview* PicturePreviewOf(QWidget* w) {
  return dynamic_cast<IPicturePreview*>(w);
}

}  // namespace cv
