// What the configuration window needs from the picture browsing controls. The thumbnail grid
// and the preview implement these next to their widget class, which the widget builder's
// class table names; the window then finds them among its components with dynamic_cast.
#pragma once

#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace cv {

// The thumbnail grid (ThumbnailGrid).
class IThumbnailGrid {
 public:
  virtual ~IThumbnailGrid() = default;
  // Keeps the list (not owned; it outlives the grid) and builds the thumbnails. Throws the
  // decoder's error for a picture that cannot be read.
  virtual void SetPictures(const std::vector<std::string>* pictures) = 0;
  virtual bool GetCheckMark(int index) const = 0;
  virtual void SetCheckMark(int index, bool checked) = 0;
  // Makes item index the current cell: row index div column count, then column index mod
  // column count; each change of the current cell raises OnSelectItem.
  virtual void SelectItem(int index) = 0;
  // Raised with the item index whenever a cell becomes the current cell.
  std::function<void(QWidget* sender, int itemIndex)> OnSelectItem;
  // Raised once for each picture whose thumbnail cannot be made, with a message that names
  // the file; that picture's cell stays empty and the other thumbnails still appear.
  std::function<void(const std::string& message)> OnThumbnailError;
};

// The preview of the selected picture (PicturePreview).
class IPicturePreview {
 public:
  virtual ~IPicturePreview() = default;
  // Loads and shows a picture file (plain picture or picture project). Throws on failure.
  virtual void LoadPicture(const std::string& path) = 0;
  // The same, for a window that is about to appear: the picture may be decoded while the
  // window is shown and appear a moment later, a failure then goes to OnLoadError. A later
  // LoadPicture wins over a load of this kind that has not finished.
  virtual void LoadPictureSoon(const std::string& path) { LoadPicture(path); }
  // Raised with the message when a LoadPictureSoon fails.
  std::function<void(const std::string& message)> OnLoadError;
};

IThumbnailGrid* ThumbnailGridOf(QWidget* w);
IPicturePreview* PicturePreviewOf(QWidget* w);

}  // namespace cv
