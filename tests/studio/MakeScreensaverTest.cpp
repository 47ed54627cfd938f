// "Make Screensaver…" and the full-screen preview's package: what the dialog's fields say is
// what the screensaver holds, read back with cvtool as the runtime reads it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QSpinBox>
#include <QFileInfo>
#include <QTest>
#include <QTimer>

#include "common/TestUtil.h"
#include "picture/MaskEditing.h"
#include "shell/IniFile.h"
#include "studio/FullScreenPreview.h"
#include "studio/MakeScreensaverDialog.h"
#include "studio/StudioDocument.h"
#include "studio/StudioTestUtil.h"

namespace fs = std::filesystem;
using cv::studio::MakeScreensaverDialog;

namespace {

// Fills in the screensaver dialog through its setters and named widgets, has it write a package,
// and compares what the built cvtool reports about that package with what was entered. The fixture
// supplies a project, two pictures and two sound files in a temporary directory that also receives
// the output. ReadSettings and Unpack run the tool as a separate process, so the checks cover the
// written file and not the dialog's memory. A test that expects an error must queue
// AnswerNextMessage before the action, because the message box blocks until it is answered.
std::string Tool() { return (cvtest::BinaryDir() / "src" / "app" / "cvtool").string(); }
std::string Engine() { return (cvtest::BinaryDir() / "src" / "app" / "cvsaver").string(); }

// `cvtool settings FILE`: the Key=value lines before [FileList], and the list's lines.
struct PackedSettings {
  std::map<std::string, std::string> values;
  std::vector<std::string> files;
};
// Makes one pass with a single switch: once [FileList] is seen, the remaining lines belong to the
// list. A failed run is recorded as a test failure, but whatever was printed is still parsed.
PackedSettings ReadSettings(const std::string& file, const cvtest::TempDir& dir) {
  const cvtest::RunResult r = cvtest::Run({Tool(), "settings", file}, {"TMPDIR=" + dir.path().string()});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  PackedSettings s;
  std::istringstream lines(r.out);
  bool list = false;
  for (std::string line; std::getline(lines, line);) {
    if (line == "[FileList]") {
      list = true;
    } else if (list) {
      // List lines contain "=" too, as in "pond.cvp=TRUE", so this branch has to come before the
      // key and value split and keeps the line whole.
      s.files.push_back(line);
    } else if (const size_t eq = line.find('='); eq != std::string::npos) {
      // Splits at the first "=", so a value may contain more of them. A repeated key keeps its
      // last value.
      s.values[line.substr(0, eq)] = line.substr(eq + 1);
    }
  }
  return s;
}

// `cvtool unpack FILE DIR`: the extracted files by name.
std::map<std::string, std::string> Unpack(const std::string& file, const cvtest::TempDir& dir) {
  const fs::path into = dir.path() / "unpacked";
  // Empties the directory left by an earlier call in the same test, so no old file can pass for
  // one from this package.
  fs::remove_all(into);
  const cvtest::RunResult r = cvtest::Run({Tool(), "unpack", file, into.string()}, {"TMPDIR=" + dir.path().string()});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  std::map<std::string, std::string> files;
  // Reads the top level only and keys each file by its bare name.
  for (const auto& entry : fs::directory_iterator(into)) files[entry.path().filename().string()] = cvtest::ReadFile(entry.path());
  return files;
}

// Clicks the first button of the next message box the code under test shows, and keeps its
// text. Make packs in an event loop of its own, so the box may come some turns later.
void AnswerNextMessage(QString* text, int turnsLeft = 2000) {
  QTimer::singleShot(turnsLeft == 2000 ? 0 : 5, [text, turnsLeft] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box && turnsLeft > 0) return AnswerNextMessage(text, turnsLeft - 1);
    ASSERT_NE(box, nullptr);
    if (text) *text = box->text();
    box->buttons().front()->click();
  });
}

