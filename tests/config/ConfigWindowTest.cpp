// The configuration window under the offscreen platform: clicks run the actions, the Tag
// rule hides controls, the selection and the ticks go to the user settings file, and the
// settings dialog reads and writes its keys.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <filesystem>
#include <thread>

#include "common/ScopedEnv.h"
#include "common/TestUtil.h"
#include "config/ConfigWindow.h"
#include "config/SettingsDialog.h"
#include "config/FormBuilder.h"
#include "controls/PictureControls.h"
#include "controls/FormWidgets.h"
#include "forms/FormDefinitionFile.h"
#include "image/BmpCodec.h"
#include "image/PictureFormats.h"
#include "platform/Platform.h"
#include "platform/Wallpaper.h"
#include "shell/ScreensaverProject.h"
#include "shell/IniFile.h"
#include "shell/WorkFolder.h"

namespace {

// A grid that keeps what the window gives it.
class FakeGrid : public QWidget, public cv::IThumbnailGrid {
 public:
  using QWidget::QWidget;
  // Clears every mark, so ticks have to be set after the list is given. A null list leaves no
  // marks at all.
  void SetPictures(const std::vector<std::string>* p) override {
    pictures = p;
    marks.assign(p ? p->size() : 0, false);
  }
  // at() throws for an index outside the list, and a negative one becomes a huge size_t and throws
  // too, so a wrong index from the window cannot pass unnoticed.
  bool GetCheckMark(int i) const override { return marks.at(size_t(i)); }
  void SetCheckMark(int i, bool v) override { marks.at(size_t(i)) = v; }
  // Records the call before passing it on through OnSelectItem, as a real grid reports a
  // selection. Tests that call OnSelectItem directly therefore leave this list unchanged.
  void SelectItem(int i) override {
    selected.push_back(i);
    if (OnSelectItem) OnSelectItem(this, i);
  }
  const std::vector<std::string>* pictures = nullptr;
  std::vector<bool> marks;
  std::vector<int> selected;
};

// Keeps the paths instead of decoding the pictures, because SetUp writes just one of the ten
// listed files to disk.
class FakePreview : public cv::FormImage, public cv::IPicturePreview {
 public:
  using cv::FormImage::FormImage;
  void LoadPicture(const std::string& path) override { shown.push_back(path); }
  std::vector<std::string> shown;
};

const cv::FormClassInfo kFakeClasses[] = {
    {"TFakeGrid", "", [](QWidget* p) -> QWidget* { return new FakeGrid(p); }, nullptr},
    {"TFakePreview", "TImage", [](QWidget* p) -> QWidget* { return new FakePreview(p); }, nullptr},
};

// One record of a form definition file: the counts are taken from the texts.
std::string Record(const std::string& formText, const std::vector<std::string>& actions) {
  // Counts line feeds, so every text passed in must end with one; an unfinished last line would
  // make the count too small.
  auto lines = [](const std::string& t) { return std::count(t.begin(), t.end(), '\n'); };
  std::string table;
  if (!actions.empty()) {
    // The table is one line with the number of actions, then five lines for each. The three
    // actions of the second form give 1 + 3 * 5 = 16 lines. Without actions the table is empty and
    // its line count is 0.
    table = std::to_string(actions.size()) + "\r\n";
    for (const auto& a : actions) table += a;
  }
  return std::to_string(lines(formText)) + "\r\n" + formText + std::to_string(lines(table)) + "\r\n" +
         table + "1\r\nDummy\r\n";
}

// An action takes five lines: control, number, parameter and two more that hold a single space.
std::string Action(const std::string& control, int number, const std::string& param = " ") {
  return control + "\r\n" + std::to_string(number) + "\r\n" + param + "\r\n \r\n \r\n";
}

const std::string kFormFile =
    "2\r\n" +
    Record("object MainWindow: TfmForm\r\n"
           "  ClientWidth = 300\r\n"
           "  ClientHeight = 200\r\n"
           "  Caption = '<ScreensaverName>'\r\n"
           "  Visible = True\r\n"
           "  OnShow = FormShow\r\n"
           "  object Link: TLabel\r\n    Left = 0\r\n    Top = 0\r\n    Caption = '<Website>'\r\n    Tag = 3\r\n  end\r\n"
           "  object More: TBitBtn\r\n    Top = 30\r\n    Tag = 3\r\n  end\r\n"
           "  object Next: TBitBtn\r\n    Top = 60\r\n    Tag = 3\r\n  end\r\n"
           "  object Prev: TPanel\r\n    Top = 90\r\n    Tag = 1\r\n  end\r\n"
           "  object Settings: TBitBtn\r\n    Top = 120\r\n    Tag = 3\r\n  end\r\n"
           "  object Plain: TButton\r\n    Top = 150\r\n    Tag = 2\r\n  end\r\n"
           "  object Note: TLabel\r\n    Top = 180\r\n    Caption = 'Made by the sea'\r\n    Tag = 3\r\n  end\r\n"
           "end\r\n",
           {Action("link", 0, "<Website>"), Action("More", 1, "Second "), Action("Next", 2),
            Action("Prev", 3), Action("Settings", 5), Action("Plain", 6), Action("Grid", 4)}) +
    Record("object Second: TfmForm\r\n"
           "  Visible = True\r\n"
           "  object Grid: TFakeGrid\r\n    Tag = 3\r\n  end\r\n"
           "  object Preview: TFakePreview\r\n    Tag = 3\r\n  end\r\n"
           "  object Shot: TBitBtn\r\n    Tag = 3\r\n  end\r\n"
           "  object Paper: TBitBtn\r\n    Tag = 3\r\n  end\r\n"
           "end\r\n",
           {Action("Shot", 4), Action("Paper", 9), Action("Preview", 6)});

// What the replaced services were asked to do, in call order. The size belongs to the latest
// wallpaper alone.
struct Recorded {
  std::vector<std::string> urls, errors, runs, wallpapers;
  QSize wallpaperSize;
};

class ConfigWindow : public testing::Test {
 protected:
  void SetUp() override {
    forms.LoadFromText(kFormFile);
    project.Setting.ProductName = "Ocean";
    project.Setting.Website = "https://ocean.example/";
    for (int i = 0; i < 10; ++i) project.FileList.Add(dir.file("pic" + std::to_string(i) + ".bmp"));
    cv::Bitmap32 bmp(7, 5, cv::Rgb(1, 2, 3));
    cv::SaveBmpFile(project.FileList.Names[3], bmp);
    auto& s = session.Services;
    s.OpenURL = [this](const std::string& u) { rec.urls.push_back(u); };
    s.ShowError = [this](QWidget*, const std::string& m) { rec.errors.push_back(m); };
    s.RunSinglePicture = [this](cv::ScreensaverProject&, const std::string& p) { rec.runs.push_back(p); };
    s.SetWallpaper = [this](const cv::Bitmap32& b, const std::string& f) {
      rec.wallpapers.push_back(f);
      rec.wallpaperSize = QSize(b.Width(), b.Height());
    };
    EnableUserSettings(true);
  }
  // The settings file is "Ocean.ini" in the configuration folder, used when the program is
  // named "Ocean.scr"; a program with another extension and no "/C" disables it.
  void EnableUserSettings(bool on) {
    session.ProgramPath = dir.file(on ? "Ocean.scr" : "Ocean.bin");
    cvtest::WriteFile(session.ProgramPath, "x");
    session.FirstArgument.clear();
  }
  std::string IniPath() { return dir.file("cvsaver/Ocean.ini"); }

