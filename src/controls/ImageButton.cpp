/*
 * A button drawn from up to four pictures, with a caption, auto-repeat and an optional latched
 * state. The mouse handlers and setters only change flags and ask for a repaint; CurrentFace turns
 * the flags into a face and paintEvent draws it, falling back to the up picture or the style's own
 * button. A completed left click and the caption's accelerator both end in Click, which calls
 * OnClick and then emits clicked(). The repeat timer is made at the first left press and runs only
 * while the button is held with the pointer over it.
 */
#include "controls/ImageButton.h"

#include <QEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QShortcutEvent>
#include <QStyle>
#include <QStyleOption>
#include <QTimer>

#include "controls/Accessibility.h"

namespace cv {

// Works on a copy in ARGB32 and leaves img as it was. Alpha is ignored in the comparison: for the
// colour 0x00FF00FF the key is 0xFFFF00FF, and a half-transparent pixel 0x80FF00FF matches too and
// becomes 0.
QImage LeaveOutColour(const QImage& img, QRgb colour) {
  if (img.isNull()) return img;
  QImage out = img.convertToFormat(QImage::Format_ARGB32);
  const QRgb key = colour | 0xFF000000u;
  for (int y = 0; y < out.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x) {
      if ((row[x] | 0xFF000000u) == key && qAlpha(row[x]) != 0) row[x] = 0;
    }
  }
  return out;
}

QImage LeaveOutBottomLeftColour(const QImage& img) {
  if (img.isNull()) return img;
  return LeaveOutColour(img, img.pixel(0, img.height() - 1));
}

ImageButton::ImageButton(QWidget* parent) : QWidget(parent) { controls::InstallAccessibility(); }

ImageButton::~ImageButton() = default;

void ImageButton::SetCaption(const QString& caption) {
  caption_ = caption;
  UpdateShortcut();
  update();
}

// Both forms are kept, so SetTransparent can switch between them without computing anything. With
// bitmapFace false the picture's own alpha is used unchanged, as its corner colour need not be
// background.
void ImageButton::SetButtonUp(const QImage& img, bool bitmapFace) {
  up_ = img;
  upT_ = bitmapFace ? LeaveOutBottomLeftColour(img) : img;
  update();
}
void ImageButton::SetButtonDown(const QImage& img, bool bitmapFace) {
  down_ = img;
  downT_ = bitmapFace ? LeaveOutBottomLeftColour(img) : img;
  update();
}
void ImageButton::SetButtonOver(const QImage& img, bool bitmapFace) {
  over_ = img;
  overT_ = bitmapFace ? LeaveOutBottomLeftColour(img) : img;
  update();
}
void ImageButton::SetButtonDisable(const QImage& img, bool bitmapFace) {
  disable_ = img;
  disableT_ = bitmapFace ? LeaveOutBottomLeftColour(img) : img;
  update();
}

void ImageButton::SetAutoSize(bool on) {
  autoSize_ = on;
  update();
}

void ImageButton::SetDown(bool on) {
  // Ignored unless latching is allowed, so SetAllowDown(true) has to come first.
  if (!allowDown_) return;
  down_state_ = on;
  update();
}

void ImageButton::SetAllowDown(bool on) {
  allowDown_ = on;
  // A button that may no longer latch must not stay latched, since SetDown could not release it
  // any more.
  if (!on && down_state_) {
    down_state_ = false;
    update();
  }
}

void ImageButton::SetShowCaption(bool on) {
  showCaption_ = on;
  update();
}

void ImageButton::SetTransparent(bool on) {
  transparent_ = on;
  update();
}

// The order of the tests is the priority: disabled hides all else, and a latched button looks down
// even with the pointer elsewhere. A held button whose pointer has left shows Up, a sign that
// releasing there will not click.
ImageButton::Face ImageButton::CurrentFace() const {
  if (!isEnabled()) return Face::Disabled;
  if (down_state_ || (mouseInControl_ && pressed_)) return Face::Down;
  if (mouseInControl_ && !pressed_) return Face::Over;
  return Face::Up;
}

