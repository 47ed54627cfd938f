#include "config/ConfigWindow.h"

#include <QApplication>
#include <algorithm>
#include <cstdio>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QAbstractButton>
#include <QTabWidget>

#include "config/SettingsDialog.h"
#include "config/WallpaperPortal.h"
#include "config/FormBuilder.h"
#include "controls/FormWidgets.h"
#include "controls/PictureControls.h"
#include "forms/FormDefinitionFile.h"
#include "i18n/Translations.h"
#include "image/PictureFormats.h"
#include "picture/PictureProject.h"
#include "platform/Platform.h"
#include "platform/Text.h"
#include "shell/ScreensaverProject.h"
#include "shell/UserSettings.h"
#include "shell/WorkFolder.h"
#include "image/Wallpaper.h"
#include "shell/PackageFiles.h"

namespace cv {

namespace {

// Asks by inheritance, so classes derived from these bases are clickable too.
bool IsClickable(const std::string& cls) {
  for (const char* base : {"TLabel", "TMyShape", "TPanel", "TMyBevel", "TImage", "TBitBtn", "TJetButton"}) {
    if (FormClassInheritsFrom(cls, base)) return true;
  }
  return false;
}

}  // namespace

ConfigServices StandardConfigServices() {
  ConfigServices s;
  s.ShowError = [](QWidget* parent, const std::string& message) {
    QMessageBox::critical(parent, QCoreApplication::applicationName(), TranslatedMessage(message));
  };
  s.SetWallpaper = [](const Bitmap32& bitmap, const std::string& fileName) {
    cv::SetWallpaper(bitmap, fileName, SetWallpaperThroughSessionPortal);
  };
  s.OpenURL = [](const std::string& target) {
    // The outcome is not checked: an address nobody can open fails silently.
    StartProgram({"xdg-open", target});
  };
  return s;
}

bool ConfigSession::UsesUserSettings() const { return UserSettingsEnabled(ProgramPath, FirstArgument); }

UserSettingsLocation ConfigSession::UserSettingsFile() const { return UserSettingsLocationOf(ProgramPath); }

ConfigWindow::ConfigWindow(ConfigSession& session, QWidget* parent) : FormWindow(parent), session_(session) {}

int ConfigWindow::PictureCount() const { return session_.Project.FileList.Count(); }

void ConfigWindow::ReportError(const std::string& message) {
  // Without a ShowError service the message is dropped.
  if (session_.Services.ShowError) session_.Services.ShowError(this, message);
}

void ConfigWindow::showEvent(QShowEvent* e) {
  // Qt sends a show event each time the window reappears. A second FormShow would connect the
  // buttons again, and one click would then run its action twice.
  if (!shown_) {
    shown_ = true;
    try {
      FormShow();
    } catch (const std::exception& ex) {
      // Caught here because an exception must not pass through Qt's event delivery. The window
      // still appears, with whatever was wired before the failure.
      ReportError(ex.what());
    }
  }
  FormWindow::showEvent(e);
}

void ConfigWindow::done(int result) {
  // The flag is set before FormClose, so a further call, even one made while the error box is
  // open, does not store the settings again.
  if (!closed_) {
    closed_ = true;
    try {
      FormClose();
    } catch (const std::exception& ex) {
      ReportError(ex.what());
    }
  }
  FormWindow::done(result);
}

void ConfigWindow::FormShow() {
  const int count = PictureCount();
  SelectedIndex = 0;
  opened_ = UserSelection();
  if (session_.UsesUserSettings()) {
    opened_ = ReadUserSelection(session_.UserSettingsFile());
    SelectedIndex = opened_.Index;
  }
  // A stored index outside the list (negative ones included) selects the first picture.
  if (SelectedIndex >= count || SelectedIndex < 0) SelectedIndex = 0;

  for (QWidget* w : Components) {
    const std::string cls = FormClassOf(w);
    if (FormClassInheritsFrom(cls, "TEdit")) {
      if (auto* edit = qobject_cast<QLineEdit*>(w)) edit->setReadOnly(false);
    }
    if (IsClickable(cls)) {
      if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        connect(button, &QAbstractButton::clicked, this, [this, button] { RunAction(button); });
      } else {
        w->installEventFilter(this);
        // A label that acts (the web site's, say) is reached with Tab as a button is, and
        // Enter or Space act as a click does.
        if (qobject_cast<FormLabel*>(w) && HasAction(w)) w->setFocusPolicy(Qt::StrongFocus);
      }
    }
    if (auto* pages = qobject_cast<QTabWidget*>(w)) {
      if (pages->currentWidget()) pages->currentWidget()->update();
    }
    if (auto* grid = ThumbnailGridOf(w)) {
      grid->SetPictures(&session_.Project.FileList.Names);
      if (session_.UsesUserSettings()) {
        for (int i = 0; i < count; ++i) grid->SetCheckMark(i, true);
        for (int32_t excluded : opened_.Excluded) {
          if (excluded >= 0 && excluded < count) grid->SetCheckMark(excluded, false);
        }
      }
      grid->OnSelectItem = [this](QWidget* sender, int item) { PictureSelected(sender, item); };
      // A picture whose thumbnail cannot be made is reported once; its cell stays empty.
      grid->OnThumbnailError = [this](const std::string& message) { ReportError(message); };
      w->update();
      grid->SelectItem(SelectedIndex);
    }
    if (!FormClassInheritsFrom(cls, "TTabSheet")) w->setVisible((FormTagOf(w) & 1) != 0);
  }
  // Every preview shows the selected picture, wherever it lies in the form: the actions act
  // on the selection, so the user must see it. The grids' highlight is left as it is. The
  // window is not on screen yet: the previews decode while it appears.
  if (count > 0) ShowSelection(true);
}