  // The stored selection and ticks are already applied when this returns, so a test must write its
  // settings file first. The caller owns the window.
  std::unique_ptr<cv::ConfigWindow> Show(const char* name) {
    auto w = cv::BuildDesignedWindow(session, name);
    w->show();
    return w;
  }

  // Runs fn as soon as the next modal loop is running.
  static void WhenModal(std::function<void(QWidget*)> fn) {
    // The timer fires once an event loop runs, and the click that opens a modal window blocks
    // until that window closes. So this must be called before the click, and fn must close the
    // window or the click never returns. The lambda copies fn because this function has returned
    // by then.
    QTimer::singleShot(0, [fn] {
      QWidget* modal = QApplication::activeModalWidget();
      ASSERT_NE(modal, nullptr);
      fn(modal);
    });
  }

  cv::ScopedFormClasses fakes{kFakeClasses};
  cvtest::TempDir dir;
  // The user settings go to the configuration folder, here inside dir.
  cvtest::ScopedEnv configHome{"XDG_CONFIG_HOME", dir.path().string()};
  bool configFolderMade = std::filesystem::create_directory(dir.path() / "cvsaver");
  cv::FormDefinitionFile forms;
  cv::ScreensaverProject project;
  cv::ConfigSession session{forms, project, {}, {}, {}};
  Recorded rec;
};

TEST_F(ConfigWindow, ClicksRunTheirActions) {
  cvtest::WriteFile(IniPath(), "[Setting]\r\nIndex=8\r\n");
  auto w = Show("  mainwindow ");
  EXPECT_EQ(w->windowTitle(), "Ocean");
  EXPECT_EQ(w->SelectedIndex, 8);
  auto* link = w->FindComponent("Link");
  QTest::mouseClick(link, Qt::LeftButton);
  EXPECT_EQ(rec.urls, std::vector<std::string>{"https://ocean.example/"});
  // Next stops at the last picture; previous (a panel) moves back.
  QTest::mouseClick(static_cast<QPushButton*>(w->FindComponent("Next")), Qt::LeftButton);
  QTest::mouseClick(static_cast<QPushButton*>(w->FindComponent("Next")), Qt::LeftButton);
  EXPECT_EQ(w->SelectedIndex, 9);
  QTest::mouseClick(w->FindComponent("Prev"), Qt::LeftButton);
  EXPECT_EQ(w->SelectedIndex, 8);
  // A push button never runs actions, and Tag 2 hides it; Tag 1 shows.
  EXPECT_FALSE(w->FindComponent("Plain")->isVisible());
  EXPECT_TRUE(w->FindComponent("Prev")->isVisible());
  w->FindComponent("Plain")->show();
  QTest::mouseClick(static_cast<QPushButton*>(w->FindComponent("Plain")), Qt::LeftButton);
  EXPECT_TRUE(w->isVisible());

  // "Show window" opens the second form modally; its grid drives the preview, its buttons
  // run the selected picture and set it as wallpaper, and a click on the preview closes it.
  WhenModal([&](QWidget* modal) {
    auto* second = static_cast<cv::ConfigWindow*>(modal);
    EXPECT_EQ(second->objectName(), "Second");
    auto* grid = dynamic_cast<FakeGrid*>(second->FindComponent("Grid"));
    auto* preview = dynamic_cast<FakePreview*>(second->FindComponent("Preview"));
    ASSERT_TRUE(grid && preview);
    EXPECT_EQ(grid->pictures, &project.FileList.Names);
    EXPECT_EQ(grid->selected, std::vector<int>{8});
    // The preview comes after the grid in the form: the grid's selection reaches it first,
    // and once the window is wired every preview shows the selected picture.
    ASSERT_FALSE(preview->shown.empty());
    EXPECT_EQ(preview->shown.front(), project.FileList.Names[8]);
    EXPECT_EQ(preview->shown.back(), project.FileList.Names[8]);
    EXPECT_EQ(std::count(preview->shown.begin(), preview->shown.end(), project.FileList.Names[0]), 0);
    grid->OnSelectItem(grid, 3);
    QTest::mouseClick(static_cast<QPushButton*>(second->FindComponent("Shot")), Qt::LeftButton);
    QTest::mouseClick(static_cast<QPushButton*>(second->FindComponent("Paper")), Qt::LeftButton);
    QTest::mouseClick(preview, Qt::LeftButton);
  });
  QTest::mouseClick(static_cast<QPushButton*>(w->FindComponent("More")), Qt::LeftButton);
  EXPECT_EQ(rec.runs, std::vector<std::string>{project.FileList.Names[3]});
  EXPECT_EQ(rec.wallpapers, std::vector<std::string>{cv::WallpaperFolder() + "Ocean.png"});
  EXPECT_EQ(rec.wallpaperSize, QSize(7, 5));
  EXPECT_TRUE(rec.errors.empty());
  // The second window wrote its own selection when it closed.
  EXPECT_EQ(cv::IniFile(IniPath()).ReadInteger("Setting", "Index", -1), 3);
  // The main window's selection ends where it started (8, 9, back to 8): its close keeps the
  // second window's choice.
  w->close();
  EXPECT_EQ(cv::IniFile(IniPath()).ReadInteger("Setting", "Index", -1), 3);
}

// A label with an action is a link for the keyboard: Tab reaches it, Enter or Space follow it.
TEST_F(ConfigWindow, ActingLabelIsReachedByTabAndRunsOnEnterOrSpace) {
  auto w = Show("MainWindow");
  QWidget* link = w->FindComponent("Link");
  EXPECT_TRUE(link->focusPolicy() & Qt::TabFocus);
  // A label without an action stays out of the way.
  EXPECT_FALSE(w->FindComponent("Note")->focusPolicy() & Qt::TabFocus);
  w->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
  w->FindComponent("More")->setFocus();
  for (int i = 0; i < 10 && QApplication::focusWidget() != link; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  }
  ASSERT_EQ(QApplication::focusWidget(), link);

  struct {
    const char* what;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    bool follows;
  } keys[] = {
      {"Return", Qt::Key_Return, Qt::NoModifier, true},  {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, true},
      {"Space", Qt::Key_Space, Qt::NoModifier, true},    {"a letter", Qt::Key_A, Qt::NoModifier, false},
      {"Ctrl+Return", Qt::Key_Return, Qt::ControlModifier, false},
  };
  for (const auto& k : keys) {
    rec.urls.clear();
    QTest::keyClick(link, k.key, k.modifiers);
    EXPECT_EQ(rec.urls, k.follows ? std::vector<std::string>{"https://ocean.example/"} : std::vector<std::string>{})
        << k.what;
  }
  // To a screen reader it is a link named by its text, which its press action follows.
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(link);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->role(), QAccessible::Link);
  EXPECT_EQ(a->text(QAccessible::Name), "https://ocean.example/");
  rec.urls.clear();
  a->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(rec.urls, std::vector<std::string>{"https://ocean.example/"});
  EXPECT_TRUE(w->isVisible());
}

