// Widgets for the standard classes of designed forms that Qt has no direct match for: a
// static text with the toolkit's layout options, a bevelled panel, a picture, a shape and a
// bevel. The custom controls of designed forms derive from these.
#pragma once

#include <QBrush>
#include <QImage>
#include <QPen>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

namespace cv {

// The label ("TLabel" in form text): text with horizontal alignment, vertical layout, word
// wrap and auto size.
class FormLabel : public QLabel {
  Q_OBJECT
 public:
  explicit FormLabel(QWidget* parent);
  bool AutoSize = true;
  bool Transparent = false;
  // Resizes the label to its text as the toolkit's auto size does (keeping the width when
  // words wrap).
  void AdjustToText();

 protected:
  // A label that takes the keyboard focus (one that acts when clicked) shows the focus.
  void paintEvent(QPaintEvent* e) override;
};

// The panel ("TPanel"): a container with raised or lowered bevels and a centred caption.
class FormPanel : public QWidget {
  Q_OBJECT
 public:
  enum Bevel { bvNone, bvLowered, bvRaised, bvSpace };
  explicit FormPanel(QWidget* parent);
  QString Caption;
  Qt::Alignment CaptionAlignment = Qt::AlignCenter;
  Bevel BevelInner = bvNone;
  Bevel BevelOuter = bvRaised;
  int BevelWidth = 1;
  int BorderWidth = 0;
  // Width of the frame that aligned children stay inside.
  int FrameWidth() const;

 protected:
  void paintEvent(QPaintEvent*) override;
};

// The image ("TImage"): a picture drawn at its size, centred, or stretched.
class FormImage : public QWidget {
  Q_OBJECT
 public:
  explicit FormImage(QWidget* parent);
  void SetPicture(const QImage& img);
  const QImage& Picture() const { return picture_; }
  bool AutoSize = false;
  bool Center = false;
  bool Stretch = false;
  bool Proportional = false;
  bool Transparent = false;
  // The rectangle the picture is drawn into.
  QRect PictureRect() const;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QImage picture_;
  QImage transparent_;
};

// The shape ("TShape"): rectangle, square, rounded, ellipse or circle with a brush and a pen.
class FormShape : public QWidget {
  Q_OBJECT
 public:
  enum Kind { stRectangle, stSquare, stRoundRect, stRoundSquare, stEllipse, stCircle };
  explicit FormShape(QWidget* parent);
  Kind Shape = stRectangle;
  QBrush Brush{Qt::white};
  QPen Pen{Qt::black, 1};

 protected:
  void paintEvent(QPaintEvent*) override;
};

// The bevel ("TBevel"): a lowered or raised box, frame or single line.
class FormBevel : public QWidget {
  Q_OBJECT
 public:
  enum Kind { bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine, bsSpacer };
  explicit FormBevel(QWidget* parent);
  Kind Shape = bsBox;
  bool Raised = false;

 protected:
  void paintEvent(QPaintEvent*) override;
};

// The glyph button ("TBitBtn"): a push button with a glyph cut into NumGlyphs states
// (normal, disabled, ...).
class FormBitBtn : public QPushButton {
  Q_OBJECT
 public:
  explicit FormBitBtn(QWidget* parent);
  void SetGlyph(const QImage& glyph);
  void SetNumGlyphs(int n);
  int NumGlyphs() const { return numGlyphs_; }

 private:
  void UpdateIcon();
  QImage glyph_;
  int numGlyphs_ = 1;
};

// Draws the toolkit's two-colour 3D edge inside r.
void Draw3DFrame(QPainter& p, QRect& r, const QColor& topLeft, const QColor& bottomRight, int width);

}  // namespace cv
