#include "controls/Accessibility.h"

#include <algorithm>
#include <vector>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>
#include <QWidget>
#include <QWindow>

#include "controls/ClickableShapes.h"
#include "controls/ControlSupport.h"
#include "controls/FormWidgets.h"
#include "controls/ImageButton.h"
#include "controls/JetButton.h"
#include "controls/PicturePreview.h"
#include "controls/ThumbnailGrid.h"

namespace cv::controls {

namespace {

// A click as the mouse makes it: press and release in the middle of the control, so that
// whatever listens to the control's mouse (its own handlers, the window's actions) acts.
void ClickInTheMiddle(QWidget* w) {
  const QPointF local = QRectF(w->rect()).center();
  const QPointF global = w->mapToGlobal(local);
  QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &release);
}

// A control that paints itself: a role, a name and a press action that does what a click does.
class ControlAccessible : public QAccessibleWidget {
 public:
  ControlAccessible(QWidget* w, QAccessible::Role role, QString (*name)(const QWidget*), void (*press)(QWidget*))
      : QAccessibleWidget(w, role), name_(name), press_(press) {}

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name) {
      if (!widget()->accessibleName().isEmpty()) return widget()->accessibleName();
      return name_(widget());
    }
    return QAccessibleWidget::text(t);
  }

  QStringList actionNames() const override {
    QStringList names = QAccessibleWidget::actionNames();
    if (Acts()) names.prepend(pressAction());
    return names;
  }

  void doAction(const QString& action) override {
    if (action == pressAction() && Acts()) {
      press_(widget());
      return;
    }
    QAccessibleWidget::doAction(action);
  }

 protected:
  virtual bool Acts() const { return press_ && widget()->isEnabled(); }

 private:
  QString (*name_)(const QWidget*);
  void (*press_)(QWidget*);
};

// A label is static text, unless it takes the keyboard focus: then it acts when clicked (the
// window gives the focus to labels with an action), and to a screen reader it is a link. The
// window decides after the label is made, so this is asked each time.
class LabelAccessible : public ControlAccessible {
 public:
  explicit LabelAccessible(QWidget* w)
      : ControlAccessible(
            w, QAccessible::StaticText, [](const QWidget* l) { return static_cast<const FormLabel*>(l)->text(); },
            ClickInTheMiddle) {}
  QAccessible::Role role() const override { return Focusable() ? QAccessible::Link : QAccessible::StaticText; }

 protected:
  bool Acts() const override { return Focusable() && ControlAccessible::Acts(); }

 private:
  bool Focusable() const { return widget()->focusPolicy() & Qt::TabFocus; }
};

QString CaptionOrHint(const QString& caption, const QWidget* w) {
  const QString name = WithoutAccelerator(caption);
  return name.isEmpty() ? HintOf(w) : name;
}

// One cell of the grid: a list item without an object of its own, told apart by its index.
class GridCellAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
 public:
  GridCellAccessible(ThumbnailGrid* grid, int index) : grid_(grid), index_(index) {}

  bool isValid() const override { return grid_ && index_ < grid_->ItemCount(); }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return grid_ ? grid_->window()->windowHandle() : nullptr; }
  QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(grid_.data()); }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessible::Role role() const override { return QAccessible::ListItem; }
  void setText(QAccessible::Text, const QString&) override {}

  QString text(QAccessible::Text t) const override {
    if (!isValid()) return {};
    if (t == QAccessible::Name) return grid_->AccessibleName(index_);
    // A picture that cannot be shown says why.
    if (t == QAccessible::Description) return QString::fromStdString(grid_->ThumbnailError(index_));
    return {};
  }

  QRect rect() const override {
    if (!isValid() || grid_->ColCount() <= 0) return {};
    QWidget* viewport = grid_->viewport();
    QRect r = grid_->CellRect(index_ % grid_->ColCount(), index_ / grid_->ColCount());
    return QRect(viewport->mapToGlobal(r.topLeft()), r.size());
  }

  QAccessible::State state() const override {
    QAccessible::State s;
    if (!isValid()) {
      s.invalid = true;
      return s;
    }
    s.selectable = true;
    s.focusable = true;
    const bool current = grid_->CurrentItem() == index_;
    s.selected = current;
    s.focused = current && grid_->hasFocus();
    s.checkable = grid_->ShowCheckBox();
    s.checked = grid_->ShowCheckBox() && grid_->GetCheckMark(index_);
    const int cols = std::max(grid_->ColCount(), 1);
    const QRect cell = grid_->CellRect(index_ % cols, index_ / cols);
    s.offscreen = !grid_->isVisible() || !grid_->viewport()->rect().intersects(cell);
    return s;
  }

  void* interface_cast(QAccessible::InterfaceType t) override {
    return t == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
  }

  // With check boxes, pressing an item ticks or unticks it as a click on its box does;
  // setting the focus makes it the current cell (the picture the window shows).
  QStringList actionNames() const override {
    if (!isValid()) return {};
    if (grid_->ShowCheckBox()) return {toggleAction(), pressAction(), setFocusAction()};
    return {pressAction(), setFocusAction()};
  }

  void doAction(const QString& action) override {
    if (!isValid()) return;
    if (grid_->ShowCheckBox() && (action == toggleAction() || action == pressAction())) {
      grid_->ToggleCheckMark(index_);
    } else if (action == pressAction() || action == setFocusAction()) {
      grid_->SelectItem(index_);
      if (action == setFocusAction()) grid_->setFocus(Qt::OtherFocusReason);
    }
  }

  QStringList keyBindingsForAction(const QString& action) const override {
    if (action == toggleAction() && isValid() && grid_->ShowCheckBox()) return {QStringLiteral("Space")};
    return {};
  }

 private:
  QPointer<ThumbnailGrid> grid_;
  const int index_;
};

