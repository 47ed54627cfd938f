// The bitmap button of designed forms. Four face pictures (up, down, over,
// disabled), a latched Down state, and OnMousePressed firing at once, after 500 ms and then
// every 50 ms while the left button is held on it.
#pragma once

#include <functional>

#include <QImage>
#include <QString>
#include <QWidget>

class QTimer;

namespace cv {

class ImageButton : public QWidget {
  Q_OBJECT

 public:
  using TNotifyEvent = std::function<void(QObject* sender)>;
  using TMouseEvent = std::function<void(QObject* sender, Qt::MouseButton button, QPoint pos)>;

  explicit ImageButton(QWidget* parent = nullptr);
  ~ImageButton() override;

  QString Caption() const { return caption_; }
  void SetCaption(const QString& caption);
  // Face pictures; setting one copies it. Only a bitmap face has a transparent colour (its
  // bottom-left pixel's); other graphics (JPEG, PNG, icons) are drawn as they are, with
  // their own alpha.
  const QImage& ButtonUp() const { return up_; }
  void SetButtonUp(const QImage& img, bool bitmapFace = true);
  const QImage& ButtonDown() const { return down_; }
  void SetButtonDown(const QImage& img, bool bitmapFace = true);
  const QImage& ButtonOver() const { return over_; }
  void SetButtonOver(const QImage& img, bool bitmapFace = true);
  const QImage& ButtonDisable() const { return disable_; }
  void SetButtonDisable(const QImage& img, bool bitmapFace = true);
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool on);
  bool Down() const { return down_state_; }
  // Ignored unless AllowDown is on.
  void SetDown(bool on);
  bool AllowDown() const { return allowDown_; }
  // Switching it off also releases Down.
  void SetAllowDown(bool on);
  bool MouseInControl() const { return mouseInControl_; }
  bool ShowCaption() const { return showCaption_; }
  void SetShowCaption(bool on);
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool on);
  bool Pressed() const { return pressed_; }
  // The auto-repeat timer, created on the first press (nullptr before).
  QTimer* RepeatTimer() const { return repeatTimer_; }

  // Which face Paint shows now: "up", "down", "over" or "disabled".
  enum class Face { Up, Down, Over, Disabled };
  Face CurrentFace() const;

  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  TMouseEvent OnMouseDown;
  TMouseEvent OnMouseMove;
  TMouseEvent OnMouseUp;
  // Sender is the button for the first event of a press, the timer for the repeats.
  TNotifyEvent OnMousePressed;

  // One tick of the repeat timer: from now on every 50 ms, and OnMousePressed.
  void RepeatTick();
  // Performs a click as the accelerator does.
  void Click();

 signals:
  void clicked();

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void enterEvent(QEnterEvent* e) override;
  void leaveEvent(QEvent* e) override;
  bool event(QEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  void MouseEnter();
  void MouseLeave();
  void UpdateShortcut();
  void DrawPicture(QPainter& p, const QImage& img, const QImage& transparent);

  QString caption_;
  QImage up_, down_, over_, disable_;
  // The faces with their bottom-left pixel's colour left out, made when a face is set.
  QImage upT_, downT_, overT_, disableT_;
  bool autoSize_ = true;
  bool down_state_ = false;
  bool allowDown_ = false;
  bool mouseInControl_ = false;
  bool showCaption_ = false;
  bool transparent_ = true;
  bool pressed_ = false;
  QTimer* repeatTimer_ = nullptr;  // child of the button
  int shortcutId_ = 0;       // the accelerator with Alt
  int plainShortcutId_ = 0;  // the accelerator letter alone
};

// A copy of img in which every pixel of its bottom-left pixel's colour is transparent.
QImage LeaveOutBottomLeftColour(const QImage& img);
// A copy of img in which every pixel of colour is transparent.
QImage LeaveOutColour(const QImage& img, QRgb colour);

}  // namespace cv
