// cvtool xscreensaver, run as a program in a temporary home folder.
#if __has_include(<QXmlStreamReader>)
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <QFile>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

#include "common/TestUtil.h"
#include "image/Bitmap32.h"
#include "image/JpegCodec.h"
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
    cvtest::WriteFile(dir.file("s.ini"), std::string("[General]\r\nProductName=Lake & Sea\r\nPublisher=Corvane\r\n"
                                                     "[Default]\r\nDuration=45\r\nMusic=0\r\nShowImageMode=1\r\n"));
    cvtest::WriteFile(dir.file("f.cvu"), std::string("x"));
    cvtest::WriteFile(dir.file("a.jpg"), cv::EncodeJpeg(cv::Bitmap32(8, 8, 0x336699), 80));
    // The engine is named: in a sanitizer build the default refuses the cvsaver beside cvtool.
    cvtest::RunResult r = cvtest::Run({Cvtool(), "pack", "--settings", dir.file("s.ini"), "--form",
                                       dir.file("f.cvu"), "--engine", Engine(), "-o", scr, dir.file("a.jpg")});
    EXPECT_EQ(r.exitCode, 0) << r.err;
  }
  cvtest::RunResult Tool(std::vector<std::string> args) {
    args.insert(args.begin(), {Cvtool(), "xscreensaver"});
    // A private TMPDIR: tests running side by side would otherwise share a work folder.
    return cvtest::Run(args, {"HOME=" + home.string(), "TMPDIR=" + dir.path().string()});
  }
};

// The <screensaver> element's name and label, and every widget's id with its arguments.
struct Description {
  std::string name, label;
  std::map<std::string, std::string> args;  // id -> arg / arg-set / arg-unset, joined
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
    } else if (tag != "select" && a.hasAttribute("id")) {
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
      {"showfps", "arg-set=-fps;"},
  };
  EXPECT_EQ(d.args, want);

  const std::string rc = cvtest::ReadFile(rcPath);
  const std::vector<std::string> entries = {"maze -root", "- GL: sproingies -root",
                                            "\"Lake & Sea\"  " + exe.string() + " -root"};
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

}  // namespace
#endif
