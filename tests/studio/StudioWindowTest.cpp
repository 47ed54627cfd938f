// The studio's main window under the offscreen platform: the command line, saving with the
// modified mark, the "save changes?" question, recent files, drag and drop, the parameter
// panel's edits and their way to the live preview.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSpinBox>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUndoView>
#include <QUrl>

#include "common/ScopedEnv.h"
#include "common/TestUtil.h"
#include "picture/MaskEditing.h"
#include "studio/FullScreenPreview.h"
#include "picture/MaskSelection.h"
#include "picture/WavePresets.h"
#include "studio/MaskCanvas.h"
#include "studio/ParameterPanel.h"
#include "studio/StudioDocument.h"
#include "studio/StudioOptions.h"
#include "studio/StudioTestUtil.h"
#include "studio/StudioWindow.h"
#include "studio/WaterAnimation.h"
#include "studio/WaterPreview.h"
#include "water/WaterSurface.h"

using cv::studio::PreviewPlacement;
using cv::studio::StudioWindow;

namespace {

struct ArgsCase {
  std::vector<const char*> args;
  const char* file;
  const char* output;
  bool fps;
  bool error;
};

TEST(StudioOptions, ParsesTheCommandLine) {
  const ArgsCase cases[] = {
      {{}, "", "", false, false},
      {{"lake.jpg"}, "lake.jpg", "", false, false},
      {{"-o", "out.cvp", "lake.jpg"}, "lake.jpg", "out.cvp", false, false},
      {{"lake.jpg", "-o", "out.cvp"}, "lake.jpg", "out.cvp", false, false},
      {{"--output=out.cvp", "--fps", "x.cvp"}, "x.cvp", "out.cvp", true, false},
      {{"--", "-odd.jpg"}, "-odd.jpg", "", false, false},
      // The toolkit's own options are left to it, values included.
      {{"-platform", "offscreen", "lake.jpg"}, "lake.jpg", "", false, false},
      {{"--style=Fusion", "-reverse", "-o", "o.cvp"}, "", "o.cvp", false, false},
      {{"--", "-style", "lake.jpg"}, "", "", false, true},
      {{"-o"}, "", "", false, true},
      {{"--engine"}, "", "", false, true},
      {{"--engine", "/opt/cvsaver", "x.cvp"}, "x.cvp", "", false, false},
      {{"--frobnicate", "a.jpg"}, "", "", false, true},
      {{"a.jpg", "b.jpg"}, "a.jpg", "", false, true},
  };
  for (const ArgsCase& c : cases) {
    QStringList args;
    for (const char* a : c.args) args << a;
    const cv::studio::StudioOptions o = cv::studio::ParseStudioArguments(args);
    const std::string shown = args.join(' ').toStdString();
    EXPECT_EQ(!o.Error.empty(), c.error) << shown;
    if (c.error) continue;
    EXPECT_EQ(o.File, c.file) << shown;
    EXPECT_EQ(o.Output, c.output) << shown;
    EXPECT_EQ(o.Fps, c.fps) << shown;
  }
  EXPECT_EQ(cv::studio::ParseStudioArguments({"--engine", "/opt/cvsaver"}).Engine, "/opt/cvsaver");
  EXPECT_TRUE(cv::studio::ParseStudioArguments({"--help"}).Help);
}

// The command line is read before the toolkit starts, so neither needs a display.
TEST(StudioOptions, HelpAndErrorsNeedNoDisplay) {
  cvtest::ScopedEnv env;
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.Unset(name);
  const std::string studio = (cvtest::BinaryDir() / "src/app/cvstudio").string();
  const cvtest::RunResult help = cvtest::Run({studio, "--help"});
  EXPECT_EQ(help.exitCode, 0) << help.err;
  EXPECT_EQ(help.out, cv::studio::StudioUsage());
  for (const cv::OptionRow& row : cv::studio::kStudioOptions)
    EXPECT_NE(help.out.find("  " + std::string(row.names)), std::string::npos) << row.names;
  const cvtest::RunResult wrong = cvtest::Run({studio, "--frobnicate"});
  EXPECT_EQ(wrong.exitCode, 1);
  EXPECT_EQ(wrong.err, "cvstudio: unknown option --frobnicate\n" + cv::studio::StudioUsage());
}

class WindowTest : public testing::Test {
 protected:
  void SetUp() override {
    // Must come before the window is made: from here on, default QSettings objects read and write
    // below the test's own folder, not the user's configuration. They find their file through the
    // organisation and application names set next.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(dir_.file("config")));
    QCoreApplication::setOrganizationName("cvsaver-test");
    QCoreApplication::setApplicationName("cvstudio-test");
    QSettings().clear();
    window_ = std::make_unique<StudioWindow>();
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  }
  // Runs while the window still exists. Marking the history clean matters because a "save
  // changes?" box opened during destruction would wait for an answer nobody gives.
  void TearDown() override {
    // No question on close: the tests that want one ask for it.
    if (window_) window_->Document().UndoStack().setClean();
  }
  // The default size has its centre at (60, 40), where the save test puts its dab. Asking for the
  // same name twice writes the file again.
  std::string Picture(const std::string& name, int w = 120, int h = 80) {
    return studiotest::WritePicture(dir_, name, studiotest::PatternPicture(w, h));
  }
  template <typename T>
  T* Find(const char* name) {
    // A wrong object name is reported here with the name, since the caller will use the pointer
    // without checking it.
    T* w = window_->findChild<T*>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  // Answers the next "save changes?" question with button.
  void AnswerNextQuestion(QMessageBox::StandardButton button) {
    // Has to be called before the action that asks. The box blocks its caller in an event loop of
    // its own, and that loop fires this timer, which finds the box as the active modal widget and
    // presses the button. It serves one question only; if none appears, the assertion fails as
    // soon as events are processed.
    QTimer::singleShot(0, [button] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      EXPECT_EQ(box->objectName(), "saveChangesBox");
      box->button(button)->click();
    });
  }
  // Edits through the document, not the panel, which is enough to make the window modified.
  void EditTitle(const std::string& title) {
    cv::studio::ProjectFields f = window_->Document().Fields();
    f.Title = title;
    window_->Document().EditFields(f, "title");
  }