void ImageButton::DrawPicture(QPainter& p, const QImage& img, const QImage& transparent) {
  p.drawImage(0, 0, transparent_ ? transparent : img);
}

void ImageButton::paintEvent(QPaintEvent*) {
  // The size follows the up picture at paint time, so SetAutoSize and SetButtonUp need only ask
  // for a repaint.
  if (autoSize_ && !up_.isNull() && size() != up_.size()) resize(up_.size());
  QPainter p(this);
  QStyleOptionButton opt;
  opt.initFrom(this);
  opt.rect = rect();
  auto standardFace = [&](QStyle::State state) {
    opt.state = (opt.state & ~(QStyle::State_Raised | QStyle::State_Sunken)) | state;
    style()->drawPrimitive(QStyle::PE_PanelButtonCommand, &opt, &p, this);
  };
  const Face face = CurrentFace();
  if (face == Face::Disabled) {
    if (!disable_.isNull()) DrawPicture(p, disable_, disableT_);
    else standardFace(QStyle::State_Raised);
    return;
  }
  switch (face) {
    case Face::Up:
      if (!up_.isNull()) DrawPicture(p, up_, upT_);
      else standardFace(QStyle::State_Raised);
      break;
    case Face::Down:
      if (!down_.isNull()) DrawPicture(p, down_, downT_);
      else if (!up_.isNull()) DrawPicture(p, up_, upT_);
      else standardFace(QStyle::State_Sunken | QStyle::State_On);
      break;
    case Face::Over:
      if (!over_.isNull()) DrawPicture(p, over_, overT_);
      else if (!up_.isNull()) DrawPicture(p, up_, upT_);
      else standardFace(QStyle::State_Raised | QStyle::State_MouseOver);
      break;
    case Face::Disabled:
      break;
  }
  if (showCaption_ && !caption_.isEmpty()) {
    QFontMetrics fm(font());
    QString shown = caption_;
    // Used only for measuring: "&Save" is as wide as "Save", "A && B" as wide as "A & B". drawText
    // gets the raw caption because TextShowMnemonic handles the marks itself.
    shown.remove(QRegularExpression(QStringLiteral("&(?!&)"))).replace(QStringLiteral("&&"), QStringLiteral("&"));
    const int tw = fm.horizontalAdvance(shown), th = fm.height();
    p.setFont(font());
    p.setPen(palette().color(QPalette::ButtonText));
    p.drawText(QRect((width() - tw) / 2, (height() - th) / 2, tw, th), Qt::TextShowMnemonic, caption_);
  }
}

void ImageButton::mousePressEvent(QMouseEvent* e) {
  mouseInControl_ = true;
  if (e->button() == Qt::LeftButton && !pressed_) {
    if (!repeatTimer_) repeatTimer_ = new QTimer(this);
    // The timer is reused, so the connection from the last press is dropped first; otherwise each
    // press would add one more RepeatTick per timeout.
    repeatTimer_->disconnect(this);
    connect(repeatTimer_, &QTimer::timeout, this, &ImageButton::RepeatTick);
    repeatTimer_->setInterval(500);
    repeatTimer_->start();
    // The first call comes at once, the next after 500 ms, and the following ones every 50 ms, as
    // RepeatTick shortens the interval.
    if (OnMousePressed) OnMousePressed(this);
    pressed_ = true;
    update();
  }
  if (OnMouseDown) OnMouseDown(this, e->button(), e->position().toPoint());
}

void ImageButton::RepeatTick() {
  if (repeatTimer_) repeatTimer_->setInterval(50);
  // The sender is the timer here but the button at the first press, so a listener can tell repeats
  // from the press itself.
  if (OnMousePressed) OnMousePressed(repeatTimer_);
}

