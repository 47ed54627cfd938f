/*
 * Builds a fixed-size settings dialog, fills it from a UserSettings and turns the controls back
 * into one on confirmation. OpenSettingsDialog runs the sequence: it picks the source of the
 * values, shows them with ShowValues, waits in exec and passes both the opened and the chosen
 * values on for writing. The combo box positions are themselves the stored numbers, except for
 * water, which is shifted by one. The interval goes through DurationEdit::Clamp both while it is
 * edited and when it is read back, so both give the same number.
 */
#include "config/SettingsDialog.h"

#include <QMouseEvent>

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QSpinBox>
#include <QRegularExpression>
#include <QValidator>

#include "config/ConfigWindow.h"
#include "config/FormBuilder.h"
#include "controls/FormWidgets.h"
#include "shell/ScreensaverProject.h"
#include "shell/UserSettings.h"

namespace cv {

DurationEdit::DurationEdit(QWidget* parent) : QSpinBox(parent) {
  setRange(kMinDuration, kMaxDuration);
  setValue(60);
}

// Parses as 64 bits so that a number too large for an int still clamps instead of failing:
// "99999999999" gives 9999, "-3" gives 5. Empty text, "12.5" or a number beyond 64 bits does not
// parse and gives 5.
int DurationEdit::Clamp(const QString& text) {
  bool ok = false;
  long long v = text.trimmed().toLongLong(&ok);
  if (!ok) return kMinDuration;
  return int(std::clamp<long long>(v, kMinDuration, kMaxDuration));
}

// Refuses only keystrokes that could not belong to a signed number of up to 12 digits. Numbers
// outside the range stay Intermediate, because "3" may be on its way to "30"; empty text and a
// lone sign are Intermediate too. What is still Intermediate when editing ends goes to fixup.
QValidator::State DurationEdit::validate(QString& text, int&) const {
  static const QRegularExpression re("^[+-]?[0-9]{0,12}$");
  if (!re.match(text).hasMatch()) return QValidator::Invalid;
  bool ok = false;
  long long v = text.toLongLong(&ok);
  return ok && v >= kMinDuration && v <= kMaxDuration ? QValidator::Acceptable : QValidator::Intermediate;
}

// The spin box calls this when editing ends on text that validate did not accept; the result is
// always within the range, so "20000" turns into "9999".
void DurationEdit::fixup(QString& text) const { text = QString::number(Clamp(text)); }

namespace {

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, int x, int y) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(QString::fromLatin1(name));
  l->move(x, y);
  // There is no layout to size the label, so it takes the size its text needs in the font
  // inherited from the parent.
  l->adjustSize();
  return l;
}

QCheckBox* MakeCheck(QWidget* parent, const char* name, const QString& text, int x, int y) {
  auto* c = new QCheckBox(text, parent);
  c->setObjectName(QString::fromLatin1(name));
  c->move(x, y);
  c->adjustSize();
  return c;
}

}  // namespace

