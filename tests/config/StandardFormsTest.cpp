// The standard configuration windows (shell/StandardForms) built by the real form builder on
// the offscreen platform: every form property is one the builder knows, every button runs the
// action its caption promises, captions fit their buttons at the toolkit's font, the layout
// follows the window's size, and the About window shows only the publisher and web site the
// author set.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include <string>
#include <vector>

#include "common/TestUtil.h"
#include "config/ConfigWindow.h"
#include "config/FormBuilder.h"
#include "forms/FormDefinitionFile.h"
#include "image/BmpCodec.h"
#include "shell/ScreensaverProject.h"
#include "shell/StandardForms.h"

namespace {

// Builds windows from the text of cv::StandardForms and judges them by clicks, geometry and
// visibility. A test first calls Load, which puts the publisher and web site into both the project
// and the form text, then Show, which builds a named window from the shared session. The session
// works on the fixture's own forms and project, and its services are lambdas that record URLs,
// picture paths and messages in vectors, so a click is judged by what it recorded. One test does
// without the fixture and compares the form text itself for set and empty values.
class StandardForms : public testing::Test {
 protected:
  // Gives the project five small bitmaps that differ in the lowest colour byte, from 0x204080 for
  // p0.bmp to 0x2040C0 for p4.bmp. The session is already constructed by now and sees these
  // changes because it works on the same project object.
  void SetUp() override {
    project.Setting.ProductName = "Lake Days";
    for (int i = 0; i < 5; ++i) {
      project.FileList.Add(dir.file("p" + std::to_string(i) + ".bmp"));
      cv::SaveBmpFile(project.FileList.Names.back(), cv::Bitmap32(64, 48, 0x204080u + 0x10u * uint32_t(i)));
    }
    session.ProgramPath = dir.file("Lake.bin");  // no user settings file
    session.Services.OpenURL = [this](const std::string& u) { urls.push_back(u); };
    session.Services.RunSinglePicture = [this](cv::ScreensaverProject&, const std::string& p) { runs.push_back(p); };
    session.Services.ShowError = [this](QWidget*, const std::string& m) { errors.push_back(m); };
  }

  // Must run before Show, since this is where the forms get their definitions. The About test
  // calls it again for each case, and windows built afterwards follow the new values.
  void Load(const std::string& publisher, const std::string& website) {
    project.Setting.Publisher = publisher;
    project.Setting.Website = website;
    forms.LoadFromText(cv::StandardForms(publisher, website));
  }

  // The window of a form, shown, with the builder's warnings (unknown properties) captured.
  std::unique_ptr<cv::ConfigWindow> Show(const char* name, std::string* warnings = nullptr) {
    testing::internal::CaptureStderr();
    auto w = cv::BuildDesignedWindow(session, name);
    w->show();
    QApplication::processEvents();
    // The capture is ended whether or not the caller wants the text, because googletest allows one
    // stderr capture at a time and the next Show would abort.
    const std::string err = testing::internal::GetCapturedStderr();
    if (warnings) *warnings = err;
    return w;
  }

  cvtest::TempDir dir;
  cv::FormDefinitionFile forms;
  cv::ScreensaverProject project;
  cv::ConfigSession session{forms, project, {}, {}, {}};
  std::vector<std::string> urls, runs, errors;
};

TEST_F(StandardForms, MainWindowHasTheGridThePreviewAndTheButtonsWithTheirActions) {
  Load("Ombrel", "https://ombrel.example/");
  std::string warnings;
  auto w = Show("MainWindow", &warnings);
  EXPECT_EQ(warnings, "");
  EXPECT_EQ(w->windowTitle(), "Lake Days");
  auto* title = w->FindComponent("lbTitle");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->property("text").toString(), "Lake Days");
  auto* grid = w->FindComponent("tgPictures");
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(cv::FormClassOf(grid), "TCVThumbnail2");
  ASSERT_NE(w->FindComponent("pvSelected"), nullptr);
  EXPECT_EQ(cv::FormClassOf(w->FindComponent("pvSelected")), "TCVPreview");

  // Each button by its caption: the action it runs, and what the window shows after a click.
  const struct {
    const char* name;
    const char* caption;
    int action;
  } buttons[] = {{"btPrevious", "&Previous", 3}, {"btNext", "&Next", 2},
                 {"btPreview", "Pre&view", 4},   {"btSettings", "&Settings", 5},
                 {"btWallpaper", "Set as &wallpaper", 9}, {"btAbout", "&About", 1},
                 {"btClose", "&Close", 6}};
  const cv::FormDefinition& form = forms.FindForm("MainWindow");
  for (const auto& b : buttons) {
    SCOPED_TRACE(b.name);
    // qobject_cast gives null both for a missing component and for one that is not a QPushButton,
    // so the assertion below covers the two cases.
    auto* button = qobject_cast<QPushButton*>(w->FindComponent(b.name));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text().toStdString(), b.caption);
    EXPECT_TRUE(button->isVisible());
    const cv::Action* action = form.Actions.FindAction(b.name);
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->ActionType, b.action);
    // The caption fits at the toolkit's own font.
    EXPECT_LE(button->sizeHint().width(), button->width()) << button->text().toStdString();
    EXPECT_LE(button->sizeHint().height(), button->height());
  }
  EXPECT_EQ(form.Actions.FindAction("btAbout")->Param1, "AboutWindow");
  EXPECT_EQ(form.Actions.FindAction("pvSelected")->ActionType, 4);

  // From picture 0, two steps forward and one back go 1, 2, 1. That tells Next from Previous and
  // ends on p1.bmp, the file the preview click then has to run.
  QTest::mouseClick(qobject_cast<QPushButton*>(w->FindComponent("btNext")), Qt::LeftButton);
  QTest::mouseClick(qobject_cast<QPushButton*>(w->FindComponent("btNext")), Qt::LeftButton);
  QTest::mouseClick(qobject_cast<QPushButton*>(w->FindComponent("btPrevious")), Qt::LeftButton);
  EXPECT_EQ(w->SelectedIndex, 1);
  QTest::mouseClick(qobject_cast<QPushButton*>(w->FindComponent("btPreview")), Qt::LeftButton);
  EXPECT_EQ(runs, std::vector<std::string>{project.FileList.Names[1]});
  EXPECT_EQ(errors, std::vector<std::string>{});
}