void ImageButton::mouseReleaseEvent(QMouseEvent* e) {
  // Remembered because pressed_ is cleared before the handlers run: OnMouseUp and OnClick already
  // see the released button and its new latched state.
  const bool wasPressed = pressed_ && e->button() == Qt::LeftButton;
  if (wasPressed) {
    if (repeatTimer_) repeatTimer_->stop();
    if (allowDown_) down_state_ = !down_state_;
    pressed_ = false;
    update();
  }
  if (OnMouseUp) OnMouseUp(this, e->button(), e->position().toPoint());
  if (wasPressed && rect().contains(e->position().toPoint())) Click();
}

void ImageButton::mouseDoubleClickEvent(QMouseEvent* e) {
  // Qt sends a double click in place of the second press. Without this call the release after it
  // would find pressed_ false, and the second of two quick clicks would be lost.
  mousePressEvent(e);
  if (e->button() == Qt::LeftButton && OnDblClick) OnDblClick(this);
}

// While the button is held the pointer is grabbed and leave/enter may not arrive; the moves
// tell whether the pointer is over the button.
void ImageButton::mouseMoveEvent(QMouseEvent* e) {
  const bool inside = rect().contains(e->position().toPoint());
  if (inside) MouseEnter();
  else MouseLeave();
  if (OnMouseMove) OnMouseMove(this, Qt::NoButton, e->position().toPoint());
}

void ImageButton::enterEvent(QEnterEvent* e) {
  QWidget::enterEvent(e);
  MouseEnter();
}

void ImageButton::leaveEvent(QEvent* e) {
  QWidget::leaveEvent(e);
  MouseLeave();
}

void ImageButton::MouseEnter() {
  // Moves call this again and again; only a real change of side may go on, or every move would
  // restart the timer and put off its next tick.
  if (mouseInControl_) return;
  // Dragging back onto a held button resumes the repeat at the interval it had reached.
  if (pressed_ && repeatTimer_) repeatTimer_->start();
  mouseInControl_ = true;
  update();
}

void ImageButton::MouseLeave() {
  if (!mouseInControl_) return;
  if (repeatTimer_) repeatTimer_->stop();
  mouseInControl_ = false;
  update();
}

void ImageButton::Click() {
  if (OnClick) OnClick(this);
  emit clicked();
}

// The accelerator works with Alt and, as a dialog character, as the plain letter: a control
// that takes typing (an edit field with the focus) keeps the plain letter for itself.
void ImageButton::UpdateShortcut() {
  // The old grabs go first, or the letter of a former caption would still press the button. An id
  // of 0 means no grab.
  if (shortcutId_ != 0) releaseShortcut(shortcutId_);
  if (plainShortcutId_ != 0) releaseShortcut(plainShortcutId_);
  shortcutId_ = plainShortcutId_ = 0;
  QKeySequence key = QKeySequence::mnemonic(caption_);
  if (key.isEmpty()) return;
  shortcutId_ = grabShortcut(key);
  // key() drops the modifier: "&Open" gives Alt+O above and plain O here.
  plainShortcutId_ = grabShortcut(QKeySequence(key[0].key()));
}

bool ImageButton::event(QEvent* e) {
  if (e->type() == QEvent::Shortcut) {
    auto* se = static_cast<QShortcutEvent*>(e);
    if ((se->shortcutId() == shortcutId_ || se->shortcutId() == plainShortcutId_) && isEnabled() && isVisible() &&
        (!parentWidget() || parentWidget()->isVisible())) {
      Click();
      return true;
    }
  }
  return QWidget::event(e);
}

void ImageButton::changeEvent(QEvent* e) {
  // The face depends on the enabled state and the caption's place on the font, so either change
  // needs a repaint.
  if (e->type() == QEvent::FontChange || e->type() == QEvent::EnabledChange) update();
  QWidget::changeEvent(e);
}

}  // namespace cv
