// The folders of src/ are layers, and an include may only point down the table below: a
// library that reaches up or sideways drags its neighbour's dependencies (and the toolkit)
// into programs and tests that never asked for them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/TestUtil.h"

namespace fs = std::filesystem;

namespace {

const std::set<std::string> kBase = {"platform"};
const std::set<std::string> kBelowPicture = {"image", "platform"};
const std::set<std::string> kBelowMiddle = {"picture", "image", "platform"};
const std::set<std::string> kBelowShow = {"shell", "water", "forms", "picture", "image", "platform"};

// Each folder and the other folders it may include.
const std::map<std::string, std::set<std::string>>& AllowedIncludes() {
  static const std::map<std::string, std::set<std::string>> table = [] {
    std::map<std::string, std::set<std::string>> t;
    t["platform"] = {};
    t["image"] = kBase;
    t["picture"] = kBelowPicture;
    t["shell"] = t["water"] = t["forms"] = kBelowMiddle;
    t["show"] = t["controls"] = kBelowShow;
    // The translations of the fixed windows: Qt, and only the platform's message patterns below.
    t["i18n"] = kBase;
    t["config"] = kBelowShow;
    t["config"].insert({"controls", "i18n"});
    t["saver"] = t["config"];
    t["saver"].insert("show");
    t["studio"] = t["saver"];
    t["app"] = t["saver"];
    t["app"].insert({"config", "saver", "studio"});
    // The wallpaper's Wayland client: the show's controller, beside the saver, used by it.
    t["wayland"] = kBelowShow;
    t["wayland"].insert("show");
    t["saver"].insert("wayland");
    t["app"].insert("wayland");
    return t;
  }();
  return table;
}

// The core builds without the toolkit and without SDL.
const std::set<std::string> kCore = {"platform", "image", "picture", "shell", "water", "forms", "show"};

struct Violation {
  std::string file;  // relative to the scanned root
  int line = 0;
  std::string include;
  std::string why;
};

std::string Describe(const std::vector<Violation>& violations) {
  std::ostringstream out;
  for (const Violation& v : violations)
    out << v.file << ":" << v.line << ": #include " << v.include << ": " << v.why << "\n";
  return out.str();
}

std::vector<Violation> CheckFile(const fs::path& root, const fs::path& file) {
  static const std::regex include(R"(^\s*#\s*include\s*([<"])([^>"]*)[>"])");
  const std::string rel = fs::relative(file, root).generic_string();
  const std::string layer = rel.substr(0, rel.find('/'));
  const auto allowed = AllowedIncludes().find(layer);
  if (allowed == AllowedIncludes().end()) return {{rel, 0, "", "folder " + layer + " is not in the layer table"}};
  std::vector<Violation> found;
  std::ifstream in(file);
  std::string text;
  for (int number = 1; std::getline(in, text); ++number) {
    std::smatch m;
    if (!std::regex_search(text, m, include)) continue;
    const std::string path = m[2];
    const std::string shown = m[1] == "<" ? "<" + path + ">" : "\"" + path + "\"";
    if (m[1] == "<") {
      const bool toolkit = path.rfind("Q", 0) == 0 || path.rfind("SDL", 0) == 0;
      if (toolkit && kCore.count(layer)) found.push_back({rel, number, shown, "a Qt or SDL header in the core"});
      continue;
    }
    // The toolkit's meta-object code of a file's own classes, generated beside it.
    if (layer != "app" && !kCore.count(layer) && path.size() > 4 && path.compare(path.size() - 4, 4, ".moc") == 0 &&
        path.find('/') == std::string::npos)
      continue;
    const std::string target = path.substr(0, path.find('/'));
    if (path.find('/') == std::string::npos || !AllowedIncludes().count(target))
      found.push_back({rel, number, shown, "not a header of a src/ folder"});
    else if (target != layer && !allowed->second.count(target))
      found.push_back({rel, number, shown, layer + " may not include " + target});
  }
  return found;
}