TEST_F(ConfigWindow, ErrorsOfAnActionAreReportedAndTheWindowStays) {
  auto w = Show("MainWindow");
  // "Show window" naming a missing form.
  forms.FindForm("MainWindow").Actions.Items[1].second->Param1 = "Nowhere";
  // Items[1] is the action of More. It was changed after the window was built, so the target form
  // is looked up at the click, and the failure reaches ShowError instead of leaving the click as
  // an exception.
  QTest::mouseClick(static_cast<QPushButton*>(w->FindComponent("More")), Qt::LeftButton);
  ASSERT_EQ(rec.errors.size(), 1u);
  EXPECT_TRUE(w->isVisible());
  w->close();
}

TEST_F(ConfigWindow, ChecksGoToTheFilesSection) {
  // The keys under Files are zero-based indexes of the pictures without a tick. "x" is no number
  // and 99 is past the ten pictures, so both must be ignored.
  cvtest::WriteFile(IniPath(), "[Setting]\r\nIndex=10\r\n[Files]\r\n1=\r\n4=\r\nx=\r\n99=\r\n");
  auto w = Show("Second");
  EXPECT_EQ(w->SelectedIndex, 0);  // a stored index equal to the count selects picture 0
  auto* grid = dynamic_cast<FakeGrid*>(w->FindComponent("Grid"));
  for (int i = 0; i < 10; ++i) EXPECT_EQ(grid->marks[size_t(i)], i != 1 && i != 4) << i;
  // Changes the marks behind the window's back; it has to ask the grid for them when it closes.
  grid->marks.assign(10, true);
  grid->marks[2] = grid->marks[5] = false;
  w->close();
  cv::IniFile ini(IniPath());
  // The section is replaced, not added to: the old keys 1, 4, x and 99 are gone.
  EXPECT_EQ(ini.ReadSection("Files"), (std::vector<std::string>{"2", "5"}));
  EXPECT_EQ(ini.ReadInteger("Setting", "Index", -1), 0);
}