// Each test gets its own directory and dialog. Members are destroyed in reverse order, so the
// dialog goes before the directory that holds its files.
class MakeScreensaverTest : public testing::Test {
 protected:
  void SetUp() override {
    const cv::Bitmap32 picture = studiotest::PatternPicture(64, 48);
    cv::Bitmap32 mask(64, 48);
    cv::FillMaskRect(mask, {0, 24, 64, 24}, 1);
    pond_ = studiotest::WriteProject(dir_, "pond.cvp", picture, mask, {}, {});  // names pond.wav
    // Four bytes are no playable sound, but these tests look only at whether and under what name a
    // file is packed.
    cvtest::WriteFile(dir_.file("pond.wav"), std::string("RIFF"));
    cvtest::WriteFile(dir_.file("tune.wav"), std::string("RIFF"));
    meadow_ = studiotest::WritePicture(dir_, "meadow.jpg", picture);
    sky_ = studiotest::WritePicture(dir_, "sky.png", picture);
    dialog_.SetEngine(Engine());
  }
  // Looks up a child by type and object name, so renaming a widget in the dialog breaks the tests
  // that ask for it. EXPECT is used because ASSERT cannot return from a function with a result.
  template <typename T>
  T* Find(const char* name) {
    T* w = dialog_.findChild<T*>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
  }

  cvtest::TempDir dir_;
  std::string pond_, meadow_, sky_;
  MakeScreensaverDialog dialog_;
};

TEST_F(MakeScreensaverTest, TheFieldsBecomeTheScreensaversSettingsAndList) {
  dialog_.SetPictures({QString::fromStdString(pond_), QString::fromStdString(meadow_), QString::fromStdString(sky_)});
  // The author moves the last picture up one place.
  auto* list = Find<QListWidget>("pictureList");
  list->setCurrentRow(2);
  Find<QPushButton>("moveUp")->click();
  EXPECT_EQ(dialog_.Pictures(), QStringList({QString::fromStdString(pond_), QString::fromStdString(sky_),
                                             QString::fromStdString(meadow_)}));
  dialog_.SetMusicFiles({QString::fromStdString(dir_.file("tune.wav"))});
  dialog_.SetProductName("Pond Life");
  Find<QLineEdit>("publisher")->setText("Ann Author");
  Find<QLineEdit>("website")->setText("https://example.org/pond");
  Find<QSpinBox>("duration")->setValue(25);
  Find<QCheckBox>("transition")->setChecked(false);
  auto* order = Find<QComboBox>("order");
  order->setCurrentIndex(order->findData(0));  // random
  auto* size = Find<QComboBox>("size");
  size->setCurrentIndex(size->findData(0));  // original size
  dialog_.SetSpeed(200);
  const std::string out = dir_.file("Pond Life.scr");
  dialog_.SetOutput(QString::fromStdString(out));
  ASSERT_TRUE(dialog_.Make());

  struct stat st {};
  ASSERT_EQ(stat(out.c_str(), &st), 0);
  EXPECT_NE(st.st_mode & S_IXUSR, 0u) << "a screensaver is a program";
  const PackedSettings s = ReadSettings(out, dir_);
  const std::map<std::string, std::string> expected = {
      {"ProductName", "Pond Life"}, {"Publisher", "Ann Author"}, {"Website", "https://example.org/pond"},
      {"Duration", "25"},           {"Transition", "0"},         {"ShowImageMode", "0"},
      {"Stretch", "0"},             {"Speed", "200"},            {"Music", "1"},
      {"MusicFile", "tune.wav;"},   {"Sound", "1"},              {"Random", "1"},
      {"WaterQuality", "1"}};  // smooth unless the author chooses classic
  for (const auto& [key, value] : expected) EXPECT_EQ(s.values.at(key), value) << key;
  EXPECT_EQ(s.files, std::vector<std::string>({"pond.cvp=TRUE", "sky.png=TRUE", "meadow.jpg=TRUE"}));
  // The project's water sound travels with it; the standard windows are the form.
  const auto files = Unpack(out, dir_);
  EXPECT_EQ(files.count("pond.wav"), 1u);
  EXPECT_EQ(files.count("tune.wav"), 1u);
  EXPECT_EQ(files.at("pond.cvp"), cvtest::ReadFile(pond_));
  EXPECT_NE(files.at("CVGUI.cvu").find("MainWindow"), std::string::npos);
}