SettingsDialog::SettingsDialog(QWidget* owner) : QDialog(owner) {
  InstallFormFontSubstitutes();  // the Linux faces for "MS Sans Serif"
  setObjectName("fmSettingWindow");
  setWindowTitle(tr("Settings"));
  // CustomizeWindowHint drops the default window decorations, so only the hints listed here are
  // requested.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  QFont f("MS Sans Serif");
  f.setStyleHint(QFont::SansSerif);
  f.setPointSize(8);
  // Set before any child exists, because MakeLabel and MakeCheck measure their text with the
  // inherited font.
  setFont(f);
  setFixedSize(375, 213);

  bvSettings = new FormBevel(this);
  bvSettings->setObjectName("Bevel1");
  bvSettings->setGeometry(8, 8, 361, 169);
  lblImageSize = MakeLabel(this, "Label5", tr("Image Size"), 32, 23);
  cbImageSize = new QComboBox(this);
  cbImageSize->setObjectName("cbImageSize");
  cbImageSize->setGeometry(144, 20, 153, 21);
  // The order is part of the stored format: ImageSize is the item's index, 0 to 2. Reordering the
  // items would change the meaning of saved settings.
  cbImageSize->addItems({tr("Original Size"), tr("Stretch-Full"), tr("Stretch-Proportional")});
  lblShowImage = MakeLabel(this, "Label6", tr("Show Image"), 32, 49);
  cbShowImageMode = new QComboBox(this);
  cbShowImageMode->setObjectName("cbShowImageMode");
  cbShowImageMode->setGeometry(144, 45, 153, 21);
  // ImageMode is likewise stored as the index, 0 to 3.
  cbShowImageMode->addItems({tr("All images - Random"), tr("All images - Sequential"),
                             tr("User's favorite (checked images) - Random"), tr("Single - Selected Image")});
  lblDuration = MakeLabel(this, "Label2", tr("Image Interval (sec)"), 32, 73);
  txtDuration = new DurationEdit(this);
  txtDuration->setObjectName("txtDuration");
  txtDuration->setGeometry(144, 70, 49, 22);
  lblSpeed = MakeLabel(this, "Label1", tr("Animation Speed"), 32, 98);
  tbSpeed = new QSlider(Qt::Horizontal, this);
  tbSpeed->setObjectName("tbSpeed");
  tbSpeed->setGeometry(138, 96, 161, 20);
  // ShowValues clamps the stored position to these same limits; change both together.
  tbSpeed->setRange(0, 20);
  tbSpeed->setSingleStep(1);
  tbSpeed->setPageStep(1);
  tbSpeed->setValue(kDefaultSpeedIndex);
  tbSpeed->setTickPosition(QSlider::NoTicks);
  lblResetSpeed = MakeLabel(this, "Label3", tr("Reset"), 301, 97);
  QFont link = lblResetSpeed->font();
  link.setUnderline(true);
  lblResetSpeed->setFont(link);
  ShowLinkColour();
  lblResetSpeed->setCursor(Qt::PointingHandCursor);
  lblResetSpeed->adjustSize();
  // A QLabel has no clicked signal, so eventFilter puts the click together from mouse events.
  lblResetSpeed->installEventFilter(this);
  lblWater = MakeLabel(this, "Label7", tr("Water"), 32, 124);
  cbWater = new QComboBox(this);
  cbWater->setObjectName("cbWater");
  cbWater->setGeometry(144, 120, 153, 21);
  // Item i stores WaterQuality i - 1: "As made" is -1.
  cbWater->addItems({tr("As made"), tr("Classic"), tr("Smooth")});
  cbMusic = MakeCheck(this, "cbMusic", tr("Enable Music"), 32, 149);
  cbSound = MakeCheck(this, "cbSound", tr("Enable Sound"), 144, 149);
  cbTransition = MakeCheck(this, "cbTransition", tr("Transition Effect"), 251, 149);
  cbTransition->setChecked(true);
  btnOK = new QPushButton(tr("OK"), this);
  btnOK->setObjectName("Button1");
  btnOK->setGeometry(216, 181, 75, 25);
  btnOK->setDefault(true);
  btnCancel = new QPushButton(tr("Cancel"), this);
  btnCancel->setObjectName("Button2");
  btnCancel->setGeometry(293, 181, 75, 25);
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

  for (QWidget* w : {static_cast<QWidget*>(lblImageSize), static_cast<QWidget*>(lblShowImage),
                     static_cast<QWidget*>(lblDuration), static_cast<QWidget*>(lblSpeed),
                     static_cast<QWidget*>(lblWater)}) {
    w->setFocusPolicy(Qt::NoFocus);
  }
  // Keyboard order, which differs from the order of creation: sound comes before music. Each
  // setTabOrder call links one pair, so the pairs must be chained from first to last.
  QWidget* order[] = {cbImageSize, cbShowImageMode, txtDuration, tbSpeed, cbWater, cbSound,
                      cbMusic, cbTransition, btnOK, btnCancel};
  for (size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);

  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    // Centres within the area left free by panels. With 1920x1080 available at the origin, the
    // centre (959, 539) minus (187, 106) puts the corner at (772, 433).
    move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
  }
}

void SettingsDialog::ResetSpeed() { tbSpeed->setValue(kDefaultSpeedIndex); }

// The desktop's link colour, which its theme keeps readable on its own window colour (a fixed
// blue all but disappears on a dark one).
void SettingsDialog::ShowLinkColour() {
  QPalette own = lblResetSpeed->palette();
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    // Reads from the dialog's palette, not the label's, since the label's own colour is fixed by
    // this override and would not follow a theme change.
    own.setColor(group, QPalette::WindowText, palette().color(group, QPalette::Link));
  }
  lblResetSpeed->setPalette(own);
}