// Closing writes the selection and the ticks in one go. The bytes are those the file always
// got: "Index" replaced in place, [Files] rewritten at the end, ascending. Every grid's
// unticked pictures count; a window without a grid leaves [Files] alone.
TEST_F(ConfigWindow, ClosingWritesTheSelectionAndTheTicksOfEveryGrid) {
  const std::string before = "[Setting]\r\nSpeed=4\r\nIndex=1\r\n[Files]\r\n7=\r\n[Other]\r\nk=v\r\n";
  const struct {
    const char* name;
    std::vector<std::vector<int>> unticked;  // one list per grid of the form
    const char* after;
  } cases[] = {
      {"one grid", {{5, 2}}, "[Setting]\r\nSpeed=4\r\nIndex=6\r\n[Other]\r\nk=v\r\n[Files]\r\n2=\r\n5=\r\n"},
      {"one grid, all ticked", {{}}, "[Setting]\r\nSpeed=4\r\nIndex=6\r\n[Other]\r\nk=v\r\n"},
      {"two grids", {{2, 9}, {0, 2}},
       "[Setting]\r\nSpeed=4\r\nIndex=6\r\n[Other]\r\nk=v\r\n[Files]\r\n0=\r\n2=\r\n9=\r\n"},
      {"no grid", {}, "[Setting]\r\nSpeed=4\r\nIndex=6\r\n[Files]\r\n7=\r\n[Other]\r\nk=v\r\n"},
  };
  for (const auto& c : cases) {
    std::string form = "object Grids: TfmForm\r\n  Visible = True\r\n";
    for (size_t g = 0; g < c.unticked.size(); ++g) {
      form += "  object Grid" + std::to_string(g) + ": TFakeGrid\r\n    Tag = 3\r\n  end\r\n";
    }
    form += "end\r\n";
    cv::FormDefinitionFile gridForms;
    gridForms.AddForm(form, "");
    cv::ConfigSession gridSession{gridForms, project, session.ProgramPath, {}, session.Services};
    cvtest::WriteFile(IniPath(), before);
    auto w = cv::BuildDesignedWindow(gridSession, "Grids");
    w->show();
    for (size_t g = 0; g < c.unticked.size(); ++g) {
      auto* grid = dynamic_cast<FakeGrid*>(w->FindComponent("Grid" + std::to_string(g)));
      ASSERT_NE(grid, nullptr) << c.name;
      grid->marks.assign(10, true);
      for (int i : c.unticked[g]) grid->marks[size_t(i)] = false;
    }
    w->SelectPicture(6);
    w->close();
    EXPECT_EQ(cvtest::ReadFile(IniPath()), c.after) << c.name;
  }
  EXPECT_TRUE(rec.errors.empty());
}

