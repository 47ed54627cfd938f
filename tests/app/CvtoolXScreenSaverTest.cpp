// cvtool xscreensaver and cvtool install, run as a program in a temporary home folder.
#if __has_include(<QXmlStreamReader>)
#include <filesystem>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include <QFile>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

#include "common/TestUtil.h"
#include "image/Bitmap32.h"
#include "image/JpegCodec.h"
#include "shell/ScreensaverProject.h"
#include "shell/XScreenSaverFiles.h"

namespace {

namespace fs = std::filesystem;

std::string Cvtool() { return (cvtest::BinaryDir() / "src" / "app" / "cvtool").string(); }
std::string Engine() { return (cvtest::BinaryDir() / "src" / "app" / "cvsaver").string(); }

struct Installation {
  cvtest::TempDir dir;
  fs::path home = dir.path() / "home";
  std::string scr = dir.file("Lake Saver.scr");

  Installation() {
    fs::create_directories(home);
    cvtest::WriteFile(dir.file("s.ini"), std::string("[General]\r\nProductName=Lake & Sea\r\nPublisher=<b>Corvane</b>\r\n"
                                                     "Website=<a href=\"https://example.org/\">https://example.org/</a>\r\n"
                                                     "[Default]\r\nDuration=45\r\nMusic=0\r\nShowImageMode=1\r\n"));
    cvtest::WriteFile(dir.file("f.cvu"), std::string("x"));
    cvtest::WriteFile(dir.file("a.jpg"), cv::EncodeJpeg(cv::Bitmap32(8, 8, 0x336699), 80));
    // The engine is named: in a sanitizer build the default refuses the cvsaver beside cvtool.
    cvtest::RunResult r = cvtest::Run({Cvtool(), "pack", "--settings", dir.file("s.ini"), "--form",
                                       dir.file("f.cvu"), "--engine", Engine(), "-o", scr, dir.file("a.jpg")});
    EXPECT_EQ(r.exitCode, 0) << r.err;
  }
  cvtest::RunResult Tool(std::vector<std::string> args, const std::string& command = "xscreensaver") {
    args.insert(args.begin(), {Cvtool(), command});
    // A private TMPDIR: tests running side by side would otherwise share a work folder.
    return cvtest::Run(args, {"HOME=" + home.string(), "TMPDIR=" + dir.path().string(), "XDG_DATA_HOME=",
                              "XDG_DATA_DIRS=" + dir.file("system")});
  }
};

// The <screensaver> element's name and label, and every widget's id with its arguments.
struct Description {
  std::string name, label;
  std::map<std::string, std::string> args;  // id -> arg / arg-set / arg-unset, joined
  std::map<std::string, std::string> ranges;  // number id -> "low..high default"
  std::string command, description;
  std::string error;
};

Description ParseXml(const fs::path& path) {
  Description d;
  QFile file(QString::fromStdString(path.string()));
  if (!file.open(QIODevice::ReadOnly)) return {.error = "cannot open"};
  QXmlStreamReader xml(&file);
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement) continue;
    const auto a = xml.attributes();
    const std::string tag = xml.name().toString().toStdString();
    if (tag == "screensaver") {
      d.name = a.value("name").toString().toStdString();
      d.label = a.value("_label").toString().toStdString();
    } else if (tag == "command") {
      d.command = a.value("arg").toString().toStdString();
    } else if (tag == "_description") {
      d.description = xml.readElementText().toStdString();
    } else if (tag != "select" && a.hasAttribute("id")) {
      if (tag == "number")
        d.ranges[a.value("id").toString().toStdString()] = (a.value("low").toString() + ".." + a.value("high").toString() +
                                                            " " + a.value("default").toString()).toStdString();
      std::string joined;
      for (const char* k : {"arg", "arg-set", "arg-unset"})
        if (a.hasAttribute(k)) joined += std::string(k) + "=" + a.value(k).toString().toStdString() + ";";
      d.args[a.value("id").toString().toStdString()] = joined;
    }
  }
  if (xml.hasError()) d.error = xml.errorString().toStdString();
  return d;
}

