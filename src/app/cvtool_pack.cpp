// cvtool pack: assembles a screensaver from a settings INI, content files and a form
// definition file. The content package holds, in order: the settings pack (file list INI,
// settings INI, an 80-byte user-interface block), the CR LF list of file names, the files
// pack (one entry per listed file) and the form definition file.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "app/cvtool.h"
#include "platform/Error.h"
#include "platform/Platform.h"
#include "platform/Text.h"
#include "shell/ContentPackage.h"
#include "shell/ResourcePack.h"

namespace cvtool {
namespace {

const char kUsage[] =
    "usage: cvtool pack --settings FILE.ini --form FILE.cvu [--file FILE]... -o OUT\n"
    "                   [--engine ENGINE | --package-only] PICTURE...\n"
    "\n"
    "Builds a screensaver from your pictures.\n"
    "  PICTURE...        picture projects (.cvp) and pictures (.jpg .bmp .gif), in show order\n"
    "  --settings FILE   the project settings INI ([General] [Default] [Advance] [Build])\n"
    "  --form FILE       the form definition file of the configuration windows\n"
    "  --file FILE       a further file to carry but not show (music, water sounds); repeatable\n"
    "  -o, --output OUT  the file to write\n"
    "  --engine ENGINE   the engine to copy; OUT is the engine with the package appended,\n"
    "                    made executable. Default: the cvsaver beside cvtool, else\n"
    "                    ../bin/cvsaver from cvtool's folder; a sanitizer build is used\n"
    "                    only when --engine names it\n"
    "  --package-only    write the bare content package (run it with cvsaver --package OUT)\n"
    "Files are stored under their bare names, which must be distinct.\n";

struct Options {
  std::string settings, form, output, engine;
  bool packageOnly = false;
  std::vector<std::string> pictures, extras;
};

// The name a file is stored under; refuses names the runtime would skip or misread.
std::string StoredName(const std::string& path) {
  std::string name = std::filesystem::path(path).filename().string();
  const bool fixed = name == cv::kSettingsPackName || name == cv::kFileNamesName ||
                     name == cv::kFilesPackName || name == cv::kFormFileName ||
                     name == cv::kFinalName;
  if (cv::FileNamePart(name) != name || name.empty() || fixed ||
      name.find_first_of("=\r\n") != std::string::npos || name.front() == '[' ||
      name.front() == ';' || name.front() == ' ' || name.back() == ' ')
    throw cv::Error("cannot store a file named '" + name + "' (" + path + ")");
  return name;
}

void CheckReadable(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in || std::filesystem::is_directory(path)) throw cv::Error("cannot read " + path);
}

std::string ReadWhole(const std::string& path) {
  CheckReadable(path);
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The sanitizer runtimes export these names (statically linked by clang, imported from
// libasan and friends with gcc), and coverage instrumentation for fuzzing calls the last;
// a release engine holds none of them. Read from the file, so it works on stripped engines.
constexpr std::string_view kInstrumentationNames[] = {
    "__asan_init", "__ubsan_handle_", "__tsan_init", "__msan_init", "__hwasan_init",
    "__sanitizer_cov_"};

// The first instrumentation name found in the file, or "".
std::string InstrumentationIn(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  size_t longest = 0;
  for (std::string_view name : kInstrumentationNames) longest = std::max(longest, name.size());
  std::string window;
  std::vector<char> chunk(1 << 20);
  while (in) {
    in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    const size_t got = static_cast<size_t>(in.gcount());
    if (got == 0) break;
    // The tail of the previous chunk stays in front, so a name across the seam is found.
    window.append(chunk.data(), got);
    for (std::string_view name : kInstrumentationNames)
      if (window.find(name) != std::string::npos) return std::string(name);
    window.erase(0, window.size() > longest ? window.size() - longest : 0);
  }
  return {};
}

// The engine to copy when --engine is not given: the cvsaver beside cvtool (a build tree, or
// an installed bin/), else the installed one in ../bin. A sanitizer build is refused: it is
// many times larger and slower than a release engine and would end up in every screensaver.
std::string DefaultEngine() {
  const std::filesystem::path folder = ToolFolder();
  const std::filesystem::path candidates[] = {folder / "cvsaver", folder / ".." / "bin" / "cvsaver"};
  std::string engine;
  for (const std::filesystem::path& c : candidates) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(c, ec)) {
      engine = c.lexically_normal().string();
      break;
    }
  }
  if (engine.empty())
    throw cv::Error("no engine found (looked for " + candidates[0].lexically_normal().string() +
                    " and " + candidates[1].lexically_normal().string() +
                    "); name one with --engine ENGINE");
  const std::string found = InstrumentationIn(engine);
  if (!found.empty())
    throw cv::Error("the default engine " + engine +
                    " is a sanitizer or fuzzing build (it holds " + found +
                    "); screensavers are made from a release build's cvsaver. Name this one "
                    "with --engine ENGINE to use it all the same");
  return engine;
}

int Pack(const std::vector<std::string>& args) {
  Options o;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= args.size()) throw cv::Error("option " + a + " needs a value");
      return args[++i];
    };
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (a == "--settings") {
      o.settings = value();
    } else if (a == "--form") {
      o.form = value();
    } else if (a == "--file") {
      o.extras.push_back(value());
    } else if (a == "-o" || a == "--output") {
      o.output = value();
    } else if (a == "--engine") {
      o.engine = value();
    } else if (a == "--package-only") {
      o.packageOnly = true;
    } else if (a.size() > 1 && a[0] == '-') {
      throw cv::Error("unknown option " + a + "\n" + kUsage);
    } else {
      o.pictures.push_back(a);
    }
  }
  if (o.settings.empty() || o.form.empty() || o.output.empty() || o.pictures.empty())
    throw cv::Error(std::string("--settings, --form, -o and at least one picture are required\n") +
                    kUsage);
  if (o.packageOnly && !o.engine.empty()) throw cv::Error("--engine and --package-only exclude each other");
  if (!o.packageOnly && o.engine.empty()) o.engine = DefaultEngine();

  // The file list INI names the pictures; the name list and the files pack hold every file.
  std::string fileListIni = "[FileListHeader]\r\nHeader=1\r\n[FileList]\r\n";
  std::string nameList;
  auto files = std::make_shared<cv::ResourcePackWriter>();
  std::set<std::string> seen;
  auto add = [&](const std::string& path, bool picture) {
    CheckReadable(path);
    std::string name = StoredName(path);
    if (!seen.insert(cv::Lower(name)).second) throw cv::Error("two files are named '" + name + "'");
    if (picture) fileListIni += name + "=1\r\n";
    nameList += name + "\r\n";
    files->AddFile(path);
  };
  for (const std::string& p : o.pictures) add(p, true);
  for (const std::string& p : o.extras) add(p, false);

  auto settings = std::make_shared<cv::ResourcePackWriter>();
  settings->AddBytes(fileListIni);
  settings->AddBytes(ReadWhole(o.settings));
  settings->AddBytes(std::string(80, '\0'));  // the user-interface block carries no settings
  cv::ResourcePackWriter package;
  package.AddPack(settings);
  package.AddBytes(nameList);
  package.AddPack(files);
  package.AddFile(o.form);
  CheckReadable(o.form);

  if (!o.packageOnly) {
    CheckReadable(o.engine);
    int64_t position = 0;
    int32_t count = 0;
    if (cv::ResourcePack::LocateMarker(o.engine, position, count))
      throw cv::Error("the engine " + o.engine + " already carries a content package");
  }
  // Written beside OUT and renamed, so OUT is never half written (and may be the engine).
  std::string temp = o.output + ".XXXXXX";
  int fd = mkstemp(temp.data());
  if (fd < 0) throw cv::UnableToWrite(o.output);
  close(fd);
  try {
    {
      std::ofstream out(temp, std::ios::binary | std::ios::trunc);
      if (!o.packageOnly) {
        std::ifstream engine(o.engine, std::ios::binary);
        out << engine.rdbuf();
      }
      package.WriteTo(out);
      out.close();
      if (!out) throw cv::UnableToWrite(o.output);
    }
    if (chmod(temp.c_str(), o.packageOnly ? 0644 : 0755) != 0 ||
        std::rename(temp.c_str(), o.output.c_str()) != 0)
      throw cv::UnableToWrite(o.output);
  } catch (...) {
    unlink(temp.c_str());
    throw;
  }
  return 0;
}

}  // namespace

CVTOOL_COMMAND("pack", "build a screensaver from a settings INI, pictures and a form file",
               Pack);

}  // namespace cvtool