void SettingsDialog::changeEvent(QEvent* e) {
  QDialog::changeEvent(e);
  // Recolouring sets the palette of the label only, so it does not bring this handler back for the
  // dialog.
  if (e->type() == QEvent::PaletteChange) ShowLinkColour();
}

void SettingsDialog::ShowValues(const UserSettings& v) {
  btnOK->setEnabled(v.Available);
  // A stored value outside a list leaves that list without a selection.
  cbImageSize->setCurrentIndex(v.ImageSize >= 0 && v.ImageSize < cbImageSize->count() ? v.ImageSize : -1);
  cbShowImageMode->setCurrentIndex(v.ImageMode >= 0 && v.ImageMode < cbShowImageMode->count() ? v.ImageMode : -1);
  tbSpeed->setValue(std::clamp(v.SpeedPosition, 0, 20));
  cbSound->setChecked(v.Sound);
  cbMusic->setChecked(v.Music);
  cbTransition->setChecked(v.Transition);
  // Any stored value but classic or smooth is taken as made.
  cbWater->setCurrentIndex(v.WaterQuality == 0 || v.WaterQuality == 1 ? v.WaterQuality + 1 : 0);
  txtDuration->setValue(std::clamp(v.Duration, DurationEdit::kMinDuration, DurationEdit::kMaxDuration));
}

// Reads the text rather than value(), which keeps the last acceptable number while the field holds
// something unfinished such as "3".
int SettingsDialog::DurationValue() const { return DurationEdit::Clamp(txtDuration->Editor()->text()); }

bool SettingsDialog::eventFilter(QObject* watched, QEvent* e) {
  // A click: the left button pressed on the label and released over it.
  if (watched == lblResetSpeed && e->type() == QEvent::MouseButtonPress) {
    // Pressing another button while the left one is held clears the flag, so that sequence does
    // not count as a click.
    resetPressed_ = static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton;
    return true;
  }
  if (watched == lblResetSpeed && e->type() == QEvent::MouseButtonRelease) {
    auto* me = static_cast<QMouseEvent*>(e);
    // The label holds the mouse grab from the press on, so a release outside it arrives here too
    // and must be ruled out by position.
    const bool click = resetPressed_ && me->button() == Qt::LeftButton &&
                       lblResetSpeed->rect().contains(me->position().toPoint());
    // Cleared on every release. The second press of a double-click arrives as a different event
    // type and leaves the flag clear, so a double-click resets once.
    resetPressed_ = false;
    if (click) ResetSpeed();
    return true;
  }
  return QDialog::eventFilter(watched, e);
}

void OpenSettingsDialog(QWidget* owner, const ConfigSession& session) {
  // Owned by the window: it is freed with the window's other components.
  auto* dialog = new SettingsDialog(owner);
  // What the dialog showed: the confirmation writes only what the user changed from it.
  const UserSettings opened = session.UsesUserSettings()
                                  ? ReadUserSettings(session.Project, session.UserSettingsFile())
                                  : ProjectUserSettings(session.Project);
  dialog->ShowValues(opened);
  // Cancelling or closing the window leaves the settings file untouched.
  if (dialog->exec() != QDialog::Accepted) return;
  const int duration = dialog->DurationValue();
  // Puts the number actually taken back into the field, in place of whatever text was left there.
  dialog->txtDuration->setValue(duration);
  if (!session.UsesUserSettings()) return;
  UserSettings chosen;
  chosen.ImageSize = dialog->cbImageSize->currentIndex();
  chosen.ImageMode = dialog->cbShowImageMode->currentIndex();
  chosen.SpeedPosition = dialog->tbSpeed->value();
  chosen.Sound = dialog->cbSound->isChecked();
  chosen.Music = dialog->cbMusic->isChecked();
  chosen.Transition = dialog->cbTransition->isChecked();
  chosen.Duration = duration;
  // Undoes the shift made in ShowValues: index 0 gives -1 (as made), index 2 gives 1 (smooth).
  chosen.WaterQuality = dialog->cbWater->currentIndex() - 1;
  UpdateUserSettings(session.UserSettingsFile(), opened, chosen);
}

}  // namespace cv