TEST(CvtoolXScreenSaver, InstallsUpdatesAndUninstalls) {
  Installation f;
  const fs::path exe = f.home / ".local/lib/cvsaver/lake-saver";
  const fs::path rcPath = f.home / ".xscreensaver";
  const std::string others = "timeout: 0:10:00\nprograms: \\\n  maze -root \\n\\\n- GL: sproingies -root \\n\n";
  cvtest::WriteFile(rcPath, others);
  cvtest::WriteFile(f.dir.file("Lake Saver.ini"), std::string("[Setting]\r\nDuration=9\r\n"));

  cvtest::RunResult r = f.Tool({f.scr});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(fs::status(exe).permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
  EXPECT_EQ(cvtest::ReadFile(exe), cvtest::ReadFile(f.scr));
  EXPECT_EQ(cvtest::ReadFile(exe.string() + ".ini"), "[Setting]\r\nDuration=9\r\n");

  const Description d = ParseXml(exe.string() + ".xml");
  ASSERT_EQ(d.error, "");
  EXPECT_EQ(d.name, "lake-saver");
  EXPECT_EQ(d.label, "Lake & Sea");
  // The author's choices (list order, music off, stretched) add nothing to the command line.
  const std::map<std::string, std::string> want = {
      {"duration", "arg=--duration %;"},
      {"speed", "arg=--speed-position %;"},
      {"random", "arg-set=--order random;"},
      {"sequential", ""},
      {"favorites", "arg-set=--order favorites;"},
      {"single", "arg-set=--order single;"},
      {"original", "arg-set=--size original;"},
      {"stretch", ""},
      {"proportional", "arg-set=--size proportional;"},
      {"music", "arg-set=--music;"},
      {"sound", "arg-unset=--no-sound;"},
      {"transition", "arg-unset=--no-transition;"},
      {"showfps", "arg-set=--fps;"},
  };
  EXPECT_EQ(d.args, want);
  EXPECT_EQ(d.command, "--root");
  // Every number offers what the program accepts, no more.
  EXPECT_EQ(d.ranges, (std::map<std::string, std::string>{{"duration", "1..9999 45"}, {"speed", "0..20 10"}}));
  for (const auto& [id, range] : d.ranges) {
    const std::string high = range.substr(range.find("..") + 2, range.find(' ') - range.find("..") - 2);
    const std::string option = id == "duration" ? "--duration" : "--speed-position";
    const std::string over = std::to_string(std::stoi(high) + 1);
    EXPECT_EQ(cvtest::Run({exe.string(), option, high, "--help"}).exitCode, 0) << option << " " << high;
    EXPECT_NE(cvtest::Run({exe.string(), option, over, "--help"}).exitCode, 0) << option << " " << over;
  }
  // Plain text for the dialog: no markup, the web site on a line of its own, and the closing
  // line the dialog takes the year from.
  // The package file was written just now: its year is this year.
  std::tm now{};
  const std::time_t t = std::time(nullptr);
  gmtime_r(&t, &now);
  const std::string year = std::to_string(1900 + now.tm_year);
  EXPECT_EQ(d.description.find('<'), std::string::npos) << d.description;
  EXPECT_NE(d.description.find("\nhttps://example.org/\n"), std::string::npos) << d.description;
  EXPECT_NE(d.description.find("Written by Corvane; " + year + ".\n"), std::string::npos) << d.description;

  const std::string rc = cvtest::ReadFile(rcPath);
  const std::vector<std::string> entries = {"maze -root", "- GL: sproingies -root",
                                            "\"Lake & Sea\"  " + exe.string() + " --root"};
  EXPECT_EQ(cv::ProgramsEntries(rc), entries);
  EXPECT_EQ(rc.rfind("timeout: 0:10:00\n", 0), 0u);

  // A second run leaves the list as it was.
  ASSERT_EQ(f.Tool({f.scr}).exitCode, 0);
  EXPECT_EQ(cvtest::ReadFile(rcPath), rc);

  ASSERT_EQ(f.Tool({f.scr, "--uninstall"}).exitCode, 0);
  EXPECT_FALSE(fs::exists(exe));
  EXPECT_FALSE(fs::exists(exe.string() + ".xml"));
  EXPECT_EQ(cv::ProgramsEntries(cvtest::ReadFile(rcPath)),
            (std::vector<std::string>{"maze -root", "- GL: sproingies -root"}));
}

// --xml writes the description a package installs system-wide, for the program's own name,
// and touches nothing in the home folder.
TEST(CvtoolXScreenSaver, XmlOnlyWritesTheDescription) {
  Installation f;
  const std::string program = f.dir.file("cvsaver-demo");
  fs::copy_file(f.scr, program);
  const std::string xml = f.dir.file("out.xml");
  const cvtest::RunResult r = f.Tool({program, "--xml", xml});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "");
  const Description d = ParseXml(xml);
  ASSERT_EQ(d.error, "");
  EXPECT_EQ(d.name, "cvsaver-demo");
  EXPECT_EQ(d.label, "Lake & Sea");
  EXPECT_EQ(d.args.at("duration"), "arg=--duration %;");
  EXPECT_TRUE(fs::is_empty(f.home));

  // The same text as the per-user installation writes.
  ASSERT_EQ(f.Tool({f.scr}).exitCode, 0);
  const std::string installed = cvtest::ReadFile(f.home / ".local/lib/cvsaver/lake-saver.xml");
  ASSERT_EQ(f.Tool({f.scr, "--xml", xml}).exitCode, 0);
  EXPECT_EQ(cvtest::ReadFile(xml), installed);
}