// The grid as a list of its pictures. The cells are made when first asked for and live as
// long as the grid's own description.
class GridAccessible : public QAccessibleWidget {
 public:
  explicit GridAccessible(ThumbnailGrid* grid) : QAccessibleWidget(grid, QAccessible::List) {}
  ~GridAccessible() override {
    for (QAccessible::Id id : cells_) {
      if (id != 0) QAccessible::deleteAccessibleInterface(id);
    }
  }

  ThumbnailGrid* grid() const { return static_cast<ThumbnailGrid*>(widget()); }

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name && widget()->accessibleName().isEmpty()) return HintOf(widget());
    return QAccessibleWidget::text(t);
  }

  int childCount() const override { return grid()->ItemCount(); }

  QAccessibleInterface* child(int index) const override {
    if (index < 0 || index >= childCount()) return nullptr;
    if (static_cast<size_t>(index) >= cells_.size()) cells_.resize(static_cast<size_t>(index) + 1, 0);
    QAccessible::Id& id = cells_[static_cast<size_t>(index)];
    if (id == 0) id = QAccessible::registerAccessibleInterface(new GridCellAccessible(grid(), index));
    return QAccessible::accessibleInterface(id);
  }

  int indexOfChild(const QAccessibleInterface* child) const override {
    for (size_t i = 0; i < cells_.size(); ++i) {
      if (cells_[i] != 0 && QAccessible::accessibleInterface(cells_[i]) == child) {
        return static_cast<int>(i) < childCount() ? static_cast<int>(i) : -1;
      }
    }
    return -1;
  }

  QAccessibleInterface* childAt(int x, int y) const override {
    const QPoint pos = grid()->viewport()->mapFromGlobal(QPoint(x, y));
    int col = 0, row = 0;
    if (!grid()->viewport()->rect().contains(pos) || !grid()->MouseToCell(pos, col, row)) return nullptr;
    return child(row * grid()->ColCount() + col);
  }

  QAccessibleInterface* focusChild() const override {
    if (!grid()->hasFocus()) return nullptr;
    return child(grid()->CurrentItem());
  }

 private:
  mutable std::vector<QAccessible::Id> cells_;
};

QAccessibleInterface* Factory(const QString&, QObject* object) {
  auto* w = qobject_cast<QWidget*>(object);
  if (!w) return nullptr;
  if (auto* grid = qobject_cast<ThumbnailGrid*>(w)) return new GridAccessible(grid);
  if (qobject_cast<ImageButton*>(w)) {
    return new ControlAccessible(
        w, QAccessible::Button,
        [](const QWidget* b) { return CaptionOrHint(static_cast<const ImageButton*>(b)->Caption(), b); },
        [](QWidget* b) { static_cast<ImageButton*>(b)->Click(); });
  }
  if (qobject_cast<JetButton*>(w)) {
    return new ControlAccessible(
        w, QAccessible::Button,
        [](const QWidget* b) { return CaptionOrHint(static_cast<const JetButton*>(b)->Caption(), b); },
        [](QWidget* b) { static_cast<JetButton*>(b)->click(); });
  }
  // The preview is named by its hint, else by the picture it shows.
  if (qobject_cast<PicturePreview*>(w)) {
    return new ControlAccessible(
        w, QAccessible::Graphic,
        [](const QWidget* p) {
          QString name = HintOf(p);
          if (name.isEmpty()) {
            name = QString::fromStdString(static_cast<const PicturePreview*>(p)->FileName());
            name = name.mid(name.lastIndexOf('/') + 1);
          }
          return name;
        },
        ClickInTheMiddle);
  }
  if (qobject_cast<ClickableShape*>(w) || qobject_cast<ClickableBevel*>(w)) {
    return new ControlAccessible(w, QAccessible::Graphic, HintOf, ClickInTheMiddle);
  }
  if (qobject_cast<FormLabel*>(w)) return new LabelAccessible(w);
  return nullptr;
}

}  // namespace

void InstallAccessibility() {
  static const bool installed = [] {
    QAccessible::installFactory(Factory);
    return true;
  }();
  (void)installed;
}

QString HintOf(const QWidget* w) {
  if (!w->toolTip().isEmpty()) return w->toolTip();
  return w->property(kFormHintProperty).toString().section('|', 0, 0);
}

QString WithoutAccelerator(const QString& caption) {
  QString out;
  out.reserve(caption.size());
  for (qsizetype i = 0; i < caption.size(); ++i) {
    if (caption[i] == '&') {
      if (i + 1 == caption.size()) break;
      ++i;  // the character after a mark stands for itself, a second "&" included
    }
    out += caption[i];
  }
  return out;
}

}  // namespace cv::controls
