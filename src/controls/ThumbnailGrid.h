// The thumbnail grid through which the configuration window lets the user
// browse the screensaver's pictures, pick one and tick favourites.
//
// A grid of equal cells, one per picture: a thumbnail in a frame, optionally a check box and a
// title. Thumbnails are built in list order on a worker thread; cells paint whatever is ready,
// so a long list never blocks the window.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QAbstractScrollArea>
#include <QColor>
#include <QImage>

#include "controls/PictureControls.h"
#include "image/Bitmap32.h"

namespace cv {

class ThumbnailJob;

// OnSelectItem: (sender, item index).
using TCVThumbnailSelectItemEvent = std::function<void(QWidget* sender, int itemIndex)>;

// The grid is the configuration window's IThumbnailGrid; its OnSelectItem event is the one
// the interface holds.
class ThumbnailGrid : public QAbstractScrollArea, public IThumbnailGrid {
  Q_OBJECT

 public:
  explicit ThumbnailGrid(QWidget* parent = nullptr);
  ~ThumbnailGrid() override;

  // Published properties.
  int PictureWidth() const { return pictureWidth_; }
  void SetPictureWidth(int w);
  int PictureHeight() const { return pictureHeight_; }
  void SetPictureHeight(int h);
  bool ShowCheckBox() const { return showCheckBox_; }
  void SetShowCheckBox(bool on);
  bool ShowTitle() const { return showTitle_; }
  void SetShowTitle(bool on);
  bool MultiRows() const { return multiRows_; }
  void SetMultiRows(bool on);
  // The cell background colour (the grid's Color), white at creation.
  QColor Color() const;
  void SetColor(const QColor& c);
  bool Ctl3D() const { return ctl3D_; }
  void SetCtl3D(bool on);
  // True: a single border (bsSingle); false: none.
  bool BorderSingle() const { return borderSingle_; }
  void SetBorderSingle(bool on);

  // Takes a copy of the picture paths, lays the grid out and starts building thumbnails.
  // Check marks keep their values (new pictures start unchecked).
  void SetPictures(const std::vector<std::string>& pictures);
  // As above; nullptr means an empty list.
  void SetPictures(const std::vector<std::string>* pictures) override;
  bool HasPictures() const { return hasPictures_; }
  const std::vector<std::string>& Pictures() const { return pictures_; }
  int ItemCount() const { return static_cast<int>(pictures_.size()); }

  // Check mark of one picture; indices outside the picture list read false and are not stored.
  bool GetCheckMark(int index) const override;
  void SetCheckMark(int index, bool checked) override;
  // What a click on a cell's check box does (also Space on the current cell and the toggle
  // action of assistive technology): flips the tick of a picture's cell and repaints it.
  // Nothing without check boxes or outside the picture list.
  void ToggleCheckMark(int index);

  // Makes the cell of item index the current cell: first its row, then its column, each
  // change raising OnSelectItem. An index past the last picture means the last, below 0 the
  // first.
  void SelectItem(int index) override;

  // Grid geometry.
  void UpdateLayout();
  int ColCount() const { return colCount_; }
  int RowCount() const { return rowCount_; }
  int DefaultColWidth() const { return pictureWidth_ + 20; }
  int DefaultRowHeight() const { return pictureHeight_ + (showTitle_ ? 50 : 20); }
  int Row() const { return row_; }
  int Col() const { return col_; }
  // The item index of the current cell (row * column count + column; past the last picture
  // when the current cell is an empty one).
  int CurrentItem() const { return row_ * colCount_ + col_; }
  void SetRow(int row);
  void SetCol(int col);
  int TopRow() const { return topRow_; }
  int LeftCol() const { return leftCol_; }
  // The item index a cell reports when it becomes current (empty cells give the last picture).
  int ItemOfCell(int col, int row) const;
  // Rectangle of a cell in viewport coordinates.
  QRect CellRect(int col, int row) const;
  // The cell at a viewport position; false outside every cell.
  bool MouseToCell(QPoint pos, int& col, int& row) const;
  // True when pos (viewport coordinates) lies on the check box of a cell holding a picture.
  bool OverCheckBox(QPoint pos) const;

  // Thumbnails: building restarts whenever the pictures or the picture size change. Until
  // the grid is first painted the building waits for that paint: the workers would take the
  // processor from the window on its way to the screen, and a grid that is never shown needs
  // no thumbnails.
  void LoadThumbnails();
  // True while the building waits for the grid's first paint.
  bool ThumbnailsWaitForPaint() const { return startOnPaint_; }
  // Blocks until every thumbnail is built (starting a building that waits for the first
  // paint); then throws cv::Error with the first picture's failure, if any.
  void WaitForThumbnails();
  bool ThumbnailsReady() const;
  // The built thumbnail of an item (nullptr while building, for a failed or missing picture).
  // It has the picture size times the screen's device pixel ratio at the time of building.
  const Bitmap32* Thumbnail(int index) const;
  QString Title(int index) const;
  // What assistive technology calls an item: its title once known, else the file name.
  QString AccessibleName(int index) const;
  // Failure message of an item, empty when none.
  std::string ThumbnailError(int index) const;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  struct Item {
    bool built = false;
    bool hasThumbnail = false;
    Bitmap32 thumbnail;
    QString title;
    std::string error;
  };

  void StartThumbnails();
  void CollectThumbnails();
  void UpdateScrollBars();
  int VisibleRows() const;
  int VisibleCols() const;
  void MoveCurrent(int col, int row);
  void ScrollToCurrent();
  void DrawCell(QImage& img, int col, int row, const QRect& rect, bool selected);
  // Tells assistive technology that the current cell or a tick changed.
  void NotifyCurrent();
  void NotifyChecked(int index);

  int pictureWidth_ = 80;
  int pictureHeight_ = 60;
  bool showCheckBox_ = false;
  bool showTitle_ = false;
  bool multiRows_ = true;
  bool ctl3D_ = true;
  bool borderSingle_ = true;
  uint32_t color_ = 0xFFFFFF;

  bool hasPictures_ = false;
  std::vector<std::string> pictures_;
  std::vector<Item> items_;
  std::vector<uint8_t> checkMarks_;
  std::unique_ptr<ThumbnailJob> job_;
  bool painted_ = false;
  bool startOnPaint_ = false;

  int colCount_ = 0;
  int rowCount_ = 0;
  int row_ = 0;
  int col_ = 0;
  int topRow_ = 0;
  int leftCol_ = 0;
  qreal thumbnailScale_ = 1;  // the device pixel ratio the thumbnails are built for
  QImage frame_;  // the viewport's paint buffer at the paint's device pixel ratio, reused
};

}  // namespace cv