TEST_F(ConfigWindow, DisabledUserSettingsAreNeitherReadNorWritten) {
  EnableUserSettings(false);
  cvtest::WriteFile(dir.file("cvsaver/Ocean.ini"), "[Setting]\r\nIndex=4\r\n");
  auto w = Show("Second");
  EXPECT_EQ(w->SelectedIndex, 0);
  auto* grid = dynamic_cast<FakeGrid*>(w->FindComponent("Grid"));
  EXPECT_EQ(grid->marks, std::vector<bool>(10, false));
  w->SelectPicture(6);
  w->close();
  EXPECT_EQ(cvtest::ReadFile(dir.file("cvsaver/Ocean.ini")), "[Setting]\r\nIndex=4\r\n");
}

TEST_F(ConfigWindow, SlashCUsesTheUserSettingsFileOfAnyProgram) {
  EnableUserSettings(false);
  // Set after EnableUserSettings, which clears it. The program is still Ocean.bin, so the argument
  // alone turns the settings on.
  session.FirstArgument = "/C";
  cvtest::WriteFile(IniPath(), "[Setting]\r\nIndex=4\r\n");
  auto w = Show("Second");
  EXPECT_EQ(w->SelectedIndex, 4);
  w->SelectPicture(6);
  w->close();
  EXPECT_EQ(cv::IniFile(IniPath()).ReadInteger("Setting", "Index", -1), 6);
}