  cvtest::TempDir dir_;
  std::unique_ptr<StudioWindow> window_;
};

TEST_F(WindowTest, SaveWritesTheOutputFileAndClearsTheModifiedMark) {
  const std::string out = dir_.file("out.cvp");
  // The output path is set before opening, because the opened picture takes it as its project
  // file. That is why FilePath is already set below, although nothing has been written.
  window_->SetOutputPath(QString::fromStdString(out));
  ASSERT_TRUE(window_->OpenFile(QString::fromStdString(Picture("lake.jpg"))));
  EXPECT_EQ(window_->Document().FilePath(), out);
  // "[*]" is Qt's placeholder for the modified mark; windowTitle returns it literally, and
  // isWindowModified decides whether the mark is shown.
  EXPECT_TRUE(window_->windowTitle().startsWith("out.cvp[*]"));
  EXPECT_FALSE(window_->isWindowModified());

  window_->Canvas().SetLayer(1);
  window_->Document().BeginMaskEdit();
  window_->Document().TouchMask(cv::PaintDab(window_->Document().EditableMask(), 60, 40, 5, 1));
  window_->Document().EndMaskEdit("dab");
  EXPECT_TRUE(window_->isWindowModified());

  window_->Action("save")->trigger();
  EXPECT_FALSE(window_->isWindowModified());
  cv::PictureProject saved;
  // The file is read by the runtime's own reader, so the check does not rest on the state of the
  // window.
  saved.Load(out);
  EXPECT_EQ(studiotest::CountCode(saved.RegionMask, 1), studiotest::CountCode(window_->Document().Mask(), 1));
  EXPECT_GT(studiotest::CountCode(saved.RegionMask, 1), 0);

  // Undo back past the save point marks the window modified again.
  window_->Action("undo")->trigger();
  EXPECT_TRUE(window_->isWindowModified());
  window_->Action("redo")->trigger();
  // The redo returns to exactly the saved state, so the window is unmodified again without another
  // save.
  EXPECT_FALSE(window_->isWindowModified());
}

TEST_F(WindowTest, CloseAsksToSaveChanges) {
  const std::string out = dir_.file("out.cvp");
  window_->SetOutputPath(QString::fromStdString(out));
  ASSERT_TRUE(window_->OpenFile(QString::fromStdString(Picture("lake.png"))));

  // Nothing changed: no question.
  EXPECT_TRUE(window_->MaybeSave());

  EditTitle("changed");
  AnswerNextQuestion(QMessageBox::Cancel);
  // close returns false when the window refuses the close event, which is how Cancel shows here.
  EXPECT_FALSE(window_->close());
  EXPECT_TRUE(window_->isVisible());
  EXPECT_FALSE(std::filesystem::exists(out));

  // Because the output path is known, saving needs no file dialog, which this helper could not
  // answer.
  AnswerNextQuestion(QMessageBox::Save);
  EXPECT_TRUE(window_->close());
  cv::PictureProject saved;
  saved.Load(out);
  EXPECT_EQ(saved.Title, "changed");

  // Closing only hid the window, so it can be shown and used again with its document.
  window_->show();
  EditTitle("not kept");
  AnswerNextQuestion(QMessageBox::Discard);
  EXPECT_TRUE(window_->close());
  // Discard lets the window close but leaves the file as the earlier save wrote it.
  saved.Load(out);
  EXPECT_EQ(saved.Title, "changed");
}

TEST_F(WindowTest, OpeningAnotherFileAsksFirst) {
  ASSERT_TRUE(window_->OpenFile(QString::fromStdString(Picture("a.bmp"))));
  EditTitle("changed");
  AnswerNextQuestion(QMessageBox::Cancel);
  // A cancelled question makes OpenFile return false, with the edited project still in place.
  EXPECT_FALSE(window_->OpenFile(QString::fromStdString(Picture("b.bmp"))));
  EXPECT_EQ(window_->Document().Fields().Title, "changed");
  AnswerNextQuestion(QMessageBox::Discard);
  EXPECT_TRUE(window_->OpenFile(QString::fromStdString(Picture("b.bmp"))));
  EXPECT_EQ(window_->Document().Fields().Title, "b");
}

TEST_F(WindowTest, RecentFilesKeepTheLastEightNewestFirst) {
  std::vector<QString> files;
  for (int i = 0; i < 10; ++i) {
    files.push_back(QString::fromStdString(Picture("p" + std::to_string(i) + ".bmp", 16, 16)));
    // No file is edited in between, so none of these opens asks a question.
    ASSERT_TRUE(window_->OpenFile(files.back()));
  }
  QStringList recent = window_->RecentFiles();
  ASSERT_EQ(recent.size(), cv::studio::kMaxRecentFiles);
  EXPECT_EQ(recent.front(), files[9]);
  // Ten files were opened and eight are kept, so p0 and p1 have dropped out and p2 is the oldest.
  EXPECT_EQ(recent.back(), files[2]);
  ASSERT_TRUE(window_->OpenFile(files[5]));
  recent = window_->RecentFiles();
  EXPECT_EQ(recent.size(), cv::studio::kMaxRecentFiles);
  // Opening a listed file moves it to the front instead of adding it twice. The order is now 5, 9,
  // 8, 7, 6, 4, 3, 2.
  EXPECT_EQ(recent.front(), files[5]);
  EXPECT_EQ(recent.count(files[5]), 1);

  // The menu opens them.
  auto* menu = Find<QMenu>("recentMenu");
  // Index 1 is therefore p9, which shows that the menu follows the new order.
  QAction* second = menu->actions().at(1);
  EXPECT_TRUE(second->text().contains("p9.bmp"));
  second->trigger();
  EXPECT_EQ(window_->Document().SourcePath(), files[9].toStdString());

  // A second window sees the same list.
  StudioWindow other;
  // The new window was never told about these files; it reads the list from the settings both
  // windows share.
  EXPECT_EQ(other.RecentFiles().front(), files[9]);
}

TEST_F(WindowTest, DroppedFileOpens) {
  const QString file = QString::fromStdString(Picture("dropped.gif"));
  QMimeData mime;
  mime.setUrls({QUrl::fromLocalFile(file)});
  const QPoint at(300, 300);
  QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(window_.get(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(window_.get(), &drop);
  // Waits for the path to change, so the file may also be opened after the drop event has
  // returned.
  QTRY_COMPARE(QString::fromStdString(window_->Document().SourcePath()), file);

  QMimeData text;
  text.setText("not a file");
  QDragEnterEvent refused(at, Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
  // The flag is cleared first, so it can be set afterwards only if the window accepted the drag.
  refused.ignore();
  QApplication::sendEvent(window_.get(), &refused);
  EXPECT_FALSE(refused.isAccepted());
}

TEST_F(WindowTest, PanelEditsAreUndoableAndFollowTheLayer) {
  ASSERT_TRUE(window_->OpenFile(QString::fromStdString(Picture("lake.bmp"))));
  const cv::studio::ProjectFields start = window_->Document().Fields();
  auto* amplitude = Find<QSpinBox>("amplitude");
  auto* tabs = Find<QTabBar>("layerTabs");
  // The panel starts on the first tab, whose values are those of Waves[0].
  EXPECT_EQ(amplitude->value(), start.Waves[0].Amplitude);

  amplitude->setValue(9);
  amplitude->setValue(11);
  EXPECT_EQ(window_->Document().Fields().Waves[0].Amplitude, 11);
  // Successive changes of one field merge, so turning a spin box through many values costs one
  // undo step. The step's text counts layers from 1.
  EXPECT_EQ(window_->Document().UndoStack().count(), 1);
  EXPECT_EQ(window_->Document().UndoStack().undoText(), "Amplitude of layer 1");

  // Choosing layer 3 to paint shows layer 3's values.
  Find<QComboBox>("layerBox")->setCurrentIndex(3);
  // Three numberings meet here: layer 3 has index 3 in the layer box, index 2 among the tabs and
  // index 2 in Waves.
  EXPECT_EQ(tabs->currentIndex(), 2);
  EXPECT_EQ(amplitude->value(), start.Waves[2].Amplitude);
  Find<QCheckBox>("perspective")->setChecked(true);
  EXPECT_EQ(window_->Document().Fields().Waves[2].Perspective, 1);

  auto* kind = Find<QComboBox>("weatherKind");
  auto* angle = Find<QSpinBox>("rainAngle");
  // Entries are looked up by their data, so the test does not depend on the order of the list. The
  // rain angle can be edited for rain only, and follows the kind at once.
  kind->setCurrentIndex(kind->findData(cv::kWeatherSnow));
  EXPECT_FALSE(angle->isEnabled());
  kind->setCurrentIndex(kind->findData(cv::kWeatherRain));
  EXPECT_TRUE(angle->isEnabled());
  EXPECT_EQ(window_->Document().Fields().Weather.Kind, cv::kWeatherRain);

  while (window_->Document().UndoStack().canUndo()) window_->Action("undo")->trigger();
  EXPECT_EQ(window_->Document().Fields(), start);
  // Undoing restores the values but does not change the tab, so the panel still shows layer 3
  // until the first tab is chosen.
  EXPECT_EQ(amplitude->value(), start.Waves[2].Amplitude);
  tabs->setCurrentIndex(0);
  EXPECT_EQ(amplitude->value(), start.Waves[0].Amplitude);
  EXPECT_EQ(kind->currentData().toInt(), start.Weather.Kind);
  EXPECT_FALSE(window_->isWindowModified());
}

// The keys that choose tools and layers do not take the letters and digits typed into the
// panel's fields.
TEST_F(WindowTest, TypingIntoFieldsDoesNotTriggerToolKeys) {
  ASSERT_TRUE(window_->OpenFile(QString::fromStdString(Picture("lake.bmp"))));
  auto* amplitude = Find<QSpinBox>("amplitude");
  amplitude->setFocus();
  // Selecting everything makes the typed digits replace the old number.
  amplitude->selectAll();
  QTest::keyClicks(amplitude, "12");
  QTest::keyClick(amplitude, Qt::Key_Return);
  EXPECT_EQ(window_->Document().Fields().Waves[0].Amplitude, 12);
  // The digits typed were 1 and 2. Had the canvas shortcuts taken them, layer 2 would now be
  // chosen.
  EXPECT_EQ(window_->Canvas().Tools().Layer, 1);
  auto* title = Find<QLineEdit>("title");
  title->setFocus();
  title->selectAll();
  // The word contains an e, the key that picks the eraser below, and B, r and f are tried along
  // with it. No Return follows, so the title must reach the document as it is typed.
  QTest::keyClicks(title, "Bref");
  EXPECT_EQ(window_->Document().Fields().Title, "Bref");
  EXPECT_EQ(window_->Canvas().Tools().Tool, cv::studio::MaskTool::Brush);

  // On the canvas they do.
  window_->Canvas().setFocus();
  // With the focus on the canvas the same kinds of key change the tool and the layer.
  QTest::keyClick(&window_->Canvas(), Qt::Key_E);
  EXPECT_EQ(window_->Canvas().Tools().Tool, cv::studio::MaskTool::Eraser);
  QTest::keyClick(&window_->Canvas(), Qt::Key_3);
  EXPECT_EQ(window_->Canvas().Tools().Layer, 3);
}

// Opening a second photo shows it: on the canvas (fitted, so drawn from a shrunk copy) even
// when it has the first one's size, and in the preview with the bars of its own shape.
TEST_F(WindowTest, OpeningAnotherPictureShowsItEverywhere) {
  const uint32_t red = cv::Rgb(200, 0, 0), blue = cv::Rgb(0, 0, 200);
  // The pictures are stored as JPEG: a channel may be off by a little.
  auto near = [](uint32_t a, uint32_t b) {
    return std::abs(cv::RedOf(a) - cv::RedOf(b)) <= 4 && std::abs(cv::GreenOf(a) - cv::GreenOf(b)) <= 4 &&
           std::abs(cv::BlueOf(a) - cv::BlueOf(b)) <= 4;
  };
  const std::string first = studiotest::WritePicture(dir_, "first.bmp", cv::Bitmap32(1200, 900, red));
  const std::string second = studiotest::WritePicture(dir_, "second.bmp", cv::Bitmap32(1200, 900, blue));
  const std::string wide = studiotest::WritePicture(dir_, "wide.bmp", cv::Bitmap32(1200, 200, red));
  const std::string tall = studiotest::WritePicture(dir_, "tall.bmp", cv::Bitmap32(200, 1200, blue));
  cv::studio::MaskCanvas& canvas = window_->Canvas();
  auto canvasCentre = [&] {
    const QImage shot = canvas.viewport()->grab().toImage();
    return shot.pixel(shot.width() / 2, shot.height() / 2) & 0xFFFFFFu;
  };
  ASSERT_TRUE(window_->OpenFile(QString::fromStdString(first)));
  ASSERT_LT(canvas.Zoom(), 1.0);
  EXPECT_TRUE(near(canvasCentre(), red)) << std::hex << canvasCentre();
  ASSERT_TRUE(window_->OpenFile(QString::fromStdString(second)));
  EXPECT_TRUE(near(canvasCentre(), blue)) << std::hex << canvasCentre();

}

// The preview redraws its black bars when the frame changes shape: what it has on screen
// (its backing store, not a fresh paint) at the middle of its left edge is the wide photo's,
// then a bar beside the tall one.
TEST(WaterPreview, BarsFollowTheShapeOfTheFrame) {
  cvtest::TempDir dir;
  cv::studio::StudioDocument doc;
  cv::studio::WaterAnimation animation(doc);
  animation.SetPlaying(false);
  cv::studio::WaterPreview preview(animation);
  preview.resize(400, 300);
  preview.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&preview));
  auto leftEdge = [&] {
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(preview.winId(), 2, 150, 1, 1).toImage();
    return shot.isNull() ? 0xDEADu : shot.pixel(0, 0) & 0xFFFFFFu;
  };
  auto show = [&](const cv::Bitmap32& picture, const char* name) {
    doc.Open(studiotest::WritePicture(dir, name, picture));
    animation.Step();
    QApplication::processEvents();
  };
  show(cv::Bitmap32(800, 100, cv::Rgb(200, 0, 0)), "wide.bmp");
  EXPECT_GT(cv::RedOf(leftEdge()), 150) << std::hex << leftEdge();
  show(cv::Bitmap32(100, 800, cv::Rgb(0, 0, 200)), "tall.bmp");
  EXPECT_EQ(leftEdge(), 0u);
}

// The keys the README promises are the actions' keys on every platform theme.
TEST_F(WindowTest, FileKeysAreThoseTheGuideNames) {
  const std::pair<const char*, QKeySequence> keys[] = {
      {"save", QKeySequence(Qt::CTRL | Qt::Key_S)},
      {"saveAs", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)},
      {"makeScreensaver", QKeySequence(Qt::CTRL | Qt::Key_M)},
  };
  for (const auto& [name, key] : keys)
    EXPECT_TRUE(window_->Action(name)->shortcuts().contains(key)) << name;
}

// Single keys act on the canvas only: with the focus on any other control (a check box
// takes no text, so a window-wide key would fire there) they do nothing.
TEST_F(WindowTest, SingleKeysBelongToTheCanvas) {
  ASSERT_TRUE(window_->OpenFile(QString::fromStdString(Picture("lake.bmp"))));
  auto* perspective = Find<QCheckBox>("perspective");
  perspective->setFocus();
  const bool checked = perspective->isChecked();
  for (Qt::Key key : {Qt::Key_E, Qt::Key_W, Qt::Key_3, Qt::Key_Delete}) QTest::keyClick(perspective, key);
  EXPECT_EQ(window_->Canvas().Tools().Tool, cv::studio::MaskTool::Brush);
  EXPECT_EQ(window_->Canvas().Tools().Layer, 1);
  EXPECT_EQ(perspective->isChecked(), checked);
  window_->Canvas().setFocus();
  QTest::keyClick(&window_->Canvas(), Qt::Key_W);
  EXPECT_EQ(window_->Canvas().Tools().Tool, cv::studio::MaskTool::Wand);
}

// The water panel's layer tab and the Layer box follow each other.
TEST_F(WindowTest, LayerTabAndLayerBoxFollowEachOther) {
  ASSERT_TRUE(window_->OpenFile(QString::fromStdString(Picture("lake.bmp"))));
  auto* tabs = Find<QTabBar>("layerTabs");
  tabs->setCurrentIndex(2);
  EXPECT_EQ(Find<QComboBox>("layerBox")->currentIndex(), 3);
  EXPECT_EQ(window_->Canvas().Tools().Layer, 3);
  Find<QComboBox>("layerBox")->setCurrentIndex(2);
  EXPECT_EQ(tabs->currentIndex(), 1);
}

// The mask goes out as a PNG of layer codes and comes back as one undo step; the Layers
// panel clears a layer as one step, and not while it is locked.
TEST_F(WindowTest, MaskExportImportAndLayerClearing) {
  ASSERT_TRUE(window_->OpenFile(QString::fromStdString(Picture("lake.bmp", 60, 40))));
  cv::studio::StudioDocument& doc = window_->Document();
  doc.BeginMaskEdit();
  doc.TouchMask(cv::FillMaskRect(doc.EditableMask(), {0, 20, 60, 20}, 2));
  doc.EndMaskEdit("lake");
  const cv::Bitmap32 painted = doc.Mask();
  const QString png = QString::fromStdString(dir_.file("mask.png"));
  ASSERT_TRUE(window_->ExportMaskTo(png));

  auto* clear = Find<QToolButton>("layerClear2");
  Find<QCheckBox>("layerLocked2")->setChecked(true);
  EXPECT_FALSE(clear->isEnabled());
  Find<QCheckBox>("layerLocked2")->setChecked(false);
  clear->click();
  EXPECT_EQ(cv::CountLayerPixels(doc.Mask())[2], 0);
  EXPECT_EQ(doc.UndoStack().undoText(), "Clear layer 2");

  ASSERT_TRUE(window_->ImportMaskFrom(png));
  EXPECT_TRUE(doc.Mask() == painted);
  EXPECT_EQ(doc.UndoStack().undoText(), "Import mask");
  doc.UndoStack().undo();
  EXPECT_EQ(cv::CountLayerPixels(doc.Mask())[2], 0);

  // A PNG of another size is refused with a message; the mask stays.
  cvtest::WriteFile(dir_.file("small.png"), cv::EncodeMaskPng(cv::Bitmap32(10, 10, 0)));
  QString message;
  QTimer::singleShot(0, [&message] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      message = box->text();
      box->accept();
    }
  });
  EXPECT_FALSE(window_->ImportMaskFrom(QString::fromStdString(dir_.file("small.png"))));
  EXPECT_TRUE(message.contains("10 x 10")) << message.toStdString();
}

