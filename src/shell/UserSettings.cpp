/*
 * Keeps the user's choices in an INI file named after the program and lays them over the project
 * in memory. The configuration reads its starting values and selection from that file and writes
 * them back through two separate writers. Both writers load the whole document, change their own
 * keys and save it, so that neither loses what the other stored. Speed is a position in SpeedTable
 * in the file but a table value in the project, and is converted on the way in both directions.
 */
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

// The empty path is what UserSettingsPath gives for a program that does not exist. F_OK tests
// existence only, not whether the file can be read.
bool FileExists(const std::string& path) { return !path.empty() && access(path.c_str(), F_OK) == 0; }

int32_t ReadInt(const IniDocument& doc, const char* key, int32_t fallback) {
  std::string value;
  return doc.Find(kSetting, key, value) ? ParseIniInteger(value, fallback) : fallback;
}

bool ReadFlag(const IniDocument& doc, const char* key, bool fallback) {
  return ReadInt(doc, key, fallback ? 1 : 0) != 0;
}

// [Files] keys that are decimal indexes in [0, limit), ascending, each once.
std::vector<int32_t> ExcludedIndexes(const IniDocument& doc, int32_t limit) {
  std::vector<int32_t> result;
  for (const std::string& key : doc.KeyNames(kFiles)) {
    // The fallback -1 lies outside the accepted range, so it is dropped by the same test as a
    // negative key.
    int32_t index = ParseIniInteger(key, -1);
    if (index >= 0 && index < limit) result.push_back(index);
  }
  std::sort(result.begin(), result.end());
  // unique removes only neighbouring duplicates and so depends on the sort: 7, 2, 7 becomes 2, 7,
  // 7 and then 2, 7.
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
  // For "/opt/my.app/show" the dot is at 7 and the name starts at 12, so nothing is cut and the
  // result is "/opt/my.app/show.ini".
  if (dot != std::string::npos && dot >= nameStart) program.resize(dot);
  return program + ".ini";
}

bool UserSettingsEnabled(const std::string& programPath, const std::string& firstArgument) {
  std::string program = Upper(ExpandLongPath(programPath));
  // The length test comes first because size() - 4 would wrap around for a shorter text, including
  // the empty one of a missing program; then the argument alone decides.
  bool scr = program.size() >= 4 && program.compare(program.size() - 4, 4, ".SCR") == 0;
  return scr || Upper(firstArgument) == "/C";
}

void ApplyUserSettings(ScreensaverProject& project, const std::string& iniPath) {
  if (!FileExists(iniPath)) return;
  const IniDocument doc = IniFile(iniPath).Load();
  ProductSettings& s = project.Setting;
  PictureList& files = project.FileList;
  // Here -1 stands for "not stored", which leaves Stretch and Proportional as the author set them.
  const int32_t imageSize = ReadInt(doc, "ImageSize", -1);
  const int32_t imageMode = ReadInt(doc, "ImageMode", s.ShowImageMode);
  const int32_t speed = ReadInt(doc, "Speed", -1);
  const bool sound = ReadFlag(doc, "Sound", s.Sound);
  const bool music = ReadFlag(doc, "Music", s.Music);
  const bool transition = ReadFlag(doc, "Transition", s.Transition);
  const int32_t duration = ReadInt(doc, "Duration", s.Duration);
  int32_t index = ReadInt(doc, "Index", 0);
  // With an empty list the index is 0 and still not valid, which is why the test below compares it
  // with the count again.
  if (index < 0 || index >= files.Count()) index = 0;

  // Mode 3 leaves one picture enabled: of four pictures with index 2, only the third stays. If the
  // chosen picture is already disabled, the flags remain untouched, so the show is not emptied.
  if (imageMode == 3 && index < files.Count() && files.IsEnabled(index)) {
    for (int i = 0; i < files.Count(); ++i) files.SetEnabled(i, i == index);
  }
  // Exclusions only switch pictures off; one that was disabled before stays so. Other modes ignore
  // the stored [Files] keys.
  if (imageMode == 2) {
    for (int32_t excluded : ExcludedIndexes(doc, files.Count())) files.SetEnabled(excluded, false);
  }
  s.ShowImageMode = imageMode;
  s.Duration = duration;
  s.Sound = sound;
  s.Music = music;
  s.Transition = transition;
  // A speed index outside the table has no value: the author's speed stays.
  if (speed >= 0 && speed < static_cast<int32_t>(SpeedTable.size()))
    s.Speed = SpeedTable[static_cast<size_t>(speed)];
  // 0 gives neither flag, 1 gives Stretch alone and 2 gives both. Any higher number acts like 1.
  if (imageSize != -1) {
    s.Stretch = imageSize > 0;
    s.Proportional = imageSize == 2;
  }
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
  // The reverse of the mapping in ApplyUserSettings. Proportional counts only together with
  // Stretch, so without Stretch the result is 0 whatever Proportional holds.
  r.ImageSize = !s.Stretch ? 0 : s.Proportional ? 2 : 1;
  return r;
}

