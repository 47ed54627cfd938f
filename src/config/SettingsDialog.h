// The fixed settings dialog: picture size and choice, interval, animation speed, water
// quality, music, sound and fades, read from and written to the user settings file.
#pragma once

#include <QDialog>
#include <QSpinBox>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSlider;
class QLineEdit;

namespace cv {

class FormBevel;
struct ConfigSession;
struct UserSettings;

// The interval field: takes digits and a sign; when it loses the focus a value below 5
// becomes 5, one above 9999 becomes 9999, and text that is not a whole number reads as 5.
class DurationEdit : public QSpinBox {
  Q_OBJECT
 public:
  static constexpr int kMinDuration = 5;
  static constexpr int kMaxDuration = 9999;
  explicit DurationEdit(QWidget* parent);
  static int Clamp(const QString& text);
  QLineEdit* Editor() const { return lineEdit(); }

 protected:
  QValidator::State validate(QString& text, int& pos) const override;
  void fixup(QString& text) const override;
};

class SettingsDialog : public QDialog {
  Q_OBJECT

 public:
  explicit SettingsDialog(QWidget* owner);

  // The value controls, read and written by the "Open setting" action.
  QComboBox* cbImageSize;
  QComboBox* cbShowImageMode;
  DurationEdit* txtDuration;
  QSlider* tbSpeed;
  QComboBox* cbWater;  // the water quality: as made, classic, smooth
  QCheckBox* cbMusic;
  QCheckBox* cbSound;
  QCheckBox* cbTransition;

  QPushButton* OkButton() const { return btnOK; }
  QPushButton* CancelButton() const { return btnCancel; }
  // The link-style "Reset" label beside the speed, in the palette's link colour.
  QLabel* ResetLink() const { return lblResetSpeed; }

  // "Reset": the speed goes back to the middle position.
  void ResetSpeed();
  // Puts values into the controls; OK is enabled only when they are available.
  void ShowValues(const UserSettings& values);
  // The interval as the field reads when it loses the focus: brought into 5..9999, and 5
  // for text that is not a whole number.
  int DurationValue() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;
  // A new palette (the desktop's theme changed) recolours the link.
  void changeEvent(QEvent* e) override;

 private:
  void ShowLinkColour();
  FormBevel* bvSettings;
  QLabel* lblImageSize;
  QLabel* lblShowImage;
  QLabel* lblDuration;
  QLabel* lblSpeed;
  QLabel* lblWater;
  QLabel* lblResetSpeed;
  QPushButton* btnOK;
  QPushButton* btnCancel;
  bool resetPressed_ = false;  // the left button went down on "Reset"
};

// The "Open setting" action: shows the dialog modally over owner with the session's user
// settings (the project's values when the run uses no user settings file) and writes the
// values to the user settings file when it is confirmed. Throws "Unable to write to <path>".
void OpenSettingsDialog(QWidget* owner, const ConfigSession& session);

}  // namespace cv