// The Water quality choice: what the studio previews (SetWaterQuality), then the author's.
TEST_F(MakeScreensaverTest, TheWaterQualityChoiceIsStored) {
  dialog_.SetPictures({QString::fromStdString(pond_)});
  auto stored = [&] {
    std::string value;
    cv::IniDocument(dialog_.Request().settingsText).Find("Default", "WaterQuality", value);
    return value;
  };
  auto* water = Find<QComboBox>("water");
  EXPECT_EQ(water->currentData().toInt(), static_cast<int>(cv::WaterQuality::Smooth));
  EXPECT_EQ(stored(), "1");
  dialog_.SetWaterQuality(cv::WaterQuality::Classic);
  EXPECT_EQ(stored(), "0");
  water->setCurrentIndex(water->findData(static_cast<int>(cv::WaterQuality::Smooth)));
  EXPECT_EQ(stored(), "1");
}

// Remove, Move Up and Move Down act on the selected entry: with none selected, or where the
// move has nowhere to go, the button is off; removing the selected entry turns Remove off again.
TEST_F(MakeScreensaverTest, ListButtonsFollowTheSelection) {
  dialog_.SetPictures({QString::fromStdString(pond_), QString::fromStdString(meadow_)});
  dialog_.SetMusicFiles({QString::fromStdString(dir_.file("tune.wav")), QString::fromStdString(dir_.file("pond.wav"))});
  struct Case {
    const char* list;
    const char* remove;
  };
  for (const Case c : {Case{"pictureList", "removePictures"}, Case{"musicList", "removeMusic"}}) {
    SCOPED_TRACE(c.list);
    auto* list = Find<QListWidget>(c.list);
    auto* remove = Find<QPushButton>(c.remove);
    list->clearSelection();
    EXPECT_FALSE(remove->isEnabled()) << "nothing is selected";
    list->setCurrentRow(1);
    // Clicking a disabled button does nothing, so the test stops here if the button is off instead
    // of going on to a misleading count.
    ASSERT_TRUE(remove->isEnabled());
    remove->click();
    EXPECT_EQ(list->count(), 1);
    // Qt can move the current row to the remaining entry when one is removed, so the selection is
    // cleared explicitly before the button is checked.
    list->clearSelection();
    EXPECT_FALSE(remove->isEnabled());
  }
  // The loop above removed a picture, so the list is set again. Row 2 is the last one only if this
  // call replaces the old entries instead of adding to them.
  dialog_.SetPictures({QString::fromStdString(pond_), QString::fromStdString(meadow_), QString::fromStdString(sky_)});
  auto* list = Find<QListWidget>("pictureList");
  // The first row cannot go up, the last cannot go down, and the middle one can do both.
  const struct {
    int row;
    bool up, down;
  } moves[] = {{0, false, true}, {1, true, true}, {2, true, false}};
  for (const auto& m : moves) {
    list->setCurrentRow(m.row);
    EXPECT_EQ(Find<QPushButton>("moveUp")->isEnabled(), m.up) << "row " << m.row;
    EXPECT_EQ(Find<QPushButton>("moveDown")->isEnabled(), m.down) << "row " << m.row;
  }
}

TEST_F(MakeScreensaverTest, TheAuthorsFormFileIsCarried) {
  const std::string form = (cvtest::SourceDir() / "tools" / "demo" / "Demo.cvu").string();
  dialog_.SetPictures({QString::fromStdString(meadow_)});
  dialog_.SetFormFile(QString::fromStdString(form));
  dialog_.SetOutput(QString::fromStdString(dir_.file("meadow.scr")));
  ASSERT_TRUE(dialog_.Make());
  // The form is packed under the fixed name CVGUI.cvu, whatever the chosen file was called, with
  // its contents unchanged.
  EXPECT_EQ(Unpack(dir_.file("meadow.scr"), dir_).at("CVGUI.cvu"), cvtest::ReadFile(form));
}

