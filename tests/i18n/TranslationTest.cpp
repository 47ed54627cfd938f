// The German translation under LANG=de_DE.UTF-8 and the untouched English texts under LANG=C:
// the same tables, checked in two processes (see CMakeLists.txt), since the language of a
// process is chosen once at its start.
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <clocale>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/ScopedEnv.h"
#include "common/TestUtil.h"
#include "config/FormBuilder.h"
#include "config/FormWindow.h"
#include "config/SettingsDialog.h"
#include "forms/FormText.h"
#include "image/JpegCodec.h"
#include "i18n/Translations.h"
#include "picture/PictureProject.h"
#include "platform/Error.h"
#include "platform/Files.h"
#include "platform/Wallpaper.h"
#include "platform/Text.h"
#include "saver/SaverWindow.h"
#include "shell/ContentPackage.h"
#include "shell/HackOptions.h"

// Failures show the texts, not their UTF-16 code units.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// One row ties a widget's object name to the text expected in each language. The name is the
// lookup key for CaptionOf, so renaming a widget in the dialog means changing the row here too.
struct Caption {
  const char* object;  // object name in the settings dialog
  const char* english;
  const char* german;
};

// The strings are UTF-8 bytes and become QString through fromUtf8 in ExpectSettingsDialogIn, which
// keeps the umlauts intact. The OK row reads the same in both languages, so it cannot show on its
// own whether a translation is loaded.
constexpr Caption kCaptions[] = {
    {"Label5", "Image Size", "Bildgröße"},
    {"Label6", "Show Image", "Bilder zeigen"},
    {"Label2", "Image Interval (sec)", "Anzeigedauer (Sek.)"},
    {"Label1", "Animation Speed", "Animationstempo"},
    {"Label3", "Reset", "Zurücksetzen"},
    {"Label7", "Water", "Wasser"},
    {"cbMusic", "Enable Music", "Musik an"},
    {"cbSound", "Enable Sound", "Ton an"},
    {"cbTransition", "Transition Effect", "Übergangseffekt"},
    {"Button1", "OK", "OK"},
    {"Button2", "Cancel", "Abbrechen"},
};

// Items are compared by position, so both lists must follow the order of the combo box and have
// its length. An item added to the dialog needs an entry in each.
struct ComboItems {
  const char* object;
  std::vector<const char*> english;
  std::vector<const char*> german;
};

const ComboItems kCombos[] = {
    {"cbImageSize",
     {"Original Size", "Stretch-Full", "Stretch-Proportional"},
     {"Originalgröße", "Gestreckt-Vollbild", "Gestreckt-Proportional"}},
    {"cbShowImageMode",
     {"All images - Random", "All images - Sequential", "User's favorite (checked images) - Random",
      "Single - Selected Image"},
     {"Alle Bilder - Zufällig", "Alle Bilder - In Folge", "Markierte Bilder - Zufällig",
      "Einzeln - Gewähltes Bild"}},
    {"cbWater", {"As made", "Classic", "Smooth"}, {"Wie erstellt", "Klassisch", "Weich"}},
};

// A missing widget and one of another type end the same way: findChild or qobject_cast gives null,
// and qobject_cast passes a null through. The returned placeholder then fails the caller's
// comparison and names the object, where a null pointer would have crashed the run.
QString CaptionOf(const QWidget& dialog, const char* object) {
  const QWidget* w = dialog.findChild<QWidget*>(QString::fromLatin1(object));
  if (const auto* label = qobject_cast<const QLabel*>(w)) return label->text();
  if (const auto* button = qobject_cast<const QAbstractButton*>(w)) return button->text();
  return QStringLiteral("<no label or button named %1>").arg(QString::fromLatin1(object));
}

// Every caption and item of the dialog in one language (german false: English).
void ExpectSettingsDialogIn(bool german) {
  // The dialog is constructed but not shown, so every text compared below has to be in place once
  // the constructor returns.
  cv::SettingsDialog dialog(nullptr);
  EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8(german ? "Einstellungen" : "Settings"));
  for (const Caption& c : kCaptions) {
    EXPECT_EQ(CaptionOf(dialog, c.object), QString::fromUtf8(german ? c.german : c.english)) << c.object;
  }
  for (const ComboItems& c : kCombos) {
    const auto* combo = dialog.findChild<QComboBox*>(QString::fromLatin1(c.object));
    // A fatal assertion leaves only this helper, not the test that called it. It has to stop here
    // because the next lines dereference combo.
    ASSERT_NE(combo, nullptr) << c.object;
    const auto& expected = german ? c.german : c.english;
    // The equal count is what keeps expected[i] inside the vector in the loop below.
    ASSERT_EQ(combo->count(), int(expected.size())) << c.object;
    for (int i = 0; i < combo->count(); ++i)
      EXPECT_EQ(combo->itemText(i), QString::fromUtf8(expected[size_t(i)])) << c.object << " item " << i;
  }
}

