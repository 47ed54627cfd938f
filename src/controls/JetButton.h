// UjetButton: a bitmap button with one bitmap per state (up, down, over, disabled) drawn with
// its TransparentColor left out, raising OnClick when released over it.
#pragma once

#include <functional>

#include <QColor>
#include <QImage>
#include <QAbstractButton>
#include <QString>

namespace cv {

class JetButton : public QAbstractButton {
  Q_OBJECT

 public:
  using TNotifyEvent = std::function<void(QObject* sender)>;
  using TMouseEvent = std::function<void(QObject* sender, Qt::MouseButton button, QPoint pos)>;

  explicit JetButton(QWidget* parent = nullptr);

  // An invalid colour leaves nothing out.
  QColor TransparentColor() const { return transparentColor_; }
  void SetTransparentColor(const QColor& c);
  const QImage& BitmapUp() const { return bitmaps_[0]; }
  const QImage& BitmapDown() const { return bitmaps_[1]; }
  const QImage& BitmapOver() const { return bitmaps_[2]; }
  const QImage& BitmapDisabled() const { return bitmaps_[3]; }
  void SetBitmapUp(const QImage& img) { SetBitmap(0, img); }
  void SetBitmapDown(const QImage& img) { SetBitmap(1, img); }
  void SetBitmapOver(const QImage& img) { SetBitmap(2, img); }
  void SetBitmapDisabled(const QImage& img) { SetBitmap(3, img); }
  // The caption is the button's text; an "&" marks its accelerator.
  QString Caption() const { return text(); }
  void SetCaption(const QString& caption) { setText(caption); }

  enum class State { Up = 0, Down = 1, Over = 2, Disabled = 3 };
  State CurrentState() const;

  TNotifyEvent OnClick;
  TMouseEvent OnMouseDown;
  TMouseEvent OnMouseMove;
  TMouseEvent OnMouseUp;
  TNotifyEvent OnMouseEnter;
  TNotifyEvent OnMouseLeave;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void enterEvent(QEnterEvent* e) override;
  void leaveEvent(QEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  void SetBitmap(int i, const QImage& img);
  void Rebuild();

  QColor transparentColor_;
  QImage bitmaps_[4];
  QImage shown_[4];  // the bitmaps with the transparent colour left out
  bool inside_ = false;
};

}  // namespace cv