TEST_F(MakeScreensaverTest, AFolderAddsItsPicturesAndMusicInNameOrder) {
  const fs::path folder = dir_.path() / "Summer 2024";
  fs::create_directory(folder);
  const std::string sample = studiotest::WritePicture(dir_, "sample.jpg", studiotest::PatternPicture(8, 8));
  for (const char* name : {"img10.jpg", "img2.jpg", "img1.jpg"}) fs::copy_file(sample, folder / name);
  fs::create_directory(folder / "music");
  cvtest::WriteFile(folder / "music" / "song.ogg", std::string("OggS"));
  cvtest::WriteFile(folder / "pond.wav", std::string("RIFF"));  // a water sound, not music
  cvtest::WriteFile(folder / "notes.txt", std::string("not shown"));
  dialog_.AddFolder(QString::fromStdString(folder.string()));
  QStringList names;
  for (const QString& p : dialog_.Pictures()) names << QFileInfo(p).fileName();
  EXPECT_EQ(names, QStringList({"img1.jpg", "img2.jpg", "img10.jpg"}));
  ASSERT_EQ(dialog_.MusicFiles().size(), 1);
  EXPECT_TRUE(dialog_.MusicFiles().front().endsWith("music/song.ogg"));
  EXPECT_EQ(Find<QLineEdit>("productName")->text(), "Summer 2024");
}

TEST_F(MakeScreensaverTest, AFailureIsShownAndLeavesNoFile) {
  // The first picture exists and the second does not, so the failure has to be noticed even though
  // the list starts with a usable file.
  dialog_.SetPictures({QString::fromStdString(meadow_), QString::fromStdString(dir_.file("gone.jpg"))});
  const std::string out = dir_.file("broken.scr");
  dialog_.SetOutput(QString::fromStdString(out));
  QString message;
  // Queued before Make, which does not return while its message box is open.
  AnswerNextMessage(&message);
  EXPECT_FALSE(dialog_.Make());
  EXPECT_TRUE(message.contains("gone.jpg")) << message.toStdString();
  EXPECT_FALSE(fs::exists(out));
  // Searching for the name anywhere in each entry also catches a partial file with something
  // added, such as "broken.scr.tmp".
  for (const auto& entry : fs::directory_iterator(dir_.path()))
    EXPECT_EQ(entry.path().filename().string().find("broken.scr"), std::string::npos) << entry.path();
}

// A water sound picked anywhere (the editor keeps its path) travels with the project under
// its bare name, where the show looks it up; the dialog says where each sound came from.
TEST_F(MakeScreensaverTest, AWaterSoundPickedAnywhereTravels) {
  fs::create_directories(dir_.path() / "sounds");
  const std::string surf = dir_.file("sounds/surf.wav");
  cvtest::WriteFile(surf, std::string("RIFF surf"));
  cv::studio::StudioDocument doc;
  doc.Open(pond_);
  cv::studio::ProjectFields f = doc.Fields();
  f.SoundFile = surf;
  doc.EditFields(f, "sound");
  doc.Save(pond_);
  dialog_.SetPictures({QString::fromStdString(pond_)});
  const std::string out = dir_.file("surf.scr");
  dialog_.SetOutput(QString::fromStdString(out));
  ASSERT_TRUE(dialog_.Make());
  const auto files = Unpack(out, dir_);
  ASSERT_EQ(files.count("surf.wav"), 1u);
  EXPECT_EQ(files.at("surf.wav"), "RIFF surf");
  EXPECT_EQ(files.count("pond.wav"), 0u);
  EXPECT_EQ(dialog_.SoundLines(), std::vector<std::string>{"water sound \"surf.wav\" of pond.cvp from " + surf});
}