TEST_F(ConfigWindow, SettingsDialogWritesOnlyWhenConfirmed) {
  project.Setting.Stretch = true;
  project.Setting.Proportional = false;
  project.Setting.Duration = 30;
  auto w = Show("MainWindow");
  auto* settings = static_cast<QPushButton*>(w->FindComponent("Settings"));

  // Defaults from the project; Reset; cancel writes nothing.
  WhenModal([](QWidget* modal) {
    auto* d = static_cast<cv::SettingsDialog*>(modal);
    EXPECT_EQ(d->windowTitle(), "Settings");
    EXPECT_EQ(d->cbImageSize->currentText(), "Stretch-Full");
    EXPECT_EQ(d->tbSpeed->value(), 10);
    EXPECT_EQ(d->txtDuration->value(), 30);
    EXPECT_TRUE(d->OkButton()->isEnabled());
    // Tab order: the lists, the interval, the speed, the water, sound before music, fades, OK,
    // Cancel.
    std::vector<QWidget*> chain;
    QWidget* at = d->cbImageSize;
    do {
      if ((at->focusPolicy() & Qt::TabFocus) && at->parentWidget() == d) chain.push_back(at);
      at = at->nextInFocusChain();
    } while (at != d->cbImageSize && chain.size() < 20);
    EXPECT_EQ(chain, (std::vector<QWidget*>{d->cbImageSize, d->cbShowImageMode, d->txtDuration, d->tbSpeed,
                                            d->cbWater, d->cbSound, d->cbMusic, d->cbTransition, d->OkButton(), d->CancelButton()}));
    EXPECT_EQ(d->tbSpeed->maximum(), 20);
    EXPECT_EQ(d->txtDuration->minimum(), 5);
    EXPECT_EQ(d->txtDuration->maximum(), 9999);
    d->tbSpeed->setValue(3);
    QTest::mouseClick(d->ResetLink(), Qt::LeftButton);
    EXPECT_EQ(d->tbSpeed->value(), 10);
    QTest::mouseClick(d->CancelButton(), Qt::LeftButton);
  });
  QTest::mouseClick(settings, Qt::LeftButton);
  EXPECT_FALSE(std::filesystem::exists(IniPath()));

  // Confirming writes every key; the interval is clamped when it is read.
  WhenModal([](QWidget* modal) {
    auto* d = static_cast<cv::SettingsDialog*>(modal);
    d->cbImageSize->setCurrentIndex(2);
    d->cbShowImageMode->setCurrentIndex(3);
    d->tbSpeed->setValue(20);
    d->cbSound->setChecked(false);
    d->cbMusic->setChecked(true);
    d->cbTransition->setChecked(false);
    d->txtDuration->Editor()->setText("2");
    QTest::mouseClick(d->OkButton(), Qt::LeftButton);
  });
  QTest::mouseClick(settings, Qt::LeftButton);
  cv::IniFile ini(IniPath());
  EXPECT_EQ(ini.ReadSection("Setting"),
            (std::vector<std::string>{"ImageSize", "ImageMode", "Speed", "Sound", "Music", "Transition", "Duration"}));
  EXPECT_EQ(ini.ReadInteger("Setting", "ImageSize", -9), 2);
  EXPECT_EQ(ini.ReadInteger("Setting", "ImageMode", -9), 3);
  EXPECT_EQ(ini.ReadInteger("Setting", "Speed", -9), 20);
  EXPECT_EQ(ini.ReadString("Setting", "Sound", ""), "0");
  EXPECT_EQ(ini.ReadString("Setting", "Music", ""), "1");
  EXPECT_EQ(ini.ReadString("Setting", "Transition", ""), "0");
  EXPECT_EQ(ini.ReadInteger("Setting", "Duration", -9), 5);

  // Stored values outside the lists show no selection and are stored back as -1.
  cvtest::WriteFile(IniPath(), "[Setting]\r\nImageSize=7\r\nImageMode=-3\r\nDuration=20000\r\n");
  WhenModal([](QWidget* modal) {
    auto* d = static_cast<cv::SettingsDialog*>(modal);
    EXPECT_EQ(d->cbImageSize->currentIndex(), -1);
    EXPECT_EQ(d->txtDuration->value(), 9999);
    QTest::mouseClick(d->OkButton(), Qt::LeftButton);
  });
  QTest::mouseClick(settings, Qt::LeftButton);
  EXPECT_EQ(ini.ReadInteger("Setting", "ImageSize", -9), -1);
  EXPECT_EQ(ini.ReadInteger("Setting", "ImageMode", -9), -1);
  w->close();
}