void ConfigWindow::FormClose() {
  if (!session_.UsesUserSettings()) return;
  UserSelection selection;
  selection.Index = SelectedIndex;
  // Without a grid the window has no ticks: [Files] stays as another window left it. With
  // several, a picture unticked in any of them stays excluded.
  selection.WithExcluded = false;
  const int count = PictureCount();
  for (QWidget* w : Components) {
    auto* grid = ThumbnailGridOf(w);
    if (!grid) continue;
    selection.WithExcluded = true;
    for (int i = 0; i < count; ++i) {
      if (!grid->GetCheckMark(i)) selection.Excluded.push_back(i);
    }
  }
  UpdateUserSelection(session_.UserSettingsFile(), opened_, selection);
}

void ConfigWindow::SelectPicture(int index) {
  const int count = PictureCount();
  // The lower bound is applied last so that an empty list ends at 0 and not at -1. With 5
  // pictures, a step forward from 4 asks for 5 and stays at 4.
  if (index >= count) index = count - 1;
  if (index < 0) index = 0;
  SelectedIndex = index;
  if (count == 0) return;
  ShowSelection(false);
}

namespace {
// A picture's load error as the window reports it: naming the file.
std::string PictureError(const std::string& path, const std::string& error) {
  return error.find(path) != std::string::npos ? error : path + ": " + error;
}
}  // namespace

void ConfigWindow::ShowSelection(bool soon) {
  const std::string path = session_.Project.FileList.Names[SelectedIndex];
  std::string error;
  for (QWidget* w : Components) {
    if (auto* preview = PicturePreviewOf(w)) {
      if (!soon) {
        // A picture that does not decode is reported once, whatever the number of previews;
        // the selection stays on it and the window goes on.
        try {
          preview->LoadPicture(path);
        } catch (const std::exception& e) {
          error = e.what();
        }
        continue;
      }
      preview->OnLoadError = [this, path](const std::string& message) { ReportError(PictureError(path, message)); };
      preview->LoadPictureSoon(path);
    }
  }
  if (!error.empty()) ReportError(PictureError(path, error));
}

void ConfigWindow::PictureSelected(QWidget*, int itemIndex) { SelectPicture(itemIndex); }