// Make checks the files before it writes anything and names each bad one: a text file
// named .jpg, a damaged project.
TEST_F(MakeScreensaverTest, BadFilesAreNamedBeforeAnythingIsWritten) {
  cvtest::WriteFile(dir_.file("notes.jpg"), std::string("shopping list: bread, milk"));
  cvtest::WriteFile(dir_.file("broken.cvp"), std::string("CV060697 and then nothing"));
  dialog_.SetPictures({QString::fromStdString(meadow_), QString::fromStdString(dir_.file("notes.jpg")),
                       QString::fromStdString(dir_.file("broken.cvp"))});
  const std::string out = dir_.file("checked.scr");
  dialog_.SetOutput(QString::fromStdString(out));
  QString message;
  AnswerNextMessage(&message);
  EXPECT_FALSE(dialog_.Make());
  EXPECT_TRUE(message.contains("notes.jpg is not a JPEG picture")) << message.toStdString();
  EXPECT_TRUE(message.contains("broken.cvp")) << message.toStdString();
  EXPECT_FALSE(message.contains("meadow.jpg")) << message.toStdString();
  EXPECT_FALSE(fs::exists(out));

  // A project whose water sound is nowhere is named too.
  fs::remove(dir_.file("pond.wav"));
  dialog_.SetPictures({QString::fromStdString(pond_)});
  AnswerNextMessage(&message);
  EXPECT_FALSE(dialog_.Make());
  EXPECT_TRUE(message.contains("water sound \"pond.wav\" of pond.cvp not found")) << message.toStdString();
  EXPECT_FALSE(fs::exists(out));
}

// Add Folder lists the pictures at once with placeholders; their pictures are made on worker
// threads and arrive through the event loop, so the window never waits for the decoder.
TEST_F(MakeScreensaverTest, AddFolderMakesItsPicturesOffTheWindowsThread) {
  const fs::path folder = dir_.path() / "many";
  fs::create_directory(folder);
  const std::string sample = studiotest::WritePicture(dir_, "big.jpg", studiotest::PatternPicture(800, 600));
  for (int i = 0; i < 24; ++i) fs::copy_file(sample, folder / ("photo" + std::to_string(i) + ".jpg"));
  dialog_.AddFolder(QString::fromStdString(folder.string()));
  auto* list = Find<QListWidget>("pictureList");
  ASSERT_EQ(list->count(), 24);
  const qint64 placeholder = list->item(0)->icon().cacheKey();
  for (int i = 0; i < list->count(); ++i) EXPECT_EQ(list->item(i)->icon().cacheKey(), placeholder) << i;
  EXPECT_EQ(dialog_.IconsPending(), 24);
  for (int waited = 0; dialog_.IconsPending() > 0 && waited < 20000; waited += 10) QTest::qWait(10);
  ASSERT_EQ(dialog_.IconsPending(), 0);
  for (int i = 0; i < list->count(); ++i) EXPECT_NE(list->item(i)->icon().cacheKey(), placeholder) << i;
}

// The Ready message names the pictures over 8000 pixels on a side as slow to show (their
// headers are read, the pictures not decoded), and says where each sound came from.
TEST_F(MakeScreensaverTest, TheReadyMessageNamesSlowPicturesAndTheSounds) {
  const std::string wide = studiotest::WritePicture(dir_, "wide.jpg", cv::Bitmap32(8100, 8, 0x336699));
  const std::string tall = studiotest::WritePicture(dir_, "tall.png", cv::Bitmap32(8, 8001, 0x336699));
  const std::string fine = studiotest::WritePicture(dir_, "fine.jpg", cv::Bitmap32(8000, 8, 0x336699));
  dialog_.SetPictures({QString::fromStdString(pond_), QString::fromStdString(wide), QString::fromStdString(tall),
                       QString::fromStdString(fine)});
  dialog_.SetOutput(QString::fromStdString(dir_.file("slow.scr")));
  QString message;
  AnswerNextMessage(&message);
  static_cast<QDialog&>(dialog_).accept();  // the Make button
  EXPECT_TRUE(message.contains("wide.jpg (8100 x 8)")) << message.toStdString();
  EXPECT_TRUE(message.contains("tall.png (8 x 8001)")) << message.toStdString();
  EXPECT_FALSE(message.contains("fine.jpg")) << message.toStdString();
  EXPECT_TRUE(message.contains("water sound &quot;pond.wav&quot; of pond.cvp from ")) << message.toStdString();
}

