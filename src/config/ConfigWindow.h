// The configuration window: one class for every designed window of the configuration mode.
// It wires the controls the author placed (clickable controls run actions, thumbnail grids
// and previews show the pictures), keeps the selected picture and stores the selection and
// the user's ticks in the user settings file.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "config/FormBuilder.h"
#include "config/FormWindow.h"
#include "shell/UserSettings.h"

namespace cv {

class Bitmap32;
class FormDefinitionFile;
class ScreensaverProject;

// Services of other parts of the program that the actions use; the entry point sets them,
// tests put stand-ins in.
struct ConfigServices {
  // Runs one picture full-screen and returns when that show has ended.
  std::function<void(ScreensaverProject& project, const std::string& picturePath)> RunSinglePicture;
  // Writes the bitmap as a PNG file and makes it the desktop wallpaper; throws cv::Error with
  // the reason when either fails.
  std::function<void(const Bitmap32& bitmap, const std::string& fileName)> SetWallpaper;
  // Shows an error in the toolkit's standard error box.
  std::function<void(QWidget* parent, const std::string& message)> ShowError;
  // Opens an address or document with the desktop's default handler.
  std::function<void(const std::string& target)> OpenURL;
};
// The toolkit's error box, the desktop wallpaper service (the portal first) and xdg-open. RunSinglePicture stays
// empty: the show belongs to the saver, which the entry point plugs in.
ConfigServices StandardConfigServices();

// What the configuration windows of one run work with. The entry point builds it once; every
// window the run opens (and its settings dialog) shares it.
struct ConfigSession {
  FormDefinitionFile& Forms;
  ScreensaverProject& Project;
  // The program the run belongs to and the first argument of its command line: together they
  // decide whether the user settings file is used (in the user's configuration folder), and
  // name the wallpaper file.
  std::string ProgramPath;
  std::string FirstArgument;
  ConfigServices Services;

  // UserSettingsEnabled and UserSettingsLocationOf the program, found afresh at each call.
  bool UsesUserSettings() const;
  UserSettingsLocation UserSettingsFile() const;
};

class ConfigWindow : public FormWindow {
  Q_OBJECT

 public:
  // session: not owned; outlives the window.
  explicit ConfigWindow(ConfigSession& session, QWidget* parent = nullptr);

  int32_t SelectedIndex = 0;

  // Show handler: loads the selection and the ticks and wires every component.
  void FormShow();
  // Close handler: stores the selection and the ticks.
  void FormClose();
  // Makes picture index (clamped into the picture list) the selected one and shows it in
  // every preview.
  void SelectPicture(int index);
  void PictureSelected(QWidget* sender, int itemIndex);
  // Saves the selected picture as <folder>/NAME.png (WallpaperFolder; NAME the program's name
  // up to its first ".") and makes it the desktop wallpaper.
  void SetAsWallpaper();
  // Runs the action bound to the clicked control. Throws what the action throws.
  void ExecuteAction(QWidget* sender);

 protected:
  void showEvent(QShowEvent* e) override;
  void done(int result) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  // Shows the selected picture in every preview; soon: while the window appears.
  void ShowSelection(bool soon);
  void RunAction(QWidget* sender);
  // True when the form binds an action to the control.
  bool HasAction(QWidget* control) const;
  void ReportError(const std::string& message);
  int PictureCount() const;
  ConfigSession& session_;
  bool shown_ = false;
  bool closed_ = false;
  // The selection as the file held it when the window was shown: the close writes only
  // what changed since, so another window's changes meanwhile survive.
  UserSelection opened_;
  QWidget* pressed_ = nullptr;
};

// Shows a designed form of the session as a modal configuration window, after laying the user
// settings file over the session's project; returns when it has closed. Throws when the form
// is missing or its text cannot be built.
void ShowDesignedForm(ConfigSession& session, const std::string& formName);
// Builds the window a prepared form text describes. Throws FormTextError (lines of text).
std::unique_ptr<ConfigWindow> CreateFormFromText(const std::string& text, ConfigSession& session,
                                                 FormDiagnostics* diagnostics = nullptr);
// Find, prepare, replace placeholders, build and apply the form-level properties. Errors and
// warnings name lines of the form definition file (FormDefinition::FileLine). Without
// diagnostics, an error is thrown as FormTextError and warnings go to stderr; with them, they
// are collected there (a parse error too, when they keep going, which then gives nullptr).
std::unique_ptr<ConfigWindow> BuildDesignedWindow(ConfigSession& session, const std::string& formName,
                                                  FormDiagnostics* diagnostics = nullptr);
// The placeholders with the project's product name, publisher and web site.
void ReplacePlaceholders(std::string& text, const ScreensaverProject& project);

}  // namespace cv