UserSettings ReadUserSettings(const ScreensaverProject& project, const std::string& iniPath) {
  // Starting from the project's values lets each field serve as its own fallback when its key is
  // missing.
  UserSettings r = ProjectUserSettings(project);
  r.Available = true;
  if (!FileExists(iniPath)) return r;
  const IniDocument doc = IniFile(iniPath).Load();
  r.ImageSize = ReadInt(doc, "ImageSize", r.ImageSize);
  r.ImageMode = ReadInt(doc, "ImageMode", r.ImageMode);
  r.SpeedPosition = ReadInt(doc, "Speed", r.SpeedPosition);
  r.Sound = ReadFlag(doc, "Sound", r.Sound);
  r.Music = ReadFlag(doc, "Music", r.Music);
  r.Transition = ReadFlag(doc, "Transition", r.Transition);
  r.Duration = ReadInt(doc, "Duration", r.Duration);
  return r;
}

void WriteUserSettings(const std::string& iniPath, int32_t imageSize, int32_t imageMode,
                       bool transition, bool music, bool sound, int32_t duration,
                       int32_t speedPosition) {
  // Loading before setting keeps "Index" and the [Files] section, which WriteUserSelection owns.
  IniFile ini(iniPath);
  IniDocument doc = ini.Load();
  doc.Set(kSetting, "ImageSize", std::to_string(imageSize));
  doc.Set(kSetting, "ImageMode", std::to_string(imageMode));
  doc.Set(kSetting, "Speed", std::to_string(speedPosition));
  doc.Set(kSetting, "Sound", sound ? "1" : "0");
  doc.Set(kSetting, "Music", music ? "1" : "0");
  doc.Set(kSetting, "Transition", transition ? "1" : "0");
  doc.Set(kSetting, "Duration", std::to_string(duration));
  ini.Save(doc);
}

UserSelection ReadUserSelection(const std::string& iniPath) {
  const IniDocument doc = IniFile(iniPath).Load();
  UserSelection selection;
  selection.Index = std::max(0, ReadInt(doc, "Index", 0));
  // No file list is at hand here, so the limit is the largest int32_t; ApplyUserSettings applies
  // the real count later.
  selection.Excluded = ExcludedIndexes(doc, INT32_MAX);
  return selection;
}

void WriteUserSelection(const std::string& iniPath, const UserSelection& selection) {
  IniFile ini(iniPath);
  IniDocument doc = ini.Load();
  doc.Set(kSetting, "Index", std::to_string(selection.Index));
  // The section is emptied first because Set names only the pictures excluded now; without this, a
  // picture ticked again would stay excluded.
  doc.EraseSection(kFiles);
  std::vector<int32_t> excluded = selection.Excluded;
  std::sort(excluded.begin(), excluded.end());
  excluded.erase(std::unique(excluded.begin(), excluded.end()), excluded.end());
  for (int32_t index : excluded) doc.Set(kFiles, std::to_string(index), "");
  ini.Save(doc);
}

}  // namespace cv