// A preset sets the current layer's waves as one step; the author's own preset is kept by
// name; a layer's waves go through the clipboard into a layer of another project; the
// History panel lists the steps.
TEST_F(WindowTest, PresetsAndCopiedWavesSetALayer) {
  ASSERT_TRUE(window_->OpenFile(QString::fromStdString(Picture("lake.bmp"))));
  cv::studio::ParameterPanel& panel = window_->Parameters();
  cv::studio::StudioDocument& doc = window_->Document();
  const cv::WavePreset& river = cv::BuiltInWavePresets()[1];
  panel.SetCurrentLayer(1);
  ASSERT_TRUE(panel.ApplyPreset(river.name));
  EXPECT_EQ(doc.Fields().Waves[1], river.wave);
  EXPECT_EQ(doc.UndoStack().undoText(), QString("Preset River on layer 2"));
  EXPECT_FALSE(panel.ApplyPreset("No such preset"));

  cv::studio::ProjectFields f = doc.Fields();
  f.Waves[1].Amplitude = 17;
  doc.EditFields(f, "amplitude");
  panel.SavePreset("My pond");
  EXPECT_TRUE(panel.PresetNames().contains("My pond"));
  panel.SetCurrentLayer(3);
  ASSERT_TRUE(panel.ApplyPreset("My pond"));
  EXPECT_EQ(doc.Fields().Waves[3], f.Waves[1]);

  panel.SetCurrentLayer(1);
  window_->Action("copyLayer")->trigger();
  StudioWindow other;
  ASSERT_TRUE(other.OpenFile(QString::fromStdString(Picture("other.bmp"))));
  other.Parameters().SetCurrentLayer(2);
  other.Action("pasteLayer")->trigger();
  EXPECT_EQ(other.Document().Fields().Waves[2], f.Waves[1]);
  other.Document().UndoStack().setClean();

  auto* history = Find<QUndoView>("historyView");
  EXPECT_EQ(history->stack(), &doc.UndoStack());
  EXPECT_EQ(history->model()->rowCount(), doc.UndoStack().count() + 1);  // with the "Opened" row
}

