#include "shell/UserSettings.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "platform/Text.h"
#include "shell/ScreensaverProject.h"
#include "shell/IniFile.h"
#include "shell/WorkFolder.h"

namespace cv {
namespace {

constexpr const char* kSetting = "Setting";
constexpr const char* kFiles = "Files";
constexpr const char* kIndex = "Index";

bool FileExists(const std::string& path) { return !path.empty() && access(path.c_str(), F_OK) == 0; }

int32_t ReadInt(const IniDocument& doc, const char* key, int32_t fallback) {
  std::string value;
  return doc.Find(kSetting, key, value) ? ParseIniInteger(value, fallback) : fallback;
}

bool ReadFlag(const IniDocument& doc, const char* key, bool fallback) {
  return ReadInt(doc, key, fallback ? 1 : 0) != 0;
}

// Reads every [Setting] key over the values already in settings; a missing key or a value
// that is not a number keeps them.
void ReadFields(const IniDocument& doc, UserSettings& settings) {
  for (const UserSettings::Field& f : UserSettings::Fields()) {
    if (f.kind == UserSettings::Field::Kind::Flag) {
      settings.*f.flag = ReadFlag(doc, f.key, settings.*f.flag);
    } else {
      settings.*f.number = ReadInt(doc, f.key, settings.*f.number);
    }
  }
}

// [Files] keys that are decimal indexes in [0, limit), ascending, each once.
std::vector<int32_t> ExcludedIndexes(const IniDocument& doc, int32_t limit) {
  std::vector<int32_t> result;
  for (const std::string& key : doc.KeyNames(kFiles)) {
    int32_t index = ParseIniInteger(key, -1);
    if (index >= 0 && index < limit) result.push_back(index);
  }
  std::sort(result.begin(), result.end());
  result.erase(std::unique(result.begin(), result.end()), result.end());
  return result;
}

}  // namespace

std::string UserSettingsPath(const std::string& programPath) {
  std::string program = ExpandLongPath(programPath);
  if (program.empty()) return {};
  // Only a dot in the file name counts: a program without an extension in a folder whose
  // name has a dot keeps its settings beside it, not one level up under a cut name.
  size_t nameStart = program.rfind('/') + 1;
  size_t dot = program.rfind('.');
  if (dot != std::string::npos && dot >= nameStart) program.resize(dot);
  return program + ".ini";
}

bool UserSettingsEnabled(const std::string& programPath, const std::string& firstArgument) {
  std::string program = Upper(ExpandLongPath(programPath));
  bool scr = program.size() >= 4 && program.compare(program.size() - 4, 4, ".SCR") == 0;
  return scr || Upper(firstArgument) == "/C";
}

const std::vector<UserSettings::Field>& UserSettings::Fields() {
  using K = Field::Kind;
  static const std::vector<Field> fields = {
      {"ImageSize", K::Number, nullptr, &UserSettings::ImageSize},
      {"ImageMode", K::Number, nullptr, &UserSettings::ImageMode},
      {"Speed", K::Number, nullptr, &UserSettings::SpeedPosition},
      {"Sound", K::Flag, &UserSettings::Sound, nullptr},
      {"Music", K::Flag, &UserSettings::Music, nullptr},
      {"Transition", K::Flag, &UserSettings::Transition, nullptr},
      {"Duration", K::Number, nullptr, &UserSettings::Duration},
  };
  return fields;
}

void ApplyUserSettings(ProductSettings& s, const UserSettings& user) {
  s.ShowImageMode = user.ImageMode;
  s.Duration = user.Duration;
  s.Sound = user.Sound;
  s.Music = user.Music;
  s.Transition = user.Transition;
  // A speed position outside the table has no value: the author's speed stays.
  if (user.SpeedPosition >= 0 && user.SpeedPosition < static_cast<int32_t>(SpeedTable.size()))
    s.Speed = SpeedTable[static_cast<size_t>(user.SpeedPosition)];
  if (user.ImageSize != -1) {
    s.Stretch = user.ImageSize > 0;
    s.Proportional = user.ImageSize == 2;
  }
}

void ApplyUserSettings(ScreensaverProject& project, const std::string& iniPath) {
  if (!FileExists(iniPath)) return;
  const IniDocument doc = IniFile(iniPath).Load();
  ProductSettings& s = project.Setting;
  PictureList& files = project.FileList;
  // -1 for a missing size or speed: the author's fitting and speed stay.
  UserSettings user;
  user.ImageSize = -1;
  user.ImageMode = s.ShowImageMode;
  user.SpeedPosition = -1;
  user.Sound = s.Sound;
  user.Music = s.Music;
  user.Transition = s.Transition;
  user.Duration = s.Duration;
  ReadFields(doc, user);
  int32_t index = ReadInt(doc, kIndex, 0);
  if (index < 0 || index >= files.Count()) index = 0;

  if (user.ImageMode == 3 && index < files.Count() && files.IsEnabled(index)) {
    for (int i = 0; i < files.Count(); ++i) files.SetEnabled(i, i == index);
  }
  if (user.ImageMode == 2) {
    for (int32_t excluded : ExcludedIndexes(doc, files.Count())) files.SetEnabled(excluded, false);
  }
  ApplyUserSettings(s, user);
}

UserSettings ProjectUserSettings(const ScreensaverProject& project) {
  const ProductSettings& s = project.Setting;
  UserSettings r;
  r.Available = false;
  r.ImageMode = s.ShowImageMode;
  r.SpeedPosition = NearestSpeedIndex(s.Speed);
  r.Sound = s.Sound;
  r.Music = s.Music;
  r.Transition = s.Transition;
  r.Duration = s.Duration;
  r.ImageSize = !s.Stretch ? 0 : s.Proportional ? 2 : 1;
  return r;
}

UserSettings ReadUserSettings(const ScreensaverProject& project, const std::string& iniPath) {
  UserSettings r = ProjectUserSettings(project);
  r.Available = true;
  if (!FileExists(iniPath)) return r;
  ReadFields(IniFile(iniPath).Load(), r);
  return r;
}

void WriteUserSettings(const std::string& iniPath, const UserSettings& settings) {
  IniFile ini(iniPath);
  IniDocument doc = ini.Load();
  for (const UserSettings::Field& f : UserSettings::Fields()) {
    doc.Set(kSetting, f.key,
            f.kind == UserSettings::Field::Kind::Flag ? (settings.*f.flag ? "1" : "0")
                                                      : std::to_string(settings.*f.number));
  }
  ini.Save(doc);
}

UserSelection ReadUserSelection(const std::string& iniPath) {
  const IniDocument doc = IniFile(iniPath).Load();
  UserSelection selection;
  selection.Index = std::max(0, ReadInt(doc, kIndex, 0));
  selection.Excluded = ExcludedIndexes(doc, INT32_MAX);
  return selection;
}

void WriteUserSelection(const std::string& iniPath, const UserSelection& selection) {
  IniFile ini(iniPath);
  IniDocument doc = ini.Load();
  doc.Set(kSetting, kIndex, std::to_string(selection.Index));
  if (selection.WithExcluded) {
    doc.EraseSection(kFiles);
    std::vector<int32_t> excluded = selection.Excluded;
    std::sort(excluded.begin(), excluded.end());
    excluded.erase(std::unique(excluded.begin(), excluded.end()), excluded.end());
    for (int32_t index : excluded) doc.Set(kFiles, std::to_string(index), "");
  }
  ini.Save(doc);
}

}  // namespace cv