// The suggested file follows the product's name as the author renames it; a file the author
// typed is theirs and stays.
TEST_F(MakeScreensaverTest, TheSuggestedFileFollowsTheName) {
  struct Case {
    const char* output;
    bool authorTypes;
    const char* expected;
  };
  const Case cases[] = {
      {"/shows/pier.scr", false, "/shows/Lakes at dusk.scr"},
      {"/shows/pier.scr", true, "/shows/mine.scr"},
      {"/shows/other.scr", false, "/shows/other.scr"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    MakeScreensaverDialog dialog;
    dialog.SetProductName("pier");
    dialog.SetOutput(c.output);
    auto* output = dialog.findChild<QLineEdit*>("output");
    auto* name = dialog.findChild<QLineEdit*>("productName");
    if (c.authorTypes) {
      output->selectAll();
      QTest::keyClicks(output, "/shows/mine.scr");
    }
    name->selectAll();
    QTest::keyClicks(name, "Lakes at dusk");
    EXPECT_EQ(output->text().toStdString(), c.expected);
  }
}

// The Ready message's commands can be pasted into a shell: a path with blanks or quotes is
// quoted, a plain one is left as it is.
TEST_F(MakeScreensaverTest, TheReadyMessagesCommandsAreShellWords) {
  const std::pair<const char*, const char*> cases[] = {
      {"plain.scr", "DIR/plain.scr /s"},
      {"Lakes at dusk.scr", "'DIR/Lakes at dusk.scr' /s"},
      {"Tom's lakes.scr", "'DIR/Tom'\\''s lakes.scr' /s"},
  };
  for (const auto& [file, command] : cases) {
    SCOPED_TRACE(file);
    dialog_.SetPictures({QString::fromStdString(meadow_)});
    dialog_.SetOutput(QString::fromStdString(dir_.file(file)));
    QString message;
    AnswerNextMessage(&message);
    static_cast<QDialog&>(dialog_).accept();
    const QString expected = QString(command).replace("DIR", QString::fromStdString(dir_.path().string()));
    EXPECT_TRUE(message.contains(expected.toHtmlEscaped())) << message.toStdString();
  }
}

// A big show packs on a worker thread behind a progress bar: the bar moves while the window's
// thread keeps turning, a second Make waits its turn, and Cancel (the bar's or the dialog's)
// stops the pack and leaves nothing at the output path. The
// pack is held at its halfway point until the bar has shown it, so the test does not race it.
TEST_F(MakeScreensaverTest, ABigShowShowsItsProgressAndCancelLeavesNoFile) {
  const std::string big = dir_.file("surf.wav");
  cvtest::WriteFile(big, "RIFF" + std::string(24 << 20, 'w'));
  enum class End { Made, BarsCancel, DialogsCancel };
  for (const End end : {End::Made, End::BarsCancel, End::DialogsCancel}) {
    const bool cancel = end != End::Made;
    SCOPED_TRACE(static_cast<int>(end));
    const std::string out = dir_.file(cancel ? "cancelled.scr" : "made.scr");
    dialog_.SetPictures({QString::fromStdString(meadow_)});
    dialog_.SetMusicFiles({QString::fromStdString(big)});
    dialog_.SetOutput(QString::fromStdString(out));
    std::atomic<bool> shown{false};
    dialog_.SetPacker([&shown](const cv::PackRequest& request, const cv::PackProgress& progress) {
      bool held = false;
      cv::PackScreensaver(request, [&](uint64_t done, uint64_t total) {
        bool go = progress(done, total);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (; !held && go && done * 2 >= total && !shown && std::chrono::steady_clock::now() < until;
             go = progress(done, total))
          std::this_thread::sleep_for(std::chrono::milliseconds(2));
        held = held || done * 2 >= total;
        return go;
      });
    });
    int seen = -1, maximum = 0, turns = 0;
    QTimer watch;
    watch.setInterval(10);
    QObject::connect(&watch, &QTimer::timeout, [&] {
      ++turns;
      auto* bar = dialog_.findChild<QProgressDialog*>("makeProgress");
      if (!bar || !bar->isVisible() || bar->value() <= 0 || seen >= 0) return;
      seen = bar->value();
      maximum = bar->maximum();
      EXPECT_FALSE(dialog_.Make());  // one pack at a time
      if (end == End::BarsCancel) bar->findChild<QPushButton*>()->click();
      if (end == End::DialogsCancel) static_cast<QDialog&>(dialog_).reject();  // its Cancel, or Escape
      shown = true;
    });
    watch.start();
    EXPECT_EQ(dialog_.Make(), !cancel);
    watch.stop();
    EXPECT_GT(seen, 0);
    EXPECT_LT(seen, maximum);
    EXPECT_GT(turns, 10);  // the window's thread kept turning while the pack ran
    if (cancel) {
      for (const auto& entry : fs::directory_iterator(dir_.path()))
        EXPECT_EQ(entry.path().filename().string().find("cancelled.scr"), std::string::npos) << entry.path();
    } else {
      EXPECT_EQ(Unpack(out, dir_).at("surf.wav").size(), fs::file_size(big));
    }
  }
}

// The engine found by default is refused when it is a sanitizer build (the one of this test
// tree is), as cvtool pack refuses it; the same engine named explicitly is used.
TEST_F(MakeScreensaverTest, ASanitizerEngineIsRefusedUnlessNamed) {
  MakeScreensaverDialog dialog;
  dialog.SetDefaultEngine(Engine());
  dialog.SetPictures({QString::fromStdString(meadow_)});
  const std::string out = dir_.file("fat.scr");
  dialog.SetOutput(QString::fromStdString(out));
  QString message;
  AnswerNextMessage(&message);
  EXPECT_FALSE(dialog.Make());
  EXPECT_TRUE(message.contains("is a sanitizer or fuzzing build")) << message.toStdString();
  EXPECT_TRUE(message.contains("--engine")) << message.toStdString();
  EXPECT_FALSE(fs::exists(out));
  dialog.SetEngine(Engine());
  EXPECT_TRUE(dialog.Make());
  EXPECT_TRUE(fs::exists(out));
}

// The full-screen preview runs the engine on a package of the project as it is in the
// editor, unsaved edits included, with its water sound and the chosen speed.
TEST_F(MakeScreensaverTest, PreviewPackageHoldsTheEditedProject) {
  cv::studio::StudioDocument doc;
  doc.Open(pond_);
  doc.BeginMaskEdit();
  doc.TouchMask(cv::PaintDab(doc.EditableMask(), 10, 10, 3, 2));
  doc.EndMaskEdit("dab");
  // Older projects name their sound with a whole Windows path; its file name part counts.
  cv::studio::ProjectFields fields = doc.Fields();
  fields.SoundFile = "C:\\Program Files\\Sounds\\pond.wav";
  doc.EditFields(fields, "sound");
  const cvtest::TempDir folder;
  const cv::PackRequest request = cv::studio::PreviewRequest(doc, 240, folder.path().string());
  cv::PackScreensaver(request);
  EXPECT_TRUE(request.packageOnly);
  const PackedSettings s = ReadSettings(request.output, dir_);
  EXPECT_EQ(s.values.at("Speed"), "240");
  EXPECT_EQ(s.values.at("Stretch"), "1");
  EXPECT_EQ(s.values.at("Proportional"), "1");
  EXPECT_EQ(s.values.at("WaterQuality"), "1");
  std::string classic;
  cv::IniDocument(cv::studio::PreviewRequest(doc, 240, folder.path().string(), cv::WaterQuality::Classic).settingsText)
      .Find("Default", "WaterQuality", classic);
  EXPECT_EQ(classic, "0");
  EXPECT_EQ(s.files, std::vector<std::string>({"preview.cvp=TRUE"}));
  const auto files = Unpack(request.output, dir_);
  EXPECT_EQ(files.count("pond.wav"), 1u);
  const std::vector<uint8_t> edited = cv::CvpBytes(doc.Content());
  EXPECT_EQ(files.at("preview.cvp"), std::string(edited.begin(), edited.end()));
}

}  // namespace