// Every action with a key names it in its tooltip, and the manual lists every tool with its
// key and use.
TEST_F(WindowTest, TooltipsAndTheManualNameTheKeys) {
  int withKeys = 0;
  for (const QAction* a : window_->findChildren<QAction*>()) {
    if (a->shortcut().isEmpty() || a->text().isEmpty()) continue;
    ++withKeys;
    EXPECT_TRUE(a->toolTip().contains(a->shortcut().toString(QKeySequence::NativeText)))
        << a->objectName().toStdString() << ": " << a->toolTip().toStdString();
  }
  EXPECT_GT(withKeys, 20);
  const QString manual = window_->ManualHtml();
  for (const char* name : {"toolBrush", "toolWand", "toolLasso", "toolSelectRectangle", "selectAll", "fillSelection", "saveAs"}) {
    const QAction* a = window_->Action(name);
    EXPECT_TRUE(manual.contains(QString(a->text()).remove('&').remove(QChar(0x2026)).toHtmlEscaped())) << name;
    EXPECT_TRUE(manual.contains(a->shortcut().toString(QKeySequence::NativeText).toHtmlEscaped())) << name;
  }
  EXPECT_TRUE(window_->Action("manual")->shortcuts().contains(QKeySequence(Qt::Key_F1)));
}