// The Water choice: "As made" for a file without the key, the stored choice shown again when
// the dialog opens next, and "As made" chosen again removes the key.
TEST_F(ConfigWindow, SettingsDialogWaterChoiceStoresAndRestores) {
  project.Setting.WaterQuality = 1;
  auto w = Show("MainWindow");
  auto* settings = static_cast<QPushButton*>(w->FindComponent("Settings"));
  cv::IniFile ini(IniPath());
  const struct {
    int shown;   // the item the dialog opens with
    int chosen;  // the item chosen before OK
    const char* stored;  // WaterQuality in the file afterwards; "" for none
  } steps[] = {{0, 1, "0"}, {1, 2, "1"}, {2, 2, "1"}, {2, 0, ""}, {0, 0, ""}};
  for (const auto& step : steps) {
    WhenModal([&step](QWidget* modal) {
      auto* d = static_cast<cv::SettingsDialog*>(modal);
      EXPECT_EQ(d->cbWater->currentIndex(), step.shown);
      EXPECT_EQ(d->cbWater->count(), 3);
      d->cbWater->setCurrentIndex(step.chosen);
      QTest::mouseClick(d->OkButton(), Qt::LeftButton);
    });
    QTest::mouseClick(settings, Qt::LeftButton);
    EXPECT_EQ(ini.ReadString("Setting", "WaterQuality", ""), step.stored) << "chosen " << step.chosen;
    EXPECT_EQ(ini.ReadString("Setting", "Duration", ""), "30") << "the other keys are written";
  }
  w->close();
}

TEST_F(ConfigWindow, SettingsDialogCannotBeConfirmedWithoutUserSettings) {
  EnableUserSettings(false);
  auto w = Show("MainWindow");
  WhenModal([](QWidget* modal) {
    auto* d = static_cast<cv::SettingsDialog*>(modal);
    EXPECT_FALSE(d->OkButton()->isEnabled());
    d->reject();
  });
  QTest::mouseClick(static_cast<QPushButton*>(w->FindComponent("Settings")), Qt::LeftButton);
  w->close();
  EXPECT_FALSE(std::filesystem::exists(IniPath()));
}