// What the settings dialog leaves behind: five other entries around ours, ours disabled and
// with options saved after the program, an older installation's path (the home moved), and
// "selected:" pointing at the entry after ours.
TEST(CvtoolXScreenSaver, RunAgainUpdatesTheEntryInPlace) {
  Installation f;
  const fs::path exe = f.home / ".local/lib/cvsaver/lake-saver";
  const fs::path rcPath = f.home / ".xscreensaver";
  const std::string old = "/home/old/.local/lib/cvsaver/lake-saver";
  cvtest::WriteFile(rcPath, "timeout:\t0:10:00\n"
                            "selected:\t3\n"
                            "programs:\t\t\t\t\t\t\t\t      \\\n"
                            "\t\t\t\tmaze --root\t\t\t\t    \\n\\\n"
                            "- GL:\t\t\t\tsuperquadrics --root\t\t    \\n\\\n"
                            "-\t\t\"Lake & Sea\"  " + old + " -root --duration 20 --no-music \\n\\\n"
                            "  \"Qix (solid)\" qix --root -solid -segments 100 \\n\\\n"
                            "\t\t\t\txmatrix --root\t\t\t    \\n\\\n"
                            "\t\t\t\t/home/u/.local/lib/cvsaver/lake-saver2 --root \\n\n"
                            "pointerPollTime:\t0:00:05\n");
  ASSERT_EQ(f.Tool({f.scr}).exitCode, 0);
  const std::vector<std::string> want = {
      "maze --root",
      "- GL:\t\t\t\tsuperquadrics --root",
      "-\t\t\"Lake & Sea\"  " + exe.string() + " -root --duration 20 --no-music",
      "\"Qix (solid)\" qix --root -solid -segments 100",
      "xmatrix --root",
      "/home/u/.local/lib/cvsaver/lake-saver2 --root",
  };
  std::string rc = cvtest::ReadFile(rcPath);
  EXPECT_EQ(cv::ProgramsEntries(rc), want);
  EXPECT_NE(rc.find("selected:\t3\n"), std::string::npos) << rc;
  EXPECT_NE(rc.find("pointerPollTime:\t0:00:05\n"), std::string::npos) << rc;
  // Again: nothing changes.
  ASSERT_EQ(f.Tool({f.scr}).exitCode, 0);
  EXPECT_EQ(cvtest::ReadFile(rcPath), rc);

  // Removing ours moves the entries after it up: "selected:" follows the one it named.
  ASSERT_EQ(f.Tool({f.scr, "--uninstall"}).exitCode, 0);
  rc = cvtest::ReadFile(rcPath);
  std::vector<std::string> rest = want;
  rest.erase(rest.begin() + 2);
  EXPECT_EQ(cv::ProgramsEntries(rc), rest);
  EXPECT_NE(rc.find("selected:\t2\n"), std::string::npos) << rc;
  // Installed afresh it comes last, enabled; the selection stays where it is.
  ASSERT_EQ(f.Tool({f.scr}).exitCode, 0);
  rc = cvtest::ReadFile(rcPath);
  EXPECT_EQ(cv::ProgramsEntries(rc).back(), "\"Lake & Sea\"  " + exe.string() + " --root");
  EXPECT_NE(rc.find("selected:\t2\n"), std::string::npos) << rc;
}