// Values a file holds beyond what the panel offers are shown and kept, not clamped.
TEST_F(WindowTest, OutOfRangeValuesFromAFileAreKept) {
  const cv::Bitmap32 picture = studiotest::PatternPicture(60, 40);
  std::array<cv::WaveParams, 4> waves{};
  // These numbers and the weather below include values far outside the usual ranges, such as an
  // amplitude of 5000 and a jitter of -4.
  waves[0] = {5000, 7, 400, 3, 1, 2, 0, 0, 0, -4, 0};
  const std::string path = studiotest::WriteProject(dir_, "odd.cvp", picture, cv::Bitmap32(60, 40), waves,
                                                    {7, -5, 40, 500, 1000, 0});
  ASSERT_TRUE(window_->OpenFile(QString::fromStdString(path)));
  EXPECT_EQ(Find<QSpinBox>("amplitude")->value(), 5000);
  EXPECT_EQ(Find<QSpinBox>("phaseStep")->value(), 400);
  EXPECT_EQ(Find<QSpinBox>("cycleDegrees")->value(), 0);
  EXPECT_EQ(Find<QSpinBox>("jitter")->value(), -4);
  EXPECT_EQ(Find<QSpinBox>("weatherCount")->value(), -5);
  // A weather kind without an entry of its own is shown as its number.
  EXPECT_EQ(Find<QComboBox>("weatherKind")->currentText(), "7");
  // Filling the panel must not send values back to the document. A spin box that clamped 5000 and
  // reported the change would make the project modified just by opening it.
  EXPECT_FALSE(window_->isWindowModified());
  window_->Save();
  EXPECT_EQ(cvtest::ReadFile(path), cvtest::ReadFile(dir_.file("odd.cvp")));
  cv::PictureProject saved;
  saved.Load(path);
  // All four layers are compared, so the values the panel does not show at the moment are covered
  // too.
  EXPECT_EQ(saved.Waves, waves);
}

