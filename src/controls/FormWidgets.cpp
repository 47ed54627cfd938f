/*
 * Paints the plain widgets of designed forms and works out their sizes. The panel, image, shape
 * and bevel read their public option fields afresh at every paint; those are bare members, so
 * writing one on a visible widget needs an update() from the caller to show. Pictures and glyphs
 * go through setters instead, which prepare a transparent copy or an icon once and keep that work
 * out of painting. Draw3DFrame is the edge shared by the panel and the boxed bevel.
 */
#include "controls/FormWidgets.h"

#include "controls/Accessibility.h"
#include "controls/ControlSupport.h"

#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>


namespace cv {

// Draws width nested rings of one pixel and shrinks r past each, so the caller gets back the area
// inside: a 10x10 r with width 2 returns as 6x6. The bottom-right colour is drawn second and so
// takes the two corners that both colours touch.
void Draw3DFrame(QPainter& p, QRect& r, const QColor& topLeft, const QColor& bottomRight, int width) {
  for (int i = 0; i < width; ++i) {
    p.setPen(topLeft);
    p.drawLine(r.left(), r.top(), r.right(), r.top());
    p.drawLine(r.left(), r.top(), r.left(), r.bottom());
    p.setPen(bottomRight);
    p.drawLine(r.right(), r.top(), r.right(), r.bottom());
    p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
    r.adjust(1, 1, -1, -1);
  }
}

FormLabel::FormLabel(QWidget* parent) : QLabel(parent) {
  controls::InstallAccessibility();
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // Without this QLabel would guess the format, and a text that looks like markup would be
  // rendered instead of shown as written.
  setTextFormat(Qt::PlainText);
}

void FormLabel::AdjustToText() {
  if (!AutoSize) return;
  QFontMetrics fm(font());
  if (wordWrap()) {
    // The large height only gives the text room to wrap; the result is the height needed at the
    // present width. So the width must be set before this is called.
    QRect r = fm.boundingRect(QRect(0, 0, std::max(width(), 1), 100000),
                              Qt::TextWordWrap | int(alignment()), text());
    resize(width(), r.height());
  } else {
    QRect r = fm.boundingRect(QRect(0, 0, 100000, 100000), int(Qt::AlignLeft | Qt::AlignTop), text());
    // An empty text still leaves a label one pixel wide and one line high.
    resize(std::max(r.width(), 1), std::max(r.height(), fm.height()));
  }
}

void FormLabel::paintEvent(QPaintEvent* e) {
  QLabel::paintEvent(e);
  if (!hasFocus()) return;
  QPainter p(this);
  QStyleOptionFocusRect focus;
  focus.initFrom(this);
  focus.backgroundColor = palette().color(backgroundRole());
  style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &p, this);
}

FormPanel::FormPanel(QWidget* parent) : QWidget(parent) { setAutoFillBackground(true); }

int FormPanel::FrameWidth() const {
  // Matches the steps of paintEvent: outer bevel, border, inner bevel. A bvSpace bevel takes room
  // too. With BevelWidth 1, BorderWidth 2 and both bevels set, the frame is 1 + 2 + 1 = 4.
  return BorderWidth + (BevelOuter != bvNone ? BevelWidth : 0) + (BevelInner != bvNone ? BevelWidth : 0);
}

void FormPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QRect r = rect();
  QColor light = palette().color(QPalette::Light), dark = palette().color(QPalette::Dark);
  // Each call moves r inwards, so the order of the calls below is the order from the edge to the
  // middle, and the caption gets what is left.
  auto bevel = [&](Bevel b) {
    if (b == bvNone) return;
    if (b == bvSpace) {
      r.adjust(BevelWidth, BevelWidth, -BevelWidth, -BevelWidth);
      return;
    }
    Draw3DFrame(p, r, b == bvRaised ? light : dark, b == bvRaised ? dark : light, BevelWidth);
  };
  bevel(BevelOuter);
  r.adjust(BorderWidth, BorderWidth, -BorderWidth, -BorderWidth);
  bevel(BevelInner);
  if (!Caption.isEmpty()) {
    p.setPen(palette().color(QPalette::WindowText));
    p.setFont(font());
    p.drawText(r, int(CaptionAlignment) | Qt::TextShowMnemonic | Qt::TextSingleLine, Caption);
  }
}

FormImage::FormImage(QWidget* parent) : QWidget(parent) {}

void FormImage::SetPicture(const QImage& img) {
  picture_ = img;
  transparent_ = img.isNull() ? QImage() : WithTransparentColor(img);
  // AutoSize is looked at only here, so it must be set before the picture to take effect.
  if (AutoSize && !img.isNull()) resize(img.size());
  update();
}

QRect FormImage::PictureRect() const {
  if (picture_.isNull()) return {};
  QSize size = picture_.size();
  if (Stretch) {
    size = this->size();
    // Stretch with Proportional enlarges as well as shrinks; Proportional alone, in the next
    // branch, only shrinks a picture that is too large. A 400x200 picture in a 100x100 control
    // becomes 100x50, and Center then puts it at (0, 25).
    if (Proportional) size = picture_.size().scaled(this->size(), Qt::KeepAspectRatio);
  } else if (Proportional && (size.width() > width() || size.height() > height())) {
    size = picture_.size().scaled(this->size(), Qt::KeepAspectRatio);
  }
  QPoint at(0, 0);
  if (Center) at = QPoint((width() - size.width()) / 2, (height() - size.height()) / 2);
  return QRect(at, size);
}