// Core messages as a box shows them: from the exception, and from its text alone (the way a
// callback hands it on), in the given language.
struct MessageCase {
  const char* name;
  // Has to throw something derived from std::exception. Returning normally is reported as a
  // failure, and any other thrown type would pass the handler in ExpectMessagesIn.
  std::function<void()> fail;
  std::string english;
  std::string german;
};

// The cases run after this function has returned, so the lambdas capture folder and bad by value;
// references would dangle. The folder itself must still exist when they run.
std::vector<MessageCase> MessageCases(const std::string& folder) {
  const std::string bad = folder + "/bad.cvp";
  // The stream is a temporary, closed at the end of this statement, so the file is complete on
  // disk before any case loads it.
  std::ofstream(bad) << "not a picture project";
  // The reason comes from the C library, in the language of the process, and is not one of the
  // marked messages. It is therefore expected unchanged at the end of both the English and the
  // German text.
  const std::string isDir = std::strerror(EISDIR);
  return {
      {"write", [] { throw cv::UnableToWrite("/nowhere/Demo.ini"); }, "Unable to write to /nowhere/Demo.ini",
       "Schreiben nach /nowhere/Demo.ini nicht möglich"},
      {"project", [bad] { cv::PictureProject().Load(bad); }, "Incorrect Project File!", "Fehlerhafte Projektdatei!"},
      {"folder", [folder] { cv::PictureProject().Load(folder); },
       "Cannot open file \"" + folder + "\". " + isDir, "Die Datei „" + folder + "“ kann nicht geöffnet werden. " + isDir},
      {"option", [] { cv::ParseHackOptions({"-window-id"}); }, "Missing value for -window-id",
       "Fehlender Wert für -window-id"},
      // A reason that is a marked message itself is translated inside the pattern.
      {"read folder", [folder] { cv::ReadFile(folder); }, "Cannot read " + folder + ": it is a folder",
       folder + " kann nicht gelesen werden: es ist ein Ordner"},
      {"wallpaper",
       [folder] {
         // PATH names the temporary folder, which holds just bad.cvp, so a search for a program
         // there finds nothing. The object must be declared before ApplyWallpaper is called, so
         // that the changed environment is in force during the call.
         cvtest::ScopedEnv env("PATH", folder);  // no desktop tool, no feh, no xwallpaper
         env.Set("XDG_CURRENT_DESKTOP", "");
         env.Set("DESKTOP_SESSION", "");
         cv::ApplyWallpaper(folder + "/bad.cvp");
       },
       "Unable to set the wallpaper: no supported desktop was found (GNOME, Cinnamon, MATE, KDE Plasma or XFCE, or "
       "feh or xwallpaper)",
       "Das Hintergrundbild kann nicht gesetzt werden: Es wurde keine unterstützte Arbeitsumgebung gefunden (GNOME, "
       "Cinnamon, MATE, KDE Plasma oder XFCE, oder feh oder xwallpaper)"},
      {"write with a reason", [] { throw cv::UnableToWrite("/nowhere/Demo.ini", "it is a folder"); },
       "Unable to write to /nowhere/Demo.ini: it is a folder", "Schreiben nach /nowhere/Demo.ini nicht möglich: es ist ein Ordner"},
      {"picture", [] { cv::ReadJpegInfo(std::vector<uint8_t>{0xFF, 0xD8, 0xFF}); },
       "JPEG error: no picture header in 3 bytes", "JPEG-Fehler: kein Bildkopf in 3 Bytes"},
      {"package", [bad] { cv::RequireContentPackage(bad, "Demo.scr"); }, "No content package found in Demo.scr.",
       "In Demo.scr wurde kein Inhaltspaket gefunden."},
      // The line prefix and the message inside it are both translated.
      {"form", [] { cv::BuildFormFromTree(*cv::ParseFormText("object X: TNoSuchClass\nend\n")); },
       "Line 1: Class TNoSuchClass not found", "Zeile 1: Klasse TNoSuchClass nicht gefunden"},
      {"form syntax", [] { cv::ParseFormText("object X: TfmCVConfigWindow\n  Caption = 'a\nend\n"); },
       "Line 2: unterminated string", "Zeile 2: nicht abgeschlossene Zeichenkette"},
      {"code page", [] { cv::CodePageToUtf8("x", 1258); }, "Unsupported code page 1258",
       "Nicht unterstützte Codepage 1258"},
  };
}