// The preview shows edits at once: the waves of a painted layer move its pixels, and only
// its pixels, as soon as the layer has an amplitude.
TEST_F(WindowTest, EditsReachThePreviewAtOnce) {
  ASSERT_TRUE(window_->OpenFile(QString::fromStdString(Picture("lake.jpg", 160, 120))));
  cv::studio::WaterAnimation& animation = window_->Animation();
  animation.SetSeed(7);
  animation.SetPlaying(false);
  cv::studio::StudioDocument& doc = window_->Document();
  // No weather, and no amplitude on any layer.
  cv::studio::ProjectFields f = doc.Fields();
  for (auto& w : f.Waves) w.Amplitude = 0;
  f.Weather.Kind = cv::kWeatherNone;
  doc.EditFields(f, "still");
  animation.Step();
  EXPECT_TRUE(animation.Frame() == doc.Picture());
  ASSERT_EQ(animation.FrameNumber(), 1u);

  doc.BeginMaskEdit();
  doc.TouchMask(cv::FillMaskRect(doc.EditableMask(), {0, 60, 160, 60}, 1));
  doc.EndMaskEdit("lake");
  Find<QSpinBox>("amplitude")->setValue(6);
  // The paused preview draws one frame once the edits of this turn are done.
  QTRY_COMPARE(animation.FrameNumber(), 2u);
  const cv::Bitmap32& frame = animation.Frame();
  ASSERT_EQ(frame.Width(), 160);
  int changedAbove = 0, changedBelow = 0;
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 160; ++x)
      if (frame.Pixel(x, y) != doc.Picture().Pixel(x, y)) ++(y < 60 ? changedAbove : changedBelow);
  EXPECT_EQ(changedAbove, 0);
  EXPECT_GT(changedBelow, 500);

  // It is the renderer's own frame: a frame of the unpainted project, the painted rows
  // handed over, a frame of the painted one.
  ASSERT_EQ(animation.Quality(), cv::WaterQuality::Smooth) << "the studio previews smooth water";
  const std::unique_ptr<cv::WaterSurface> reference = cv::MakeWater(animation.Quality());
  cv::PictureProject copy = doc.Project();
  copy.RegionMask.Fill(cv::RegionPixelOf(0));
  reference->SetSeed(7);
  reference->Start(copy);
  reference->NextFrame();
  copy.RegionMask = doc.Mask();
  reference->MaskChanged(60, 119);
  reference->NextFrame();
  EXPECT_TRUE(frame == reference->DisplayFrame());
}

