#include "controls/ThumbnailGrid.h"

#include <algorithm>
#include <cstdlib>

#include <QAccessible>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QScrollBar>

#include "controls/Accessibility.h"
#include "controls/ControlSupport.h"
#include "controls/ThumbnailBuilder.h"
#include "platform/Error.h"

namespace cv {

namespace {

// GDI-style drawing on 32-bit pixels, clipped to one cell. Rectangles and frames exclude
// their right and bottom coordinates; a pen of width w paints a ring w pixels thick whose
// outer edge lies w / 2 pixels outside the one-pixel outline. Coordinates are the widget's;
// on a screen of another device pixel ratio every pixel of the design becomes the block of
// device pixels it covers there, so edges stay as sharp as they are at 1x.
class CellCanvas {
 public:
  CellCanvas(QImage& img, const QRect& clip, qreal scale)
      : bits_(reinterpret_cast<uint32_t*>(img.bits())),
        stride_(static_cast<int>(img.bytesPerLine() / 4)),
        scale_(scale),
        clip_(Device(clip.left(), clip.top(), clip.right(), clip.bottom())
                  .intersected(QRect(0, 0, img.width(), img.height()))) {}

  void Set(int x, int y, uint32_t c) { Fill(x, y, x, y, c); }
  // Fills the pixels l..r, t..b (inclusive) with colour c (0x00RRGGBB), opaque: the image is
  // RGB32, whose fourth byte the toolkit and a compositor read as alpha.
  void Fill(int l, int t, int r, int b, uint32_t c) {
    c = Opaque(c);
    const QRect d = Device(l, t, r, b);
    l = std::max(d.left(), clip_.left());
    t = std::max(d.top(), clip_.top());
    r = std::min(d.right(), clip_.right());
    b = std::min(d.bottom(), clip_.bottom());
    for (int y = t; y <= b; ++y) std::fill_n(bits_ + static_cast<ptrdiff_t>(y) * stride_ + l, std::max(r - l + 1, 0), c);
  }
  void Rectangle(int l, int t, int r, int b, int penWidth, uint32_t pen, uint32_t brush) {
    int ol = l - penWidth / 2, ot = t - penWidth / 2;
    int orr = r - 1 + penWidth / 2, ob = b - 1 + penWidth / 2;
    Fill(ol, ot, orr, ob, pen);
    Fill(ol + penWidth, ot + penWidth, orr - penWidth, ob - penWidth, brush);
  }
  // One-pixel outline of l..r-1, t..b-1.
  void FrameRect(int l, int t, int r, int b, uint32_t c) {
    Fill(l, t, r - 1, t, c);
    Fill(l, b - 1, r - 1, b - 1, c);
    Fill(l, t, l, b - 1, c);
    Fill(r - 1, t, r - 1, b - 1, c);
  }
  // A one-pixel line leaves out its end point; a two-pixel line keeps it (round caps) and
  // doubles every pixel one row down.
  void Line(int x0, int y0, int x1, int y1, int penWidth, uint32_t c) {
    int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1, err = dx + dy;
    for (;;) {
      bool end = x0 == x1 && y0 == y1;
      if (end && penWidth < 2) break;
      Set(x0, y0, c);
      if (penWidth >= 2) Set(x0, y0 + 1, c);
      if (end) break;
      int e2 = 2 * err;
      if (e2 >= dy) { err += dy; x0 += sx; }
      if (e2 <= dx) { err += dx; y0 += sy; }
    }
  }
  // Copies src into the w x h pixels at (x, y); a bitmap of another size than the device
  // pixels they cover (built for another screen) is resampled to them.
  void Blit(int x, int y, int w, int h, const Bitmap32& src) {
    const QRect target = Device(x, y, x + w - 1, y + h - 1);
    QImage resized;
    const uint32_t* pixels = src.Data();
    size_t stride = src.Stride() / 4;
    if (src.Width() != target.width() || src.Height() != target.height()) {
      resized = controls::WrapBitmap(src)
                    .scaled(target.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                    .convertToFormat(QImage::Format_RGB32);
      if (resized.isNull()) return;
      pixels = reinterpret_cast<const uint32_t*>(resized.constBits());
      stride = static_cast<size_t>(resized.bytesPerLine() / 4);
    }
    const QRect r = target.intersected(clip_);
    for (int yy = r.top(); yy <= r.bottom(); ++yy) {
      const uint32_t* s = pixels + static_cast<size_t>(yy - target.top()) * stride + (r.left() - target.left());
      std::copy_n(s, r.width(), bits_ + static_cast<ptrdiff_t>(yy) * stride_ + r.left());
    }
  }

 private:
  int D(int v) const { return scale_ == 1 ? v : qRound(v * scale_); }
  // The device pixels that the pixels l..r, t..b (inclusive) cover.
  QRect Device(int l, int t, int r, int b) const {
    return QRect(QPoint(D(l), D(t)), QPoint(D(r + 1) - 1, D(b + 1) - 1));
  }

  uint32_t* bits_;
  int stride_;
  qreal scale_;
  QRect clip_;
};

// The check box at (x, y): an 11-pixel box in pen and brush; a two-pixel tick whose inner
// corner and the ring just inside the box are trimmed back to the brush colour.
void DrawCheckBox(CellCanvas& canvas, int x, int y, bool checked, uint32_t pen, uint32_t brush) {
  canvas.Rectangle(x, y, x + 11, y + 11, 1, pen, brush);
  if (checked) {
    canvas.Line(x + 1, y + 4, x + 5, y + 8, 2, pen);
    canvas.Line(x + 3, y + 8, x + 9, y + 2, 2, pen);
    canvas.Set(x + 3, y + 8, brush);
    canvas.Set(x + 5, y + 8, brush);
  }
  // Drawn last because the doubled tick reaches columns 1 and 9 and row 9 of the box; this ring
  // wipes those pixels.
  canvas.FrameRect(x + 1, y + 1, x + 10, y + 10, brush);
}

}  // namespace

ThumbnailGrid::ThumbnailGrid(QWidget* parent) : QAbstractScrollArea(parent) {
  controls::InstallAccessibility();
  resize(350, 250);
  setFocusPolicy(Qt::StrongFocus);
  viewport()->setMouseTracking(true);
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  SetCtl3D(true);
}

// Joins the workers while the grid is still whole, since their callback uses this object.
ThumbnailGrid::~ThumbnailGrid() { job_.reset(); }

// Thumbnails are built at the exact picture size, so a new size discards them all and builds them
// again.
void ThumbnailGrid::SetPictureWidth(int w) {
  pictureWidth_ = std::max(w, 1);
  UpdateLayout();
  LoadThumbnails();
  viewport()->update();
}

void ThumbnailGrid::SetPictureHeight(int h) {
  pictureHeight_ = std::max(h, 1);
  UpdateLayout();
  LoadThumbnails();
  viewport()->update();
}

// Thumbnails do not depend on this setting, so only the layout is redone and none are rebuilt.
void ThumbnailGrid::SetShowCheckBox(bool on) {
  showCheckBox_ = on;
  UpdateLayout();
  viewport()->update();
}

void ThumbnailGrid::SetShowTitle(bool on) {
  showTitle_ = on;
  UpdateLayout();
  viewport()->update();
}

// Several rows scroll vertically and a single row horizontally; the bar of the other direction is
// switched off.
void ThumbnailGrid::SetMultiRows(bool on) {
  multiRows_ = on;
  setVerticalScrollBarPolicy(on ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  setHorizontalScrollBarPolicy(on ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
  UpdateLayout();
  viewport()->update();
}

QColor ThumbnailGrid::Color() const { return controls::ToQColor(color_); }

void ThumbnailGrid::SetColor(const QColor& c) {
  color_ = controls::ToRgb(c);
  viewport()->update();
}

void ThumbnailGrid::SetCtl3D(bool on) {
  ctl3D_ = on;
  // The 3D look only shows in the border, so the current border setting is applied again.
  SetBorderSingle(borderSingle_);
}

void ThumbnailGrid::SetBorderSingle(bool on) {
  borderSingle_ = on;
  if (!on) {
    setFrameStyle(QFrame::NoFrame);
  } else if (ctl3D_) {
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(2);
  } else {
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
  }
  // The frame's width changes the viewport's size and with it the number of cells that fit.
  UpdateScrollBars();
}

void ThumbnailGrid::SetPictures(const std::vector<std::string>& pictures) {
  pictures_ = pictures;
  hasPictures_ = true;
  if (checkMarks_.size() != pictures_.size()) checkMarks_.resize(pictures_.size(), 0);
  UpdateLayout();
  LoadThumbnails();
  viewport()->update();
  if (QAccessible::isActive()) {
    QAccessibleEvent reorder(this, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&reorder);
  }
}

void ThumbnailGrid::SetPictures(const std::vector<std::string>* pictures) {
  // Null acts as an empty list, which still counts as having pictures, so the grid then has its
  // one empty cell.
  SetPictures(pictures ? *pictures : std::vector<std::string>());
}

bool ThumbnailGrid::GetCheckMark(int index) const {
  return index >= 0 && static_cast<size_t>(index) < checkMarks_.size() && checkMarks_[static_cast<size_t>(index)];
}

void ThumbnailGrid::SetCheckMark(int index, bool checked) {
  if (index >= 0 && static_cast<size_t>(index) < checkMarks_.size()) checkMarks_[static_cast<size_t>(index)] = checked;
}

void ThumbnailGrid::ToggleCheckMark(int index) {
  if (!showCheckBox_ || index < 0 || index >= ItemCount() || colCount_ <= 0) return;
  SetCheckMark(index, !GetCheckMark(index));
  viewport()->update(CellRect(index % colCount_, index / colCount_));
  NotifyChecked(index);
}

QString ThumbnailGrid::AccessibleName(int index) const {
  if (index < 0 || index >= ItemCount()) return {};
  const QString title = Title(index);
  if (!title.isEmpty()) return title;
  const QString path = QString::fromStdString(pictures_[static_cast<size_t>(index)]);
  return path.mid(path.lastIndexOf('/') + 1);
}

// Only a running screen reader listens; without one Qt's accessibility stays off.
void ThumbnailGrid::NotifyCurrent() {
  if (!QAccessible::isActive()) return;
  const int item = CurrentItem();
  if (item < 0 || item >= ItemCount()) return;
  QAccessibleEvent selection(this, QAccessible::Selection);
  selection.setChild(item);
  QAccessible::updateAccessibility(&selection);
  if (hasFocus()) {
    QAccessibleEvent focus(this, QAccessible::Focus);
    focus.setChild(item);
    QAccessible::updateAccessibility(&focus);
  }
}

void ThumbnailGrid::NotifyChecked(int index) {
  if (!QAccessible::isActive()) return;
  QAccessible::State changed;
  changed.checked = true;
  QAccessibleStateChangeEvent event(this, changed);
  event.setChild(index);
  QAccessible::updateAccessibility(&event);
}

// Cells after the last picture report the last item: with 3 columns and 7 items, column 2 of row 2
// gives 8, cut to 6. An empty grid reports 0.
int ThumbnailGrid::ItemOfCell(int col, int row) const {
  int i = row * colCount_ + col;
  if (i > ItemCount() - 1) i = ItemCount() - 1;
  if (i < 0) i = 0;
  return i;
}

// Moves in two steps, so a change of both row and column raises OnSelectItem twice. With 4
// columns, going from item 0 to item 6 reports item 4 first, then item 6. Selecting the current
// item reports nothing.
void ThumbnailGrid::SelectItem(int index) {
  if (colCount_ <= 0 || rowCount_ <= 0) return;
  index = std::clamp(index, 0, std::max(ItemCount() - 1, 0));
  SetRow(index / colCount_);
  SetCol(index % colCount_);
}

void ThumbnailGrid::SetRow(int row) {
  if (row != row_) MoveCurrent(col_, row);
}

void ThumbnailGrid::SetCol(int col) {
  if (col != col_) MoveCurrent(col, row_);
}

// Every change of the current cell asks whether the cell may become current, which reports
// its item; the cell is always allowed.
void ThumbnailGrid::MoveCurrent(int col, int row) {
  if (col < 0 || row < 0 || col >= colCount_ || row >= rowCount_) return;
  if (OnSelectItem) OnSelectItem(this, ItemOfCell(col, row));
  col_ = col;
  row_ = row;
  ScrollToCurrent();
  viewport()->update();
  NotifyCurrent();
}

void ThumbnailGrid::UpdateLayout() {
  if (!hasPictures_) return;
  const int count = ItemCount();
  const int oldCols = colCount_;
  if (multiRows_) {
    // Uses the widget's full width, not the viewport's, so a vertical scroll bar that appears or
    // goes does not alter the column count.
    colCount_ = std::max(width() / DefaultColWidth(), 1);
    // A partly filled last row counts: 10 pictures in 4 columns need 3 rows.
    rowCount_ = count / colCount_ + (count % colCount_ != 0 ? 1 : 0);
  } else {
    rowCount_ = 1;
    colCount_ = count;
  }
  // The grid always keeps one cell so that there is a current cell.
  rowCount_ = std::max(rowCount_, 1);
  colCount_ = std::max(colCount_, 1);
  // The current cell keeps its picture when the column count changes.
  if (oldCols > 0 && oldCols != colCount_) {
    // Row 1, column 2 of 4 columns is item 6; with 3 columns it becomes row 2, column 0. The
    // fields are set directly, so OnSelectItem is not raised for the same picture.
    int item = std::min(row_ * oldCols + col_, std::max(count - 1, 0));
    row_ = item / colCount_;
    col_ = item % colCount_;
  }
  row_ = std::min(row_, rowCount_ - 1);
  col_ = std::min(col_, colCount_ - 1);
  UpdateScrollBars();
  ScrollToCurrent();
}

// Counts only rows that fit completely, but at least one, so paging and scrolling always move.
int ThumbnailGrid::VisibleRows() const { return std::max(viewport()->height() / DefaultRowHeight(), 1); }
int ThumbnailGrid::VisibleCols() const { return std::max(viewport()->width() / DefaultColWidth(), 1); }

void ThumbnailGrid::UpdateScrollBars() {
  QScrollBar* v = verticalScrollBar();
  QScrollBar* h = horizontalScrollBar();
  if (multiRows_) {
    // The bar's unit is one row: 10 rows with 3 visible give a maximum of 7, where rows 7 to 9 are
    // shown.
    v->setRange(0, std::max(rowCount_ - VisibleRows(), 0));
    v->setPageStep(VisibleRows());
    h->setRange(0, 0);
  } else {
    h->setRange(0, std::max(colCount_ - VisibleCols(), 0));
    h->setPageStep(VisibleCols());
    v->setRange(0, 0);
  }
  v->setSingleStep(1);
  h->setSingleStep(1);
  // Read back after setRange, which may have pulled the value into the new range.
  topRow_ = v->value();
  // With several rows the grid never shows a column other than the first on the left.
  leftCol_ = multiRows_ ? 0 : h->value();
}

// Scrolls no further than needed. With 3 visible rows and row 0 on top, moving to row 5 sets the
// bar to 3, which shows rows 3 to 5.
void ThumbnailGrid::ScrollToCurrent() {
  if (multiRows_) {
    QScrollBar* v = verticalScrollBar();
    if (row_ < v->value()) v->setValue(row_);
    else if (row_ >= v->value() + VisibleRows()) v->setValue(row_ - VisibleRows() + 1);
  } else {
    QScrollBar* h = horizontalScrollBar();
    if (col_ < h->value()) h->setValue(col_);
    else if (col_ >= h->value() + VisibleCols()) h->setValue(col_ - VisibleCols() + 1);
  }
}

// Qt calls this when a bar moves. The pixel distances are ignored because the bars count cells, so
// the position is read again and everything is repainted.
void ThumbnailGrid::scrollContentsBy(int, int) {
  topRow_ = verticalScrollBar()->value();
  leftCol_ = multiRows_ ? 0 : horizontalScrollBar()->value();
  viewport()->update();
}

// In viewport coordinates; a cell scrolled off the top or left has negative ones.
QRect ThumbnailGrid::CellRect(int col, int row) const {
  return QRect((col - leftCol_) * DefaultColWidth(), (row - topRow_) * DefaultRowHeight(),
               DefaultColWidth(), DefaultRowHeight());
}

bool ThumbnailGrid::MouseToCell(QPoint pos, int& col, int& row) const {
  // Division rounds towards zero, so a small negative position would otherwise land in the first
  // visible cell.
  if (pos.x() < 0 || pos.y() < 0) return false;
  col = leftCol_ + pos.x() / DefaultColWidth();
  row = topRow_ + pos.y() / DefaultRowHeight();
  // True also for cells after the last picture; callers that need a picture check the index
  // themselves.
  return col < colCount_ && row < rowCount_;
}

bool ThumbnailGrid::OverCheckBox(QPoint pos) const {
  int col = 0, row = 0;
  if (!showCheckBox_ || !hasPictures_ || !MouseToCell(pos, col, row)) return false;
  if (row * colCount_ + col >= ItemCount()) return false;
  QRect r = CellRect(col, row);
  const int L = r.left(), T = r.top();
  // The area is 12 pixels each way, one more to the right and below than the 11-pixel box that
  // DrawCell puts at the same corner.
  return pos.x() >= L + 13 && pos.x() <= L + 24 && pos.y() >= T + pictureHeight_ + 6 &&
         pos.y() <= T + pictureHeight_ + 17;
}

void ThumbnailGrid::LoadThumbnails() {
  if (!hasPictures_) return;
  job_.reset();  // stops and joins a build in progress
  // Every cell starts unbuilt. A collecting call still queued from the old job finds no old
  // results, as they went with it.
  items_.assign(pictures_.size(), Item{});
  startOnPaint_ = false;
  if (pictures_.empty()) return;
  // Before the first paint the build is only noted down; paintEvent starts it.
  if (!painted_) {
    startOnPaint_ = true;
    return;
  }
  StartThumbnails();
}

void ThumbnailGrid::StartThumbnails() {
  startOnPaint_ = false;
  // Built at the screen's resolution: on a 2x screen a thumbnail has twice the pixels.
  thumbnailScale_ = devicePixelRatioF();
  const int w = std::max(qRound(pictureWidth_ * thumbnailScale_), 1);
  const int h = std::max(qRound(pictureHeight_ * thumbnailScale_), 1);
  job_ = std::make_unique<ThumbnailJob>(pictures_, w, h, [this] {
    QMetaObject::invokeMethod(this, [this] { CollectThumbnails(); }, Qt::QueuedConnection);
  });
}

void ThumbnailGrid::CollectThumbnails() {
  if (!job_) return;
  auto ready = job_->TakeReady();
  std::vector<std::string> failures;
  for (auto& [index, r] : ready) {
    Item& item = items_[static_cast<size_t>(index)];
    item.built = true;
    item.hasThumbnail = r.HasThumbnail;
    item.thumbnail = std::move(r.Thumbnail);
    item.title = r.HasTitle ? controls::TextFromFile(r.Title) : QString();
    item.error = std::move(r.Error);
    // A project's title replaces the file name a screen reader had until now.
    if (QAccessible::isActive() && !item.title.isEmpty()) {
      QAccessibleEvent renamed(this, QAccessible::NameChanged);
      renamed.setChild(index);
      QAccessible::updateAccessibility(&renamed);
    }
    if (!item.error.empty()) {
      const std::string& path = pictures_[static_cast<size_t>(index)];
      failures.push_back(item.error.find(path) != std::string::npos ? item.error : path + ": " + item.error);
    }
  }
  if (!ready.empty()) viewport()->update();
  // Reported after the items are stored: the report may open a box that runs events.
  for (const std::string& message : failures) {
    if (OnThumbnailError) OnThumbnailError(message);
  }
}

void ThumbnailGrid::WaitForThumbnails() {
  // Does not wait for a paint. Starting clears startOnPaint_, so the start queued by a paint then
  // does nothing.
  if (startOnPaint_) StartThumbnails();
  if (!job_) return;
  job_->WaitAll();
  CollectThumbnails();
  // Throws the first failure in list order, after CollectThumbnails has reported the newly
  // collected ones through OnThumbnailError.
  for (const Item& item : items_) {
    if (!item.error.empty()) throw Error(item.error);
  }
}

bool ThumbnailGrid::ThumbnailsReady() const {
  // True for an empty list. A picture that failed counts as built.
  return std::all_of(items_.begin(), items_.end(), [](const Item& i) { return i.built; });
}

const Bitmap32* ThumbnailGrid::Thumbnail(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= items_.size()) return nullptr;
  const Item& item = items_[static_cast<size_t>(index)];
  // The pointer leads into items_ and is good only until the thumbnails are next reset.
  return item.hasThumbnail ? &item.thumbnail : nullptr;
}

QString ThumbnailGrid::Title(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= items_.size()) return {};
  return items_[static_cast<size_t>(index)].title;
}

std::string ThumbnailGrid::ThumbnailError(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= items_.size()) return {};
  return items_[static_cast<size_t>(index)].error;
}

void ThumbnailGrid::paintEvent(QPaintEvent* e) {
  QPainter p(viewport());
  // The cells are drawn at the resolution of what is painted on: the screen, or a picture
  // of another device pixel ratio that the grid is rendered into.
  const qreal dpr = p.paintEngine() && p.paintEngine()->paintDevice()
                        ? p.paintEngine()->paintDevice()->devicePixelRatioF()
                        : devicePixelRatioF();
  const QSize size = viewport()->size();
  const QSize deviceSize(qRound(size.width() * dpr), qRound(size.height() * dpr));
  if (frame_.size() != deviceSize || frame_.devicePixelRatio() != dpr) {
    frame_ = QImage(deviceSize, QImage::Format_RGB32);
    frame_.setDevicePixelRatio(dpr);
  }
  frame_.fill(controls::ToQColor(color_));
  if (hasPictures_) {
    const QRect dirty = e->rect();
    const int cw = DefaultColWidth(), rh = DefaultRowHeight();
    const int firstCol = leftCol_ + std::max(dirty.left(), 0) / cw;
    const int firstRow = topRow_ + std::max(dirty.top(), 0) / rh;
    const int lastCol = std::min(leftCol_ + dirty.right() / cw, colCount_ - 1);
    const int lastRow = std::min(topRow_ + dirty.bottom() / rh, rowCount_ - 1);
    for (int row = firstRow; row <= lastRow; ++row) {
      for (int col = firstCol; col <= lastCol; ++col) {
        DrawCell(frame_, col, row, CellRect(col, row), col == col_ && row == row_);
      }
    }
  }
  const QRectF dirty(e->rect());
  p.drawImage(dirty, frame_, QRectF(dirty.topLeft() * dpr, dirty.size() * dpr));
  if (!painted_) {
    painted_ = true;
    // Started once this paint is on the screen: the window's other controls paint and the
    // whole is sent to the display before the workers take a processor.
    if (startOnPaint_) {
      QMetaObject::invokeMethod(this, [this] { if (startOnPaint_) StartThumbnails(); }, Qt::QueuedConnection);
    }
  } else if (job_ && devicePixelRatioF() != thumbnailScale_) {
    // The window went to a screen of another resolution: the thumbnails are built again.
    QMetaObject::invokeMethod(this, [this] { if (job_ && devicePixelRatioF() != thumbnailScale_) LoadThumbnails(); },
                              Qt::QueuedConnection);
  }
}

void ThumbnailGrid::DrawCell(QImage& img, int col, int row, const QRect& rect, bool selected) {
  const uint32_t c = color_;
  const uint32_t black = 0;
  const uint32_t highlight = controls::ToRgb(palette().color(QPalette::Highlight));
  const int L = rect.left(), T = rect.top(), R = rect.left() + rect.width(), B = rect.top() + rect.height();
  const int PW = pictureWidth_, PH = pictureHeight_;
  CellCanvas canvas(img, rect, img.devicePixelRatio());
  canvas.Fill(L, T, R - 1, B - 1, c);
  const int i = row * colCount_ + col;
  if (i >= ItemCount()) return;

  if (selected) {
    canvas.Rectangle(L + 11, T + 11, L + PW + 20, T + PH + 20, 2, controls::BlendColors(highlight, c, 100),
                     controls::BlendColors(black, c, 10));
  } else {
    canvas.Rectangle(L + 10, T + 10, L + PW + 20, T + PH + 20, 1, controls::BlendColors(black, c, 20),
                     controls::BlendColors(black, c, 5));
  }
  const Item* item = static_cast<size_t>(i) < items_.size() ? &items_[static_cast<size_t>(i)] : nullptr;
  if (item && item->hasThumbnail) canvas.Blit(L + (R - L + 10 - PW) / 2, T + 15, PW, PH, item->thumbnail);
  if (showCheckBox_) {
    uint32_t pen = selected ? controls::BlendColors(highlight, c, 100) : controls::BlendColors(black, c, 30);
    DrawCheckBox(canvas, L + 13, T + PH + 6, GetCheckMark(i), pen, c);
  }
  if (showTitle_ && item && !item->title.isEmpty()) {
    QRect textRect(QPoint(L + 10, T + PH + 24), QPoint(R - 1, B - 1));
    if (textRect.isEmpty()) return;
    QPainter p(&img);
    p.setClipRect(textRect.intersected(rect));
    p.setFont(font());
    const int flags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap;
    QRect bounds = p.boundingRect(textRect, flags, item->title).intersected(textRect);
    p.fillRect(bounds, selected ? palette().color(QPalette::Highlight) : controls::ToQColor(c));
    p.setPen(selected ? palette().color(QPalette::HighlightedText) : palette().color(QPalette::Text));
    p.drawText(textRect, flags, item->title);
  }
}

void ThumbnailGrid::resizeEvent(QResizeEvent* e) {
  QAbstractScrollArea::resizeEvent(e);
  UpdateLayout();
  // UpdateLayout returns early while no list was set, so the bars are also updated here.
  UpdateScrollBars();
  viewport()->update();
}

void ThumbnailGrid::mouseMoveEvent(QMouseEvent* e) {
  viewport()->setCursor(OverCheckBox(e->position().toPoint()) ? Qt::PointingHandCursor : Qt::ArrowCursor);
  QAbstractScrollArea::mouseMoveEvent(e);
}

void ThumbnailGrid::mousePressEvent(QMouseEvent* e) {
  const QPoint pos = e->position().toPoint();
  if (e->button() != Qt::LeftButton) {
    QAbstractScrollArea::mousePressEvent(e);
    return;
  }
  int col = 0, row = 0;
  if (OverCheckBox(pos) && MouseToCell(pos, col, row)) ToggleCheckMark(row * colCount_ + col);
  // A click on the current cell selects its picture again (the window's previews may have
  // moved away from it).
  if (hasPictures_ && MouseToCell(pos, col, row)) {
    if (col != col_ || row != row_) MoveCurrent(col, row);
    else if (OnSelectItem) OnSelectItem(this, ItemOfCell(col, row));
  }
  setFocus(Qt::MouseFocusReason);
}

void ThumbnailGrid::keyPressEvent(QKeyEvent* e) {
  if (!hasPictures_) {
    QAbstractScrollArea::keyPressEvent(e);
    return;
  }
  int col = col_, row = row_;
  const bool ctrl = e->modifiers() & Qt::ControlModifier;
  switch (e->key()) {
    case Qt::Key_Left: col = std::max(col - 1, 0); break;
    case Qt::Key_Right: col = std::min(col + 1, colCount_ - 1); break;
    case Qt::Key_Up: row = std::max(row - 1, 0); break;
    case Qt::Key_Down: row = std::min(row + 1, rowCount_ - 1); break;
    case Qt::Key_PageUp:
      if (multiRows_) row = std::max(row - VisibleRows(), 0);
      else col = std::max(col - VisibleCols(), 0);
      break;
    case Qt::Key_PageDown:
      if (multiRows_) row = std::min(row + VisibleRows(), rowCount_ - 1);
      else col = std::min(col + VisibleCols(), colCount_ - 1);
      break;
    case Qt::Key_Home:
      col = 0;
      if (ctrl) row = 0;
      break;
    case Qt::Key_End:
      col = colCount_ - 1;
      if (ctrl) row = rowCount_ - 1;
      break;
    case Qt::Key_Space:
      // As a click on the current cell's check box.
      if (!showCheckBox_) {
        QAbstractScrollArea::keyPressEvent(e);
        return;
      }
      ToggleCheckMark(CurrentItem());
      return;
    default:
      QAbstractScrollArea::keyPressEvent(e);
      return;
  }
  if (col != col_ || row != row_) MoveCurrent(col, row);
}

}  // namespace cv
