// cvtool form check: reads a form definition file as the screensaver does and builds every
// window offscreen, printing each error and warning in the form compilers use, so that an
// editor can jump to the line of the file the author wrote.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <QApplication>

#include "app/cvtool.h"
#include "config/ConfigWindow.h"
#include "config/FormBuilder.h"
#include "forms/FormDefinitionFile.h"
#include "platform/Error.h"
#include "platform/OptionTable.h"
#include "shell/ScreensaverProject.h"

namespace cvtool {
namespace {

// Builds the windows of a form definition file without a display and prints what the builder
// finds, one line per finding, then a summary. Form passes the arguments to Check, which makes the
// application object, loads the file, settles the list of window names and builds them one after
// another in a shared session. Findings go to stdout and decide the exit status; wrong arguments
// leave as a cv::Error instead.
constexpr cv::OptionRow kRows[] = {
    {"--window", "NAME", "check only the window NAME"},
    {"--text", "",
     "FILE is one form text (a .dfm or .lfm), checked as the only window of a\n"
     "form definition file"},
};

const std::string kUsage =
    "usage: cvtool form check FILE [--window NAME] [--text]\n"
    "\n"
    "Reads the form definition file FILE (CVGUI.cvu) as the screensaver does and builds every\n"
    "window offscreen (no display needed). Prints one line per finding:\n"
    "  FILE:LINE: error: MESSAGE\n"
    "  FILE:LINE: warning: MESSAGE\n"
    "LINE counted in FILE. Every unknown class and property of every window is reported.\n"
    "The last line is the summary: N windows, E errors, W warnings.\n"
    "Exit status 0 when every window builds, 1 otherwise.\n" +
    cv::FormatOptionRows(kRows, 17);

// Binary mode hands the text over byte for byte, line ends included. An empty file gives an empty
// string, not an error.
std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw cv::Error("cannot read " + path);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The toolkit needs an application object; the offscreen platform lets windows be built with
// no display at all.
std::unique_ptr<QApplication> OffscreenApplication() {
  // Null means an application already exists and belongs to someone else; the caller owns only one
  // made here.
  if (QApplication::instance()) return nullptr;
  // Overwrites a value from the environment, and must come before the constructor, which reads it
  // to choose the platform.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // Static because QApplication keeps references to argc and argv for as long as it lives, which
  // is beyond this function's return.
  static int argc = 1;
  static char name[] = "cvtool";
  static char* argv[] = {name, nullptr};
  return std::make_unique<QApplication>(argc, argv);
}

int Check(const std::vector<std::string>& args) {
  std::string file, window;
  bool textOnly = false;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--help" || args[i] == "-h") {
      std::fputs(kUsage.c_str(), stdout);
      return 0;
    } else if (args[i] == "--window") {
      if (i + 1 >= args.size()) throw cv::Error(std::string("--window needs a name\n") + kUsage);
      window = args[++i];
    } else if (args[i] == "--text") {
      textOnly = true;
    } else if (file.empty() && !(args[i].size() > 1 && args[i][0] == '-')) {
      // A lone "-" counts as a file name. An empty argument leaves file empty and is reported as
      // missing below.
      file = args[i];
    } else {
      throw cv::Error("unexpected argument " + args[i] + "\n" + kUsage);
    }
  }
  if (file.empty()) throw cv::Error(std::string("expected FILE\n") + kUsage);

  // Held until Check returns and declared before any window, since widgets need a living
  // application from construction to destruction.
  const std::unique_ptr<QApplication> app = OffscreenApplication();

  cv::FormDefinitionFile forms;
  int errors = 0, warnings = 0, windows = 0;
  // Prints the totals and gives the exit status, so each way out after loading starts ends through
  // it. Warnings alone still give 0; a file that fails to load prints "0 windows, 1 errors, 0
  // warnings" and gives 1.
  auto summary = [&] {
    std::printf("%d windows, %d errors, %d warnings\n", windows, errors, warnings);
    return errors == 0 ? 0 : 1;
  };
  try {
    if (textOnly) {
      forms.AddForm(ReadWholeFile(file), "");
      forms.FormsByName.back().second->FirstLine = 1;
    } else {
      forms.LoadFromFile(file);
    }
  } catch (const std::exception& e) {
    std::printf("%s: error: %s\n", file.c_str(), e.what());
    ++errors;
    return summary();
  }

  std::vector<std::string> names;
  if (!window.empty()) {
    try {
      // Takes the name from the form found, not as typed, so the later lookups use the file's own
      // spelling.
      names.push_back(forms.FindForm(cv::Trim(window)).FormName);
    } catch (const std::exception&) {
      std::printf("%s: error: no window named %s\n", file.c_str(), window.c_str());
      ++errors;
      return summary();
    }
  } else {
    for (const auto& [name, form] : forms.FormsByName) names.push_back(name);
  }

  cv::ScreensaverProject project;
  cv::ConfigSession session{forms, project, std::string(), std::string(), cv::ConfigServices()};
  for (const std::string& name : names) {
    ++windows;
    cv::FormDiagnostics found;
    // Lets the build go on after an error, so one run reports all findings of a window instead of
    // the first.
    found.keepGoing = true;
    try {
      // Only the findings matter; the window is destroyed at the end of this block, before the
      // next one is built.
      std::unique_ptr<cv::ConfigWindow> built = cv::BuildDesignedWindow(session, name, &found);
    } catch (const std::exception& e) {
      // Anything the build did not expect still names its window.
      found.items.push_back({forms.FindForm(name).FileLine(0), true, name + ": " + e.what()});
    }
    // Sorted by line for reading from top to bottom; the stable sort keeps findings on the same
    // line in the order they were made.
    std::stable_sort(found.items.begin(), found.items.end(),
                     [](const cv::FormDiagnostic& a, const cv::FormDiagnostic& b) { return a.line < b.line; });
    for (const cv::FormDiagnostic& d : found.items) {
      std::printf("%s:%d: %s: %s\n", file.c_str(), d.line, d.error ? "error" : "warning", d.message.c_str());
    }
    // Added after the catch, so an exception turned into a finding counts as an error too and the
    // remaining windows are still checked.
    errors += found.Errors();
    warnings += found.Warnings();
  }
  return summary();
}

int Form(const std::vector<std::string>& args) {
  if (args.empty() || args[0] == "--help" || args[0] == "-h") {
    std::fputs(kUsage.c_str(), args.empty() ? stderr : stdout);
    return args.empty() ? 1 : 0;
  }
  if (args[0] != "check") throw cv::Error("unknown form command " + args[0] + "\n" + kUsage);
  return Check(std::vector<std::string>(args.begin() + 1, args.end()));
}

}  // namespace

CVTOOL_COMMAND("form", "check the windows of a form definition file", Form);

}  // namespace cvtool