void ConfigWindow::SetAsWallpaper() {
  // With no pictures there is nothing to put on the desktop.
  if (PictureCount() == 0) return;
  const std::string path = MaterializeContentFile(session_.Project.FileList.Names[SelectedIndex]);
  Bitmap32 bitmap;
  if (!IsPictureProjectPath(path)) {
    bitmap = DecodePicture(path);
  } else {
    PictureProject project;
    project.Load(path);
    bitmap = project.Picture;
  }
  // Where the desktop keeps backgrounds, not beside the program: an installed screensaver's
  // folder is not the user's to write.
  std::string name = WorkFolderName(session_.ProgramPath);
  if (name.empty()) name = "cvsaver";
  const std::string target = WallpaperFolder() + name + ".png";
  if (session_.Services.SetWallpaper) session_.Services.SetWallpaper(bitmap, target);
}

void ConfigWindow::ExecuteAction(QWidget* sender) {
  // The window's object name has to be the form's name, and a control's object name is the key of
  // its action. A control with no action ignores the click.
  const FormDefinition& form = session_.Forms.FindForm(objectName().toStdString());
  const Action* action = form.Actions.FindAction(sender->objectName().toStdString());
  if (!action) return;
  // A copy, so the definition keeps its placeholders and each click fills them in from the
  // project's current values.
  std::string p1 = action->Param1;
  ReplacePlaceholders(p1, session_.Project);
  switch (action->ActionType) {
    case atOpenURL:
      if (session_.Services.OpenURL) session_.Services.OpenURL(p1);
      break;
    case atShowWindow:
      ShowDesignedForm(session_, p1);
      break;
    case atNextPicture:
      SelectPicture(SelectedIndex + 1);
      break;
    case atPreviousPicture:
      SelectPicture(SelectedIndex - 1);
      break;
    case atPreviewSelectedFile:
      if (PictureCount() == 0) break;
      if (session_.Services.RunSinglePicture) {
        session_.Services.RunSinglePicture(session_.Project, session_.Project.FileList.Names[SelectedIndex]);
      }
      break;
    case atOpenSetting:
      OpenSettingsDialog(this, session_);
      break;
    case atCloseWindow:
      close();
      break;
    case atSetAsWallpaper:
      SetAsWallpaper();
      break;
    default:
      break;
  }
}

bool ConfigWindow::HasAction(QWidget* control) const {
  try {
    const FormDefinition& form = session_.Forms.FindForm(objectName().toStdString());
    return form.Actions.FindAction(control->objectName().toStdString()) != nullptr;
  } catch (const std::exception&) {
    return false;
  }
}

// Entry point for clicks from both the button signal and the event filter. It turns exceptions
// into a message, since they must not travel through Qt.
void ConfigWindow::RunAction(QWidget* sender) {
  try {
    ExecuteAction(sender);
  } catch (const std::exception& e) {
    ReportError(e.what());
  }
}

bool ConfigWindow::eventFilter(QObject* watched, QEvent* e) {
  auto* w = qobject_cast<QWidget*>(watched);
  if (!w) return false;
  if (e->type() == QEvent::MouseButtonPress) {
    auto* me = static_cast<QMouseEvent*>(e);
    if (me->button() == Qt::LeftButton) pressed_ = w;
    return true;  // the click belongs to this control, not to the one beneath it
  }
  if (e->type() == QEvent::MouseButtonRelease) {
    auto* me = static_cast<QMouseEvent*>(e);
    bool click = me->button() == Qt::LeftButton && pressed_ == w && w->rect().contains(me->position().toPoint());
    pressed_ = nullptr;
    if (click) RunAction(w);
    return true;
  }
  // Only a control that takes the focus sees keys: an acting label.
  if (e->type() == QEvent::KeyPress) {
    auto* ke = static_cast<QKeyEvent*>(e);
    const int key = ke->key();
    const bool plain = ke->modifiers() == Qt::NoModifier || ke->modifiers() == Qt::KeypadModifier;
    if (plain && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)) {
      if (!ke->isAutoRepeat()) RunAction(w);
      return true;
    }
  }
  return false;
}