std::vector<Violation> CheckTree(const fs::path& root) {
  std::vector<Violation> found;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(root)) {
    const std::string ext = e.path().extension().string();
    if (!e.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
    for (Violation& v : CheckFile(root, e.path())) found.push_back(std::move(v));
  }
  return found;
}

TEST(LayerIncludes, SourceTreeIncludesOnlyDownwards) {
  const std::vector<Violation> found = CheckTree(cvtest::SourceDir() / "src");
  EXPECT_TRUE(found.empty()) << Describe(found);
}

TEST(LayerIncludes, FindsEveryKindOfWrongInclude) {
  struct Case {
    const char* file;
    const char* line;
    bool wrong;
  };
  const Case cases[] = {
      {"image/A.cpp", "#include \"picture/PictureProject.h\"", true},   // upwards
      {"water/A.cpp", "#include \"shell/ContentPackage.h\"", true},     // sideways in the middle
      {"shell/A.h", "  #  include \"forms/FormText.h\"", true},
      {"config/A.cpp", "#include \"saver/SaverWindow.h\"", true},       // sideways at the top
      {"saver/A.cpp", "#include \"config/ConfigWindow.h\"", true},
      {"studio/A.cpp", "#include \"config/ConfigWindow.h\"", true},
      {"controls/A.cpp", "#include \"show/Scene.h\"", true},
      {"config/A.cpp", "#include \"show/Scene.h\"", true},
      {"show/A.cpp", "#include \"controls/FormWidgets.h\"", true},
      {"water/A.cpp", "#include <QImage>", true},                       // toolkit in the core
      {"show/A.h", "#include <SDL_mixer.h>", true},
      {"platform/A.cpp", "#include \"Local.h\"", true},                 // not layer-qualified
      {"platform/A.cpp", "#include \"tests/Thing.h\"", true},
      {"extra/A.cpp", "#include <vector>", true},                       // a folder the table lacks
      {"image/A.cpp", "#include \"platform/Error.h\"", false},
      {"image/A.cpp", "#include \"image/Bitmap32.h\"", false},
      {"water/A.cpp", "#include \"picture/PictureProject.h\"", false},
      {"show/A.cpp", "#include \"water/WaterRenderer.h\"", false},
      {"saver/A.cpp", "#include \"show/Scene.h\"", false},
      {"studio/A.cpp", "#include \"controls/FormWidgets.h\"", false},
      {"config/A.cpp", "#include \"forms/FormText.h\"", false},
      {"app/A.cpp", "#include \"studio/StudioWindow.h\"", false},
      {"app/A.cpp", "#include \"show/Scene.h\"", false},
      {"controls/A.cpp", "#include <QWidget>", false},
      {"image/A.cpp", "#include <turbojpeg.h>", false},
      {"forms/A.cpp", "// #include \"config/ConfigWindow.h\"", false},
      {"config/A.cpp", "#include \"A.moc\"", false},                    // the file's own moc code
      {"shell/A.cpp", "#include \"A.moc\"", true},                      // none in the core
  };
  for (const Case& c : cases) {
    cvtest::TempDir dir;
    fs::create_directories((dir.path() / c.file).parent_path());
    cvtest::WriteFile(dir.path() / c.file, std::string("#pragma once\n") + c.line + "\n");
    const std::vector<Violation> found = CheckTree(dir.path());
    if (!c.wrong) {
      EXPECT_TRUE(found.empty()) << c.file << ": " << c.line << "\n" << Describe(found);
      continue;
    }
    ASSERT_EQ(found.size(), 1u) << c.file << ": " << c.line;
    EXPECT_EQ(found[0].file, c.file);
    if (std::string(c.file).rfind("extra/", 0) != 0) EXPECT_EQ(found[0].line, 2) << c.line;
  }
}

}  // namespace