void FormImage::paintEvent(QPaintEvent*) {
  if (picture_.isNull()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::SmoothPixmapTransform, Stretch || Proportional);
  p.drawImage(PictureRect(), Transparent ? transparent_ : picture_);
}

FormShape::FormShape(QWidget* parent) : QWidget(parent) {}

void FormShape::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // Relies on the order of Kind: the values from stRoundRect on have curves, the two before it
  // have straight edges that should stay sharp.
  p.setRenderHint(QPainter::Antialiasing, Shape >= stRoundRect);
  p.setPen(Pen);
  p.setBrush(Brush);
  int pw = Pen.style() == Qt::NoPen ? 0 : Pen.width();
  // The pen is drawn inside the control, as the toolkit's shape does.
  QRectF r(pw / 2.0, pw / 2.0, width() - pw, height() - pw);
  if (Shape == stSquare || Shape == stRoundSquare || Shape == stCircle) {
    qreal side = std::min(r.width(), r.height());
    // Centres the largest square that fits. A 100x60 control with a pen of 3 has r at (1.5, 1.5)
    // sized 97x57, so the square has side 57 and starts at x = 1.5 + 20 = 21.5.
    r = QRectF(r.x() + (r.width() - side) / 2, r.y() + (r.height() - side) / 2, side, side);
  }
  switch (Shape) {
    case stRectangle:
    case stSquare: p.drawRect(r); break;
    case stRoundRect:
    case stRoundSquare: {
      qreal rad = std::min(r.width(), r.height()) / 4;
      p.drawRoundedRect(r, rad, rad);
      break;
    }
    case stEllipse:
    case stCircle: p.drawEllipse(r); break;
  }
}

FormBevel::FormBevel(QWidget* parent) : QWidget(parent) {}

void FormBevel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QColor light = palette().color(QPalette::Light), dark = palette().color(QPalette::Dark);
  QColor first = Raised ? light : dark, second = Raised ? dark : light;
  // The last column and row, not the size: lines drawn to w and h end on the widget's final
  // pixels.
  int w = width() - 1, h = height() - 1;
  switch (Shape) {
    case bsBox: {
      QRect r = rect();
      Draw3DFrame(p, r, first, second, 1);
      break;
    }
    case bsFrame: {
      // Two nested edges of opposite sense give the etched frame.
      p.setPen(first);
      // drawRect with a one-pixel pen covers one pixel more than the size given. At a width of
      // 100, w is 99: this edge lies on columns 0 and 98, the second on 1 and 99.
      p.drawRect(0, 0, w - 1, h - 1);
      p.setPen(second);
      p.drawRect(1, 1, w - 1, h - 1);
      break;
    }
    case bsTopLine:
      p.setPen(first); p.drawLine(0, 0, w, 0);
      p.setPen(second); p.drawLine(0, 1, w, 1);
      break;
    case bsBottomLine:
      p.setPen(first); p.drawLine(0, h - 1, w, h - 1);
      p.setPen(second); p.drawLine(0, h, w, h);
      break;
    case bsLeftLine:
      p.setPen(first); p.drawLine(0, 0, 0, h);
      p.setPen(second); p.drawLine(1, 0, 1, h);
      break;
    case bsRightLine:
      p.setPen(first); p.drawLine(w - 1, 0, w - 1, h);
      p.setPen(second); p.drawLine(w, 0, w, h);
      break;
    case bsSpacer: break;
  }
}

FormBitBtn::FormBitBtn(QWidget* parent) : QPushButton(parent) {}

void FormBitBtn::SetGlyph(const QImage& glyph) {
  // The transparent colour is taken once from the bottom-left pixel of the whole strip, so the
  // states share it.
  glyph_ = glyph.isNull() ? QImage() : WithTransparentColor(glyph);
  UpdateIcon();
}

void FormBitBtn::SetNumGlyphs(int n) {
  numGlyphs_ = std::clamp(n, 1, 4);
  UpdateIcon();
}

void FormBitBtn::UpdateIcon() {
  if (glyph_.isNull()) {
    setIcon(QIcon());
    return;
  }
  // The glyph holds its states side by side: up, disabled, down, down latched.
  int w = glyph_.width() / numGlyphs_;
  // A strip with fewer pixels across than states cannot be cut; the icon set before stays.
  if (w <= 0) return;
  QIcon icon;
  icon.addPixmap(QPixmap::fromImage(glyph_.copy(0, 0, w, glyph_.height())), QIcon::Normal);
  // A 36-pixel strip with two states gives w = 18: the normal picture starts at 0, the disabled
  // one at 18. With one state Qt derives the disabled look itself.
  if (numGlyphs_ >= 2) {
    icon.addPixmap(QPixmap::fromImage(glyph_.copy(w, 0, w, glyph_.height())), QIcon::Disabled);
  }
  setIcon(icon);
  setIconSize(QSize(w, glyph_.height()));
}

}  // namespace cv