// Water > Smooth Water chooses the quality the preview draws (and Make Screensaver starts
// from): a renderer of that quality takes over at once, the seed kept.
TEST_F(WindowTest, SmoothWaterChoosesThePreviewsQuality) {
  ASSERT_TRUE(window_->OpenFile(QString::fromStdString(Picture("lake.bmp"))));
  cv::studio::WaterAnimation& animation = window_->Animation();
  window_->Action("play")->trigger();  // pause
  animation.SetSeed(3);
  QAction* smooth = window_->Action("smoothWater");
  ASSERT_NE(smooth, nullptr);
  EXPECT_TRUE(smooth->isChecked());
  EXPECT_EQ(animation.Quality(), cv::WaterQuality::Smooth);
  cv::studio::StudioDocument& doc = window_->Document();
  doc.BeginMaskEdit();
  doc.TouchMask(cv::FillMaskRect(doc.EditableMask(), {0, 60, 160, 60}, 1));
  doc.EndMaskEdit("lake");
  animation.Step();
  for (const bool on : {false, true}) {
    const uint64_t before = animation.FrameNumber();
    smooth->setChecked(on);
    const cv::WaterQuality quality = on ? cv::WaterQuality::Smooth : cv::WaterQuality::Classic;
    EXPECT_EQ(animation.Quality(), quality);
    EXPECT_EQ(animation.Renderer().Quality(), quality);
    EXPECT_EQ(animation.FrameNumber(), before + 1) << "the new quality shows at once";
    const std::unique_ptr<cv::WaterSurface> reference = cv::MakeWater(quality);
    reference->SetSeed(3);
    reference->Start(doc.Project());
    reference->NextFrame();
    EXPECT_TRUE(animation.Frame() == reference->DisplayFrame()) << (on ? "smooth" : "classic");
  }
}