TEST_F(StandardForms, LayoutFollowsTheWindowSize) {
  Load("", "");
  auto w = Show("MainWindow");
  QWidget* grid = w->FindComponent("tgPictures");
  QWidget* preview = w->FindComponent("pvSelected");
  QWidget* close = w->FindComponent("btClose");
  QWidget* previous = w->FindComponent("btPrevious");
  const QSize gridBefore = grid->size();
  // One size lies above 720 in width and one below: the placement rules must hold at both, the
  // growth of the grid is checked only at 1200 x 800.
  for (const QSize size : {QSize(1200, 800), QSize(640, 420)}) {
    SCOPED_TRACE(size.width());
    w->resize(size);
    QApplication::processEvents();
    // A control's own position is relative to its parent, which need not be the window, so the
    // rectangles are mapped into window coordinates before they are compared.
    const QRect closeRect(close->mapTo(w.get(), QPoint(0, 0)), close->size());
    const QRect previousRect(previous->mapTo(w.get(), QPoint(0, 0)), previous->size());
    const QRect gridRect(grid->mapTo(w.get(), QPoint(0, 0)), grid->size());
    const QRect previewRect(preview->mapTo(w.get(), QPoint(0, 0)), preview->size());
    // Close keeps to the bottom right corner, Previous to the bottom left, the grid takes
    // what the preview and the button row leave, and nothing overlaps.
    EXPECT_LE(w->width() - closeRect.right(), 20);
    // QRect::bottom() is the last row inside the rectangle, so a limit of 20 allows a gap of 19
    // pixels: at height 800 a button ending on row 780 gives 800 - 780 = 20 and leaves rows 781 to
    // 799 free.
    EXPECT_LE(w->height() - closeRect.bottom(), 20);
    EXPECT_LE(previousRect.left(), 20);
    EXPECT_EQ(previousRect.top(), closeRect.top());
    EXPECT_FALSE(gridRect.intersects(previewRect));
    EXPECT_LT(gridRect.bottom(), closeRect.top());
    EXPECT_LT(gridRect.right(), previewRect.left());
    if (size.width() > 720) {
      EXPECT_GT(grid->width(), gridBefore.width() + 400);
      EXPECT_GT(grid->height(), gridBefore.height() + 250);
    }
  }
}

TEST_F(StandardForms, AboutShowsOnlyWhatTheAuthorSet) {
  const struct {
    std::string publisher, website;
    bool publisherShown, websiteShown, aboutButton;
  } cases[] = {
      {"Ombrel", "https://ombrel.example/", true, true, true},
      {"Ombrel", "", true, false, true},
      {"", "https://ombrel.example/", false, true, true},
      {"", "", false, false, false},
      {"  ", "", false, false, false},
  };
  // Either value alone is enough to keep the About button, and a publisher of two blanks counts as
  // none.
  for (const auto& c : cases) {
    SCOPED_TRACE("publisher '" + c.publisher + "', website '" + c.website + "'");
    Load(c.publisher, c.website);
    auto main = Show("MainWindow");
    EXPECT_EQ(main->FindComponent("btAbout")->isVisible(), c.aboutButton);
    std::string warnings;
    auto about = Show("AboutWindow", &warnings);
    EXPECT_EQ(warnings, "");
    EXPECT_EQ(about->windowTitle(), "About Lake Days");
    auto* publisher = about->FindComponent("lbPublisher");
    auto* website = about->FindComponent("lbWebsite");
    ASSERT_TRUE(publisher && website);
    EXPECT_EQ(publisher->isVisible(), c.publisherShown);
    EXPECT_EQ(website->isVisible(), c.websiteShown);
    if (c.publisherShown) EXPECT_EQ(publisher->property("text").toString().toStdString(), "Made by " + c.publisher);
    if (c.websiteShown) {
      // The lines stack: a hidden publisher leaves no gap above the web site.
      EXPECT_EQ(website->y() > publisher->y(), c.publisherShown);
      QTest::mouseClick(website, Qt::LeftButton);
      EXPECT_EQ(urls.back(), c.website);
    }
  }
}

TEST(StandardFormsText, OnlyTheOptionalControlsChangeAndTheTemplateIsUntouchedOtherwise) {
  const std::string full = cv::StandardForms("P", "W");
  EXPECT_EQ(full, cv::StandardFormsTemplate());
  const std::string bare = cv::StandardForms("", "");
  // The loop below indexes both strings with one counter, so their lengths have to match first.
  ASSERT_EQ(bare.size(), full.size());
  std::vector<size_t> changed;
  for (size_t i = 0; i < full.size(); ++i) {
    if (full[i] != bare[i]) changed.push_back(i);
  }
  // Three positions, as many as the controls the About test expects hidden when both values are
  // empty: the About button and the two labels.
  ASSERT_EQ(changed.size(), 3u);
  for (size_t at : changed) {
    // The changed character is the digit, seventh in "Tag = 3", so going back six positions lands
    // on the T.
    EXPECT_EQ(full.substr(at - 6, 7), "Tag = 3");
    EXPECT_EQ(bare.substr(at - 6, 7), "Tag = 2");
  }
}

}  // namespace