void ReplacePlaceholders(std::string& text, const ScreensaverProject& project) {
  ReplacePlaceholders(text, project.Setting.ProductName, project.Setting.Publisher, project.Setting.Website,
                      project.UISetting.UIFile);
}

std::unique_ptr<ConfigWindow> CreateFormFromText(const std::string& text, ConfigSession& session,
                                                 FormDiagnostics* diagnostics) {
  std::unique_ptr<FormObject> tree = ParseFormText(text);
  std::unique_ptr<FormWindow> window =
      BuildFormFromTree(*tree, [&session] { return new ConfigWindow(session); }, diagnostics);
  // The cast holds because the factory passed to the builder creates a ConfigWindow. Ownership
  // moves from one pointer to the other.
  return std::unique_ptr<ConfigWindow>(static_cast<ConfigWindow*>(window.release()));
}

std::unique_ptr<ConfigWindow> BuildDesignedWindow(ConfigSession& session, const std::string& formName,
                                                  FormDiagnostics* diagnostics) {
  const FormDefinition& form = session.Forms.FindForm(Trim(formName));
  std::vector<int> sourceLines;
  std::string text = PrepareFormText(form, &sourceLines);
  // Replaced before parsing, so the inserted names are read as part of the form text.
  ReplacePlaceholders(text, session.Project);
  // The author wrote the form definition file: a line of the prepared text is named by the
  // line of that file it came from.
  auto fileLine = [&](int preparedLine) {
    if (preparedLine >= 1 && preparedLine <= int(sourceLines.size())) {
      return form.FileLine(sourceLines[size_t(preparedLine - 1)]);
    }
    return form.FileLine(std::max(preparedLine - 1, 0));
  };
  FormDiagnostics own;
  FormDiagnostics& found = diagnostics ? *diagnostics : own;
  // The caller's list may already hold entries from earlier forms. Only those added from here on
  // are mapped, as mapping a line twice would give a wrong number.
  const size_t before = found.items.size();
  auto mapFound = [&] {
    for (size_t i = before; i < found.items.size(); ++i) found.items[i].line = fileLine(found.items[i].line);
  };
  std::unique_ptr<ConfigWindow> window;
  try {
    window = CreateFormFromText(text, session, &found);
  } catch (const FormTextError& e) {
    mapFound();
    if (!found.keepGoing) {
      // The exception carries only the error, so the warnings found before it are printed here
      // when the caller gave no list to collect them.
      for (size_t i = before; i < found.items.size() && !diagnostics; ++i) {
        std::fprintf(stderr, "Warning: line %d: %s\n", found.items[i].line, found.items[i].message.c_str());
      }
      throw FormTextError(fileLine(e.Line()), e.Message());
    }
    found.items.push_back({fileLine(e.Line()), true, e.Message()});
    return nullptr;
  }
  mapFound();
  if (!diagnostics) {
    for (const FormDiagnostic& d : own.items) {
      std::fprintf(stderr, "Warning: line %d: %s\n", d.line, d.message.c_str());
    }
  }
  window->ApplyFormProperties();
  return window;
}

void ShowDesignedForm(ConfigSession& session, const std::string& formName) {
  // The application's title is the product's name. It is not the display name, which the
  // toolkit would append to every window's caption: captions stay exactly as designed.
  if (UpperExtension(session.ProgramPath) == ".SCR" || session.FirstArgument == "/C") {
    QCoreApplication::setApplicationName(QString::fromStdString(session.Project.Setting.ProductName));
  }
  std::unique_ptr<ConfigWindow> window = BuildDesignedWindow(session, formName);
  if (session.UsesUserSettings()) {
    UserSettings user = ReadUserSettings(session.Project, session.UserSettingsFile());
    // Here a stored -1 is a negative size like any other, fitting off; only the saver reads
    // it as "keep the author's fitting".
    user.ImageSize = std::max(user.ImageSize, 0);
    ApplyUserSettings(session.Project.Setting, user);
  }
  window->exec();
}

}  // namespace cv
