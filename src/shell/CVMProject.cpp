/*
 * Reads a project's file list, settings and interface file name out of one resource pack.
 * LoadFromPack extracts three INI files to the temporary folder, hands each to the LoadFromFile of
 * its part and then deletes them. The settings are driven by a single table, Fields, which ties
 * each INI section and key to a member; loading and ValueText both work through it, so a setting
 * added there needs no further code in either.
 */
#include "shell/CVMProject.h"

#include <unistd.h>

#include <cassert>

#include "platform/Platform.h"
#include "shell/IniFile.h"
#include "shell/ResourcePack.h"

namespace cv {

bool TCVMFileList::IsEnabled(int index) const {
  assert(index >= 0 && index < Count());
  // Only the exact text TRUE counts as enabled; any other spelling, such as "true", reads as
  // disabled.
  return Flags[static_cast<size_t>(index)] == "TRUE";
}

void TCVMFileList::SetEnabled(int index, bool enabled) {
  assert(index >= 0 && index < Count());
  Flags[static_cast<size_t>(index)] = enabled ? "TRUE" : "FALSE";
}

void TCVMFileList::Clear() {
  Names.clear();
  Flags.clear();
}

void TCVMFileList::Add(const std::string& name, bool enabled) {
  // Names and Flags are parallel lists: entry i of one belongs to entry i of the other, so both
  // must grow and shrink together.
  Names.push_back(name);
  Flags.push_back(enabled ? "TRUE" : "FALSE");
}

void TCVMFileList::LoadFromFile(const std::string& iniPath) {
  // Without this, loading a second time would append to the earlier list.
  Clear();
  // The values after "=" are not interpreted: every listed file starts enabled.
  for (const std::string& name : TIniFile(iniPath).ReadSection("FileList")) Add(name);
}

// Builds the table of settings once, on the first call. Each entry holds a pointer to member for
// its own kind and null for the other two, so a reader must test kind before following a pointer.
// The three helpers keep kind and pointer in step.
const std::vector<TCVMSetting::Field>& TCVMSetting::Fields() {
  using K = Field::Kind;
  auto text = [](const char* s, const char* k, std::string TCVMSetting::*m) {
    return Field{s, k, K::Text, m, nullptr, nullptr};
  };
  auto flag = [](const char* s, const char* k, bool TCVMSetting::*m) {
    return Field{s, k, K::Flag, nullptr, m, nullptr};
  };
  auto number = [](const char* s, const char* k, int32_t TCVMSetting::*m) {
    return Field{s, k, K::Number, nullptr, nullptr, m};
  };
  static const std::vector<Field> fields = {
      text("General", "ProductName", &TCVMSetting::ProductName),
      text("General", "Publisher", &TCVMSetting::Publisher),
      text("General", "Website", &TCVMSetting::Website),
      flag("Default", "Stretch", &TCVMSetting::Stretch),
      flag("Default", "Proportional", &TCVMSetting::Proportional),
      flag("Default", "Sound", &TCVMSetting::Sound),
      flag("Default", "Music", &TCVMSetting::Music),
      flag("Default", "Animation", &TCVMSetting::Animation),
      flag("Default", "Random", &TCVMSetting::Random),
      number("Default", "Duration", &TCVMSetting::Duration),
      flag("Default", "Transition", &TCVMSetting::Transition),
      flag("Default", "Zoom", &TCVMSetting::Zoom),
      flag("Default", "LivingZoom", &TCVMSetting::LivingZoom),
      number("Default", "ZoomDuration", &TCVMSetting::ZoomDuration),
      flag("Default", "AutoWallpaper", &TCVMSetting::AutoWallpaper),
      number("Default", "Speed", &TCVMSetting::Speed),
      text("Advance", "PreviewFile", &TCVMSetting::PreviewFile),
      number("Default", "ShowImageMode", &TCVMSetting::ShowImageMode),
      text("Advance", "MusicFile", &TCVMSetting::MusicFile),
      number("Advance", "MusicMode", &TCVMSetting::MusicMode),
      number("Build", "BuildMethod", &TCVMSetting::BuildMethod),
      flag("Build", "BuildSmallThumbs", &TCVMSetting::BuildSmallThumbs),
      text("Build", "BuildFileName", &TCVMSetting::BuildFileName),
      text("Build", "BuildInstall", &TCVMSetting::BuildInstall),
      text("Build", "BuildIcon", &TCVMSetting::BuildIcon),
  };
  return fields;
}

std::string TCVMSetting::ValueText(const Field& field) const {
  // Flags are written as 1 or 0 and numbers in decimal, the forms LoadFromFile reads back.
  switch (field.kind) {
    case Field::Kind::Text:
      return this->*field.text;
    case Field::Kind::Flag:
      return this->*field.flag ? "1" : "0";
    case Field::Kind::Number:
      return std::to_string(this->*field.number);
  }
  // Reached only if kind holds none of the listed values.
  return {};
}

void TCVMSetting::LoadFromFile(const std::string& iniPath) {
  // One parse for all keys; the file is read-only content, so nothing can change in between.
  const IniDocument doc = TIniFile(iniPath).Load();
  for (const Field& f : Fields()) {
    std::string value;
    // A key absent from the file leaves the member as it was, so defaults or earlier values stay
    // in force.
    if (!doc.Find(f.section, f.key, value)) continue;
    switch (f.kind) {
      case Field::Kind::Text:
        this->*f.text = value;
        break;
      case Field::Kind::Flag:
        // The flag's present value is passed as the fallback, and any nonzero number sets it: both
        // 1 and 2 give true.
        this->*f.flag = ParseIniInteger(value, this->*f.flag ? 1 : 0) != 0;
        break;
      case Field::Kind::Number:
        this->*f.number = ParseIniInteger(value, this->*f.number);
        break;
    }
  }
}

void TUISetting::LoadFromFile(const std::string& iniPath) {
  // Unlike the settings above, a missing key here falls back to the given default and not to the
  // previous UIFile.
  UIFile = TIniFile(iniPath).ReadString("UI", "UIFile", "");
}

void TCVMProject::LoadFromPack(const std::string& packPath) {
  // "CVM.res" gives "CVCVM.~1.tmp" and so on, in the temporary folder itself.
  std::string name = FileNamePart(packPath);
  size_t dot = name.rfind('.');
  // The extension is dropped but its dot kept; a name without a dot gets one, so "CVM" and
  // "CVM.res" lead to the same stem, "CVCVM.".
  std::string stem = "CV" + (dot == std::string::npos ? name + "." : name.substr(0, dot + 1));
  const std::string temp = TempFolder();
  // The stem is appended to the folder with no separator between them, so the folder text must
  // already end in one.
  const std::vector<std::string> parts = {temp + stem + "~1.tmp", temp + stem + "~2.tmp",
                                          temp + stem + "~3.tmp"};
  ResourcePack::ExtractEntries(packPath, parts);
  // Position alone decides what an extracted file means: first the file list, then the settings,
  // then the interface file. The order of parts must therefore stay as it is.
  FileList.LoadFromFile(parts[0]);
  Setting.LoadFromFile(parts[1]);
  UISetting.LoadFromFile(parts[2]);
  // All three have been read into memory by now, so nothing needs the files any more.
  for (const std::string& p : parts) unlink(p.c_str());
}

}  // namespace cv
