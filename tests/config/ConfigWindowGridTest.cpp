// The grid and the preview inside a real configuration window: the window hands the grid the
// pictures and the user's ticks, a click on a thumbnail moves the preview, and closing writes
// the unticked pictures.
#include <gtest/gtest.h>
#include <functional>

#include <filesystem>

#include <QTest>

#include "common/ControlsTestUtil.h"
#include "common/ScopedEnv.h"
#include "controls/PicturePreview.h"
#include "controls/ThumbnailGrid.h"
#include "config/ConfigWindow.h"
#include "forms/FormDefinitionFile.h"
#include "shell/ScreensaverProject.h"
#include "shell/IniFile.h"

using namespace browsetest;

namespace {

const std::string kFormText =
    "object MainWindow: TfmForm\r\n"
    "  ClientWidth = 700\r\n  ClientHeight = 400\r\n  Visible = True\r\n"
    "  object Grid: TCVThumbnail2\r\n    Width = 419\r\n    Height = 380\r\n    ShowCheckBox = True\r\n"
    "    Tag = 3\r\n  end\r\n"
    "  object Preview: TCVPreview\r\n    Left = 430\r\n    Width = 200\r\n    Height = 150\r\n    Tag = 3\r\n  end\r\n"
    "end\r\n";

class GridInWindow : public testing::Test {
 protected:
  void SetUp() override {
    int lines = 0;
    for (char c : kFormText) lines += c == '\n';
    forms.LoadFromText("1\r\n" + std::to_string(lines) + "\r\n" + kFormText + "0\r\n1\r\nDummy\r\n");
    for (int i = 0; i < 10; ++i) {
      project.FileList.Add(SolidPicture(dir, "pic" + std::to_string(i) + ".bmp", 16, 12, 0x101010u * uint32_t(i)));
    }
    cvtest::WriteFile(dir.file("Ocean.scr"), std::string("x"));
    session.ProgramPath = dir.file("Ocean.scr");
  }
  std::unique_ptr<cv::ConfigWindow> Show() {
    auto w = cv::BuildDesignedWindow(session, "MainWindow");
    w->show();
    grid = dynamic_cast<cv::ThumbnailGrid*>(w->FindComponent("Grid"));
    preview = dynamic_cast<cv::PicturePreview*>(w->FindComponent("Preview"));
    EXPECT_TRUE(grid && preview);
    if (grid) grid->WaitForThumbnails();
    return w;
  }
  void ClickCheckBox(int item) {
    QRect cell = grid->CellRect(item % grid->ColCount(), item / grid->ColCount());
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.topLeft() + QPoint(15, grid->PictureHeight() + 10));
  }

  cvtest::TempDir dir;
  // The user settings go to the configuration folder, here inside dir.
  cvtest::ScopedEnv configHome{"XDG_CONFIG_HOME", dir.path().string()};
  bool configFolderMade = std::filesystem::create_directory(dir.path() / "cvsaver");
  cv::FormDefinitionFile forms;
  cv::ScreensaverProject project;
  cv::ConfigSession session{forms, project, {}, {}, {}};
  cv::ThumbnailGrid* grid = nullptr;
  cv::PicturePreview* preview = nullptr;
};

}  // namespace

TEST_F(GridInWindow, TicksAndSelectionRoundTripThroughTheSettingsFile) {
  {
    auto w = Show();
    ASSERT_TRUE(grid && preview);
    EXPECT_EQ(grid->ItemCount(), 10);
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(grid->GetCheckMark(i)) << i;  // no [Files]: all ticked
    EXPECT_EQ(preview->FileName(), project.FileList.Names[0]);

    // A click on a thumbnail selects it and the preview follows.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->CellRect(2, 1).center());
    EXPECT_EQ(w->SelectedIndex, 6);
    EXPECT_EQ(preview->FileName(), project.FileList.Names[6]);
    EXPECT_EQ(preview->Bitmap().Pixel(100, 75) & 0xF0F0F0, 0x606060u & 0xF0F0F0);

    ClickCheckBox(2);
    ClickCheckBox(5);
    EXPECT_FALSE(grid->GetCheckMark(2));
    EXPECT_FALSE(grid->GetCheckMark(5));
    EXPECT_EQ(w->SelectedIndex, 5);
    w->reject();
  }
  cv::IniFile ini(dir.file("cvsaver/Ocean.ini"));
  EXPECT_EQ(ini.ReadSection("Files"), (std::vector<std::string>{"2", "5"}));
  EXPECT_EQ(ini.ReadInteger("Setting", "Index", -1), 5);

  // Shown again: the ticks and the selection come back.
  auto w = Show();
  for (int i = 0; i < 10; ++i) EXPECT_EQ(grid->GetCheckMark(i), i != 2 && i != 5) << i;
  EXPECT_EQ(grid->Row() * grid->ColCount() + grid->Col(), 5);
  EXPECT_EQ(w->SelectedIndex, 5);
  // The preview comes after the grid in the form; once the window is wired it still shows
  // the selected picture, the one the actions use.
  EXPECT_EQ(preview->FileName(), project.FileList.Names[5]);
  w->reject();
}