// The water runs only while it can be seen and play is on: hiding the preview stops it, showing it
// beside or over the canvas starts it again.
TEST_F(WindowTest, PreviewPlacementDecidesWhereTheWaterRuns) {
  ASSERT_TRUE(window_->OpenFile(QString::fromStdString(Picture("lake.bmp"))));
  cv::studio::WaterAnimation& animation = window_->Animation();
  window_->SetPlacement(PreviewPlacement::Beside);
  EXPECT_TRUE(animation.Running());
  window_->SetPlacement(PreviewPlacement::Hidden);
  EXPECT_FALSE(animation.Running());
  window_->SetPlacement(PreviewPlacement::Over);
  EXPECT_TRUE(animation.Running());
  // The canvas shows the water frames: after some frames its picture is the frame's.
  QTRY_VERIFY(animation.FrameNumber() > 3);
  window_->Action("play")->trigger();  // pause
  EXPECT_FALSE(animation.Running());
  // The action's check mark follows the playing state, so the second trigger resumes.
  EXPECT_FALSE(window_->Action("play")->isChecked());
  window_->Action("play")->trigger();
  EXPECT_TRUE(animation.Running());
}


// Closing the studio while its full-screen preview still runs ends the engine; the engine's end
// must not reach the window's parts that are already gone (under AddressSanitizer a use after
// free otherwise).
TEST_F(WindowTest, ClosingWhileTheFullScreenPreviewRunsEndsItQuietly) {
  ASSERT_TRUE(window_->OpenFile(QString::fromStdString(Picture("lake.jpg", 160, 120))));
  // An engine that runs until it is killed, as a show does until input.
  const std::string engine = dir_.file("engine");
  cvtest::WriteFile(engine, "#!/bin/sh\nexec sleep 60\n");
  std::filesystem::permissions(engine, std::filesystem::perms::owner_all);
  window_->FullScreen().SetEngine(engine);
  window_->Animation().SetPlaying(true);
  window_->Action("fullScreen")->trigger();
  ASSERT_TRUE(window_->FullScreen().Running());
  EXPECT_FALSE(window_->Animation().Playing());
  window_.reset();
}

}  // namespace