// cvtool install: XScreenSaver as above; xfce4-screensaver and mate-screensaver run programs
// only from their system folders, so the theme for that place (which the desktop's own
// validator accepts) waits beside the program and the commands that install both are printed.
// A theme an earlier version put in the user's data folder, which can never run, goes.
TEST(CvtoolInstall, InstallsForEveryHostAndUninstallsAll) {
  Installation f;
  const fs::path exe = f.home / ".local/lib/cvsaver/lake-saver";
  const fs::path theme = exe.string() + ".desktop";
  const fs::path userTheme = f.home / ".local/share/applications/screensavers/lake-saver.desktop";
  fs::create_directories(userTheme.parent_path());
  cvtest::WriteFile(userTheme, std::string("[Desktop Entry]\nExec=" + exe.string() + " --root\n"));
  // A copy an administrator put in a system data folder.
  const fs::path system = f.dir.path() / "system/applications/screensavers/lake-saver.desktop";
  fs::create_directories(system.parent_path());
  cvtest::WriteFile(system, std::string("[Desktop Entry]\n"));

  cvtest::RunResult r = f.Tool({f.scr}, "install");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(fs::exists(exe));
  EXPECT_TRUE(fs::exists(exe.string() + ".xml"));
  EXPECT_EQ(cv::ProgramsEntries(cvtest::ReadFile(f.home / ".xscreensaver")).size(), 1u);
  EXPECT_FALSE(fs::exists(userTheme.parent_path())) << "a theme that cannot run is left in the user's folder";
  const std::string desktop = cvtest::ReadFile(theme);
  EXPECT_NE(desktop.find("\nExec=/usr/libexec/xscreensaver/lake-saver --root\n"), std::string::npos) << desktop;
  EXPECT_NE(desktop.find("\nTryExec=/usr/libexec/xscreensaver/lake-saver\n"), std::string::npos) << desktop;
  EXPECT_NE(desktop.find("\nName=Lake & Sea\n"), std::string::npos) << desktop;
  EXPECT_EQ(desktop.find('<'), std::string::npos) << desktop;
  const std::string says =
      "xfce4-screensaver and mate-screensaver run only programs in /usr/libexec/xscreensaver,\n"
      "/usr/lib/xscreensaver and /usr/libexec/mate-screensaver, never from a home folder.\n"
      "To install Lake & Sea for them, run as root:\n"
      "  install -D -m 0755 " + exe.string() + " /usr/libexec/xscreensaver/lake-saver\n"
      "  install -D -m 0644 " + theme.string() + " /usr/share/applications/screensavers/lake-saver.desktop\n";
  EXPECT_NE(r.out.find(says), std::string::npos) << r.out;
  if (cvtest::Run({"sh", "-c", "command -v desktop-file-validate"}).exitCode == 0) {
    const cvtest::RunResult v = cvtest::Run({"desktop-file-validate", theme.string()});
    EXPECT_EQ(v.exitCode, 0) << v.out << v.err;
    EXPECT_EQ(v.out.find("error"), std::string::npos) << v.out;
  } else {
    ADD_FAILURE() << "desktop-file-validate is missing (scripts/deps installs desktop-file-utils)";
  }
  // --theme writes the same theme alone, for a package's system-wide installation.
  ASSERT_EQ(f.Tool({f.scr, "--theme", f.dir.file("t.desktop")}, "install").exitCode, 0);
  EXPECT_EQ(cvtest::ReadFile(f.dir.file("t.desktop")), desktop);

  r = f.Tool({f.scr, "--uninstall"}, "install");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_FALSE(fs::exists(theme));
  EXPECT_FALSE(fs::exists(exe));
  EXPECT_FALSE(fs::exists(exe.parent_path())) << "the folder it made is left behind";
  EXPECT_FALSE(fs::exists(f.home / ".xscreensaver"));
  EXPECT_NE(r.out.find("Cannot remove the system-wide copy " + system.string()), std::string::npos) << r.out;
  EXPECT_TRUE(fs::exists(system));
}