void ExpectMessagesIn(bool german) {
  // Must outlive the loop: the cases open the folder and bad.cvp inside it.
  cvtest::TempDir dir;
  for (const MessageCase& c : MessageCases(dir.path().string())) {
    try {
      c.fail();
      ADD_FAILURE() << c.name << ": nothing thrown";
    } catch (const std::exception& e) {
      EXPECT_EQ(e.what(), c.english) << c.name << ": the core's text is always English";
      const QString shown = QString::fromStdString(german ? c.german : c.english);
      EXPECT_EQ(cv::TranslatedMessage(e), shown) << c.name;
      EXPECT_EQ(cv::TranslatedMessage(std::string(e.what())), shown) << c.name << " (as text)";
    }
  }
  // A text the system did not mark (an author's, a library's) is shown as it is.
  EXPECT_EQ(cv::TranslatedMessage(std::string("Cannot read Demo.cvp")), QString("Cannot read Demo.cvp"));
  // translate returns its source text when no translator has an entry, which is why the same call
  // serves the English run. The context "SaverWindow" is part of the lookup key.
  EXPECT_EQ(QCoreApplication::translate("SaverWindow", cv::kNoImageMessage),
            QString::fromUtf8(german ? "Keine Bilder in der Bilderliste gefunden." : "No image found in Images List."));
  EXPECT_EQ(QCoreApplication::translate("SaverWindow", cv::kUnableToRunMessage),
            QString::fromUtf8(german ? "Der Bildschirmschoner kann nicht gestartet werden.\r\nBitte konfigurieren Sie ihn!"
                                     : "Unable to run screensaver.\r\nPlease configure!"));
}

// The toolkit's own buttons follow the language.
void ExpectToolkitButtonsIn(bool german) {
  QMessageBox box;
  box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
  // Button texts may carry an ampersand marking the keyboard shortcut, as in "&Cancel"; it is
  // removed so that only the word is compared.
  EXPECT_EQ(box.button(QMessageBox::Cancel)->text().remove('&'), QString(german ? "Abbrechen" : "Cancel"));
}

class German : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite and needs the application object to exist
  // already. The result is kept in a static because each test gets a fixture object of its own.
  static void SetUpTestSuite() { found_ = cv::InstallTranslators(*QCoreApplication::instance()); }
  void SetUp() override {
    // A null argument asks for the locale in force without changing it. This differs from reading
    // LANG, which may name a locale the system does not have.
    const char* current = std::setlocale(LC_MESSAGES, nullptr);
    // Five characters are compared, so "de_DE.UTF-8" and plain "de_DE" both match, while "C" leads
    // to the skip. The check comes before the assertion on found_, so a machine without the locale
    // skips these tests and does not fail them.
    if (!current || std::strncmp(current, "de_DE", 5) != 0) {
      GTEST_SKIP() << "the locale de_DE.UTF-8 is not generated here (localedef -i de_DE -f UTF-8 de_DE.UTF-8)";
    }
    ASSERT_TRUE(found_) << "no German translation found for " << QLocale::system().name().toStdString();
  }
  static inline bool found_ = false;
};

TEST_F(German, SettingsDialogCaptions) { ExpectSettingsDialogIn(true); }
TEST_F(German, CoreMessagesInBoxes) { ExpectMessagesIn(true); }
TEST_F(German, ToolkitButtons) { ExpectToolkitButtonsIn(true); }

class English : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { found_ = cv::InstallTranslators(*QCoreApplication::instance()); }
  // Starts as true, the opposite of the German fixture, so EXPECT_FALSE can pass only if
  // InstallTranslators really ran and returned false.
  static inline bool found_ = true;
};

TEST_F(English, NothingLoadedAndEveryTextAsToday) {
  // Not fatal, so the text checks below still run and show which texts changed.
  EXPECT_FALSE(found_);
  ExpectSettingsDialogIn(false);
  ExpectMessagesIn(false);
  ExpectToolkitButtonsIn(false);
}

// The translation is built into the programs (a screensaver copied anywhere still has it) and
// written beside the programs of the build tree.
TEST(TranslationFiles, BuiltIntoTheProgramAndBesideIt) {
  // The ":/" prefix reads from the Qt resources linked into this test program, not from the disk.
  EXPECT_TRUE(QFile::exists(":/cvsaver/translations/cvsaver_de.qm"));
  EXPECT_TRUE(std::filesystem::is_regular_file(CV_BINARY_DIR "/src/app/translations/cvsaver_de.qm"));
}

// Placeholders count from 1: with {"one", "two"}, %2 takes args[1], giving "two before one". With
// a single argument %3 has no match and stays in the text, as does a percent sign without a digit
// after it.
TEST(FillPattern, NumberedPlaceholders) {
  struct Case {
    const char* pattern;
    std::vector<std::string> args;
    const char* filled;
  } cases[] = {
      {"Unable to write to %1", {"/a b"}, "Unable to write to /a b"},
      {"%2 before %1", {"one", "two"}, "two before one"},
      {"filled once: %1 %2", {"%2", "x"}, "filled once: %2 x"},  // a filled text is not filled again
      {"100 % and %3", {"a"}, "100 % and %3"},                   // no such argument: kept
      {"trailing %", {}, "trailing %"},
  };
  for (const Case& c : cases) EXPECT_EQ(cv::FillPattern(c.pattern, c.args), c.filled) << c.pattern;
}

}  // namespace