TEST_F(ConfigWindow, OpenUrlStartsXdgOpenWithOneArgument) {
  session.Services.OpenURL = cv::StandardConfigServices().OpenURL;
  std::string log = dir.file("xdg.log");
  cvtest::WriteFile(dir.file("xdg-open"),
                    "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + log + "'; done\n");
  std::filesystem::permissions(dir.file("xdg-open"), std::filesystem::perms::owner_all);
  // The test folder comes first, so its xdg-open is found before an installed one; the old path
  // stays for the shell itself.
  cvtest::ScopedEnv env("PATH", dir.path().string() + ":" + getenv("PATH"));
  // The space, the semicolon and the $( ) would each change the result if the address passed
  // through a shell.
  project.Setting.Website = "https://ocean.example/a b;$(touch x)";
  auto w = Show("MainWindow");
  QTest::mouseClick(w->FindComponent("Link"), Qt::LeftButton);
  env.Restore();
  // The click does not wait for the command, so this polls for up to 100 * 20 ms = 2 s. The log
  // exists as soon as the shell opens it, hence the extra pause below before reading.
  for (int i = 0; i < 100 && !std::filesystem::exists(log); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(cvtest::ReadFile(log), "https://ocean.example/a b;$(touch x)\n");
  w->close();
}

// An installed screensaver lies in a folder the user cannot write (here a path through a plain
// file, which stops a test run as root too): its wallpaper goes to the backgrounds folder and
// to the desktop's tool, and the tool's failure reaches the error box with the reason.
TEST_F(ConfigWindow, WallpaperOfAnInstalledProgramGoesToTheBackgroundsFolder) {
  session.Services.SetWallpaper = cv::StandardConfigServices().SetWallpaper;
  cvtest::WriteFile(dir.file("libexec"), "");
  session.ProgramPath = dir.file("libexec") + "/Ocean.scr";
  const std::string log = dir.file("gsettings.log");
  const std::string target = dir.file("data") + "/backgrounds/Ocean.png";
  for (const int status : {0, 1}) {
    SCOPED_TRACE("gsettings exits with " + std::to_string(status));
    rec.errors.clear();
    std::filesystem::remove(log);
    cvtest::WriteFile(dir.file("gsettings"),
                      "#!/bin/sh\necho \"$*\" >> '" + log + "'\nexit " + std::to_string(status) + "\n");
    std::filesystem::permissions(dir.file("gsettings"), std::filesystem::perms::owner_all);
    cvtest::ScopedEnv env;
    env.Set("PATH", dir.path().string() + ":" + getenv("PATH"));
    env.Set("XDG_CURRENT_DESKTOP", "GNOME");
    env.Set("XDG_DATA_HOME", dir.file("data"));
    auto w = Show("Second");
    w->SelectPicture(3);
    QTest::mouseClick(static_cast<QPushButton*>(w->FindComponent("Paper")), Qt::LeftButton);
    env.Restore();
    EXPECT_EQ(rec.errors, status == 0 ? std::vector<std::string>{}
                                      : std::vector<std::string>{"Unable to set the wallpaper: gsettings failed "
                                                                 "(exit status 1)"});
    const cv::Bitmap32 written = cv::DecodePicture(target);
    EXPECT_EQ(written.Width(), 7);
    EXPECT_EQ(written.Pixel(2, 2), cv::Rgb(1, 2, 3));
    const std::string calls = cvtest::ReadFile(log);
    EXPECT_NE(calls.find("picture-uri file://" + target), std::string::npos) << calls;
    EXPECT_EQ(calls.find("picture-options centered") != std::string::npos, status == 0) << calls;
    w->hide();
  }
}

TEST_F(ConfigWindow, DemoFormsBuild) {
  cv::FormDefinitionFile demo;
  demo.LoadFromFile((cvtest::SourceDir() / "tools/demo/Demo.cvu").string());
  cv::ConfigSession demoSession{demo, project, {}, {}, {}};
  for (const char* name : {"MainWindow", "AboutWindow"}) {
    auto w = cv::BuildDesignedWindow(demoSession, name);
    EXPECT_GT(w->Components.size(), 3u) << name;
  }
}

}  // namespace