// A path the shell and the desktop entry must quote.
TEST(CvtoolInstall, ThemeFileOfAnAwkwardPathIsValid) {
  if (cvtest::Run({"sh", "-c", "command -v desktop-file-validate"}).exitCode != 0)
    GTEST_SKIP() << "desktop-file-validate is missing (scripts/deps installs desktop-file-utils)";
  cvtest::TempDir dir;
  const fs::path file = dir.path() / "t.desktop";
  cv::ProductSettings settings;
  settings.Publisher = "A \\ B";
  cvtest::WriteFile(file, cv::ThemeDesktopFile("Name \"Q\" 100%", settings, "/home/o'neil/my $aver \"x\"/l\\s%", true));
  const cvtest::RunResult v = cvtest::Run({"desktop-file-validate", file.string()});
  EXPECT_EQ(v.exitCode, 0) << v.out << v.err << cvtest::ReadFile(file);
  const std::string text = cvtest::ReadFile(file);
  EXPECT_NE(text.find("\nExec=\"/home/o'neil/my \\\\$aver \\\\\"x\\\\\"/l\\\\\\\\s%%\" --root\n"), std::string::npos) << text;
}

TEST(CvtoolXScreenSaver, FreshHomeAndRefusals) {
  Installation f;
  ASSERT_EQ(f.Tool({f.scr}).exitCode, 0);
  EXPECT_EQ(cv::ProgramsEntries(cvtest::ReadFile(f.home / ".xscreensaver")).size(), 1u);
  // Uninstalling what this tool created leaves no ~/.xscreensaver and no folder behind.
  ASSERT_EQ(f.Tool({f.scr, "--uninstall"}).exitCode, 0);
  EXPECT_FALSE(fs::exists(f.home / ".xscreensaver"));
  EXPECT_FALSE(fs::exists(f.home / ".local/lib/cvsaver"));

  // A bare package has no engine to run.
  const std::string bare = f.dir.file("bare.scr");
  ASSERT_EQ(cvtest::Run({Cvtool(), "pack", "--settings", f.dir.file("s.ini"), "--form", f.dir.file("f.cvu"),
                         "--package-only", "-o", bare, f.dir.file("a.jpg")})
                .exitCode,
            0);
  struct Case { std::vector<std::string> args; const char* error; };
  const Case cases[] = {
      {{bare}, "is not a screensaver program"},
      {{f.dir.file("missing.scr")}, "cannot read"},
      {{}, "expected FILE.scr"},
      {{f.scr, "--bogus"}, "unexpected argument --bogus"},
      {{f.scr, "--uninstall", "--xml", f.dir.file("x.xml")}, "exclude each other"},
      {{f.scr, "--xml"}, "--xml needs a value"},
  };
  for (const Case& c : cases) {
    cvtest::RunResult r = f.Tool(c.args);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
  }
  EXPECT_FALSE(fs::exists(f.home / ".xscreensaver"));
}