// "Next picture" moves the previews but not the grid's highlight; a click on the highlighted
// cell selects its picture again and the previews return to it.
TEST_F(GridInWindow, AClickOnTheCurrentCellBringsThePreviewsBack) {
  cvtest::WriteFile(dir.file("cvsaver/Ocean.ini"), std::string("[Setting]\r\nIndex=4\r\n"));
  auto w = Show();
  ASSERT_TRUE(grid && preview);
  EXPECT_EQ(w->SelectedIndex, 4);
  EXPECT_EQ(preview->FileName(), project.FileList.Names[4]);
  w->SelectPicture(w->SelectedIndex + 1);
  EXPECT_EQ(preview->FileName(), project.FileList.Names[5]);
  EXPECT_EQ(grid->Row() * grid->ColCount() + grid->Col(), 4);
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->CellRect(4 % grid->ColCount(), 4 / grid->ColCount()).center());
  EXPECT_EQ(w->SelectedIndex, 4);
  EXPECT_EQ(preview->FileName(), project.FileList.Names[4]);
  w->reject();
}

// A picture whose thumbnail cannot be made is reported once, naming the file; its cell stays
// empty and the other thumbnails appear.
TEST_F(GridInWindow, AnUndecodablePictureIsReportedOnceAndTheOthersStillAppear) {
  std::vector<std::string> errors;
  session.Services.ShowError = [&](QWidget*, const std::string& m) { errors.push_back(m); };
  const std::string broken = dir.file("broken.jpg");
  cvtest::WriteFile(broken, std::string("not a picture at all"));
  project.FileList.Names[3] = broken;
  auto w = cv::BuildDesignedWindow(session, "MainWindow");
  w->show();
  grid = dynamic_cast<cv::ThumbnailGrid*>(w->FindComponent("Grid"));
  ASSERT_NE(grid, nullptr);
  for (int i = 0; i < 1000 && !grid->ThumbnailsReady(); ++i) {
    QCoreApplication::processEvents();
    QTest::qWait(10);
  }
  ASSERT_TRUE(grid->ThumbnailsReady());
  for (int i = 0; i < 5; ++i) {  // painting and further events report nothing more
    grid->viewport()->repaint();
    QCoreApplication::processEvents();
  }
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find(broken), std::string::npos) << errors[0];
  EXPECT_EQ(grid->Thumbnail(3), nullptr);
  for (int i : {0, 1, 2, 4, 9}) EXPECT_NE(grid->Thumbnail(i), nullptr) << i;
  w->reject();
}

// Selecting a picture that does not decode, by a click or an arrow key, reports its error and
// leaves the window usable: the highlight moves there, and the next picture selected is shown.
TEST_F(GridInWindow, SelectingAnUndecodablePictureReportsItAndTheWindowGoesOn) {
  std::vector<std::string> errors;
  session.Services.ShowError = [&](QWidget*, const std::string& m) { errors.push_back(m); };
  const std::string broken = dir.file("harbour.jpg");
  cvtest::WriteFile(broken, std::string("ga ga, not a picture"));
  project.FileList.Names[3] = broken;
  struct Way {
    const char* name;
    std::function<void(cv::ConfigWindow&)> select;  // selects item 3
  };
  const std::vector<Way> ways = {
      {"click", [this](cv::ConfigWindow&) {
         QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                           grid->CellRect(3 % grid->ColCount(), 3 / grid->ColCount()).center());
       }},
      {"arrow key", [this](cv::ConfigWindow& w) {
         w.SelectPicture(2);
         grid->SetCol(2 % grid->ColCount());
         grid->setFocus();
         QTest::keyClick(grid, Qt::Key_Right);
       }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    auto w = cv::BuildDesignedWindow(session, "MainWindow");
    w->show();
    grid = dynamic_cast<cv::ThumbnailGrid*>(w->FindComponent("Grid"));
    preview = dynamic_cast<cv::PicturePreview*>(w->FindComponent("Preview"));
    ASSERT_TRUE(grid && preview);
    // The grid's own report of the thumbnail comes first.
    ASSERT_TRUE(QTest::qWaitFor([&] { return grid->ThumbnailsReady() && !errors.empty(); }, 10000));
    errors.clear();
    way.select(*w);
    EXPECT_EQ(w->SelectedIndex, 3);
    EXPECT_EQ(grid->Row() * grid->ColCount() + grid->Col(), 3);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("harbour.jpg"), std::string::npos) << errors[0];
    // The window goes on: the next picture is selected and shown.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->CellRect(1, 0).center());
    EXPECT_EQ(w->SelectedIndex, 1);
    EXPECT_EQ(preview->FileName(), project.FileList.Names[1]);
    EXPECT_EQ(errors.size(), 1u);
    w->reject();
  }
}