// cvtool install --wayland prints the lines for the desktop that runs, found from its
// variables (Hyprland before sway, which Hyprland's sessions may also name), and installs
// nothing. The lines survive the two shells they pass through (the compositor's exec, then
// swayidle's sh -c) for a program whose path has a space.
TEST(CvtoolInstall, WaylandPrintsTheLinesOfTheRunningDesktopAndInstallsNothing) {
  Installation f;
  struct Case {
    std::vector<std::string> env;
    std::vector<std::string> present, absent;
  };
  const std::string wallpaper = "'" + f.scr + "' --wallpaper";
  const Case cases[] = {
      {{"SWAYSOCK=/run/user/1000/sway-ipc.sock"},
       {"Lake & Sea on sway", "~/.config/sway/config", "\nexec swayidle -w timeout 300 ", "swaylock -f",
        "\nexec " + wallpaper + "\n"},
       {"exec-once"}},
      {{"HYPRLAND_INSTANCE_SIGNATURE=v0_1", "XDG_CURRENT_DESKTOP=sway"},
       {"on Hyprland", "hyprland.conf", "\nexec-once = swayidle -w timeout 300 ", "\nexec-once = " + wallpaper},
       {"\nexec swayidle"}},
      {{"XDG_CURRENT_DESKTOP=ubuntu:GNOME"}, {"on GNOME", "  '" + f.scr + "' /S\n", "layer-shell"},
       {"swayidle", "--wallpaper"}},
      {{"XDG_CURRENT_DESKTOP=KDE"}, {"on KDE Plasma", "  '" + f.scr + "' /S\n", "zwlr_layer_shell_v1", wallpaper},
       {"swayidle"}},
      {{"XDG_CURRENT_DESKTOP=labwc"}, {"on labwc", "\nswayidle -w timeout 300 ", "\n" + wallpaper + "\n"}, {"exec"}},
      {{}, {"no Wayland desktop found", "\nexec swayidle -w timeout 300 "}, {"on sway"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.env.empty() ? "nothing" : c.env[0]);
    std::vector<std::string> env = {"HOME=" + f.home.string(), "TMPDIR=" + f.dir.path().string(),
                                    "XDG_CURRENT_DESKTOP=", "SWAYSOCK=", "HYPRLAND_INSTANCE_SIGNATURE="};
    env.insert(env.end(), c.env.begin(), c.env.end());
    const cvtest::RunResult r = cvtest::Run({Cvtool(), "install", f.scr, "--wayland"}, env);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    for (const std::string& text : c.present) EXPECT_NE(r.out.find(text), std::string::npos) << text << "\n" << r.out;
    for (const std::string& text : c.absent) EXPECT_EQ(r.out.find(text), std::string::npos) << text << "\n" << r.out;
  }
  EXPECT_TRUE(fs::is_empty(f.home)) << "--wayland installed something";

  // The sway line, run by a shell as sway's exec does, hands swayidle a command that a shell
  // runs as the program with /S (a stand-in swayidle prints the words it would run).
  const cvtest::RunResult sway = cvtest::Run({Cvtool(), "install", f.scr, "--wayland"},
                                             {"SWAYSOCK=/s", "HOME=" + f.home.string(), "TMPDIR=" + f.dir.path().string()});
  const size_t at = sway.out.find("\nexec swayidle");
  ASSERT_NE(at, std::string::npos) << sway.out;
  const std::string line = sway.out.substr(at + 6, sway.out.find('\n', at + 1) - at - 6);
  fs::create_directories(f.dir.path() / "bin");
  const fs::path fake = f.dir.path() / "bin" / "swayidle";
  cvtest::WriteFile(fake, std::string("#!/bin/sh\neval \"set -- $4\"\nprintf '%s\\n' \"$@\"\n"));
  fs::permissions(fake, fs::perms::owner_all);
  const cvtest::RunResult run =
      cvtest::Run({"sh", "-c", line}, {"PATH=" + (f.dir.path() / "bin").string() + ":/usr/bin:/bin"});
  EXPECT_EQ(run.out, f.scr + "\n/S\n") << line << run.err;

  struct Refusal {
    std::vector<std::string> args;
    const char* error;
  };
  const std::string bare = f.dir.file("bare.scr");
  ASSERT_EQ(cvtest::Run({Cvtool(), "pack", "--settings", f.dir.file("s.ini"), "--form", f.dir.file("f.cvu"),
                         "--package-only", "-o", bare, f.dir.file("a.jpg")})
                .exitCode,
            0);
  for (const Refusal& c : {Refusal{{f.scr, "--wayland", "--uninstall"}, "goes with no other option"},
                           Refusal{{bare, "--wayland"}, "is not a screensaver program"},
                           Refusal{{f.scr, "--wayland"}, ""}}) {
    const cvtest::RunResult r = f.Tool(c.args, "xscreensaver");
    EXPECT_EQ(r.exitCode, 1) << "xscreensaver takes no --wayland";
    if (*c.error) EXPECT_NE(f.Tool(c.args, "install").err.find(c.error), std::string::npos);
  }
}

}  // namespace
#endif
