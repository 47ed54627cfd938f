#include "shell/UserSettings.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <set>

#include "platform/Platform.h"
#include "platform/Text.h"
#include "shell/ScreensaverProject.h"
#include "shell/IniFile.h"
#include "shell/WorkFolder.h"

namespace cv {
namespace {

constexpr const char* kSetting = "Setting";
constexpr const char* kFiles = "Files";
constexpr const char* kIndex = "Index";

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

// The folder part of a path, with its "/".
std::string FolderPart(const std::string& path) { return path.substr(0, path.rfind('/') + 1); }

// The document a write starts from: the file to be replaced, or the old one it replaces.
IniDocument LoadForWrite(const UserSettingsLocation& file) { return IniFile(file.ReadPath()).Load(); }

void SaveTo(const UserSettingsLocation& file, const IniDocument& doc) {
  // The configuration folder may not exist yet on a fresh account; a failure to make it
  // surfaces as the write's own error.
  MakeFolders(FolderPart(file.Path));
  IniFile(file.Path).Save(doc);
}

// Holds an exclusive lock on the folder of a settings file for its lifetime, so that the
// read, merge and write of one window's close is not interleaved with another's. The lock is
// on the folder, as the write replaces the file itself; a folder that cannot be opened or
// locked leaves the writes unordered, as they were.
class FolderLock {
 public:
  explicit FolderLock(const std::string& path)
      : fd_(open(FolderPart(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (fd_ >= 0) {
      while (flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
      }
    }
  }
  ~FolderLock() {
    if (fd_ >= 0) close(fd_);
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

 private:
  int fd_;
};

std::string SettingValue(const UserSettings& settings, const UserSettings::Field& f) {
  return f.kind == UserSettings::Field::Kind::Flag ? (settings.*f.flag ? "1" : "0")
                                                   : std::to_string(settings.*f.number);
}

void StoreSetting(IniDocument& doc, const UserSettings& settings, const UserSettings::Field& f) {
  if (f.kind == UserSettings::Field::Kind::Optional && settings.*f.number < 0) doc.DeleteKey(kSetting, f.key);
  else doc.Set(kSetting, f.key, SettingValue(settings, f));
}

}  // namespace

std::string UserSettingsPath(const std::string& programPath) {
  if (ExpandLongPath(programPath).empty()) return {};
  const std::string name = WorkFolderName(programPath);
  if (name.empty()) return {};
  return ProgramConfigFolder() + name + ".ini";
}

std::string UserSettingsLocation::ReadPath() const {
  if (FileExists(Path) || !FileExists(Fallback)) return Path;
  return Fallback;
}

UserSettingsLocation UserSettingsLocationOf(const std::string& programPath) {
  return {UserSettingsPath(programPath), BesideProgramSettingsPath(programPath)};
}

int RemoveStaleSettingsTemporaries(const std::string& programPath) {
  int removed = 0;
  const time_t now = time(nullptr);
  std::set<std::string> done;
  for (const std::string& settings : {UserSettingsPath(programPath), BesideProgramSettingsPath(programPath)}) {
    if (settings.empty() || !done.insert(settings).second) continue;
    const std::string folder = FolderPart(settings);
    const std::string prefix = settings.substr(folder.size()) + ".";
    DIR* dir = opendir(folder.c_str());
    if (!dir) continue;
    while (const dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) continue;
      const std::string path = folder + name;
      struct stat st {};
      if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != getuid()) continue;
      if (now - st.st_mtime < 60) continue;
      if (unlink(path.c_str()) == 0) ++removed;
    }
    closedir(dir);
  }
  return removed;
}

std::string BesideProgramSettingsPath(const std::string& programPath) {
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
  // The length test comes first because size() - 4 would wrap around for a shorter text, including
  // the empty one of a missing program; then the argument alone decides.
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
      {"WaterQuality", K::Optional, nullptr, &UserSettings::WaterQuality},
  };
  return fields;
}

void ApplyUserSettings(ProductSettings& s, const UserSettings& user) {
  s.ShowImageMode = user.ImageMode;
  s.Duration = user.Duration;
  s.Sound = user.Sound;
  s.Music = user.Music;
  s.Transition = user.Transition;
  if (user.WaterQuality == 0 || user.WaterQuality == 1) s.WaterQuality = user.WaterQuality;
  // A speed position outside the table has no value: the author's speed stays.
  if (user.SpeedPosition >= 0 && user.SpeedPosition < static_cast<int32_t>(SpeedTable.size()))
    s.Speed = SpeedTable[static_cast<size_t>(user.SpeedPosition)];
  if (user.ImageSize != -1) {
    s.Stretch = user.ImageSize > 0;
    s.Proportional = user.ImageSize == 2;
  }
}

void ApplyUserSettings(ScreensaverProject& project, const UserSettingsLocation& file) {
  const std::string iniPath = file.ReadPath();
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
  // The reverse of the mapping in ApplyUserSettings. Proportional counts only together with
  // Stretch, so without Stretch the result is 0 whatever Proportional holds.
  r.ImageSize = !s.Stretch ? 0 : s.Proportional ? 2 : 1;
  return r;
}

UserSettings ReadUserSettings(const ScreensaverProject& project, const UserSettingsLocation& file) {
  const std::string iniPath = file.ReadPath();
  UserSettings r = ProjectUserSettings(project);
  r.Available = true;
  if (!FileExists(iniPath)) return r;
  ReadFields(IniFile(iniPath).Load(), r);
  return r;
}

void WriteUserSettings(const UserSettingsLocation& file, const UserSettings& settings) {
  IniDocument doc = LoadForWrite(file);
  for (const UserSettings::Field& f : UserSettings::Fields()) StoreSetting(doc, settings, f);
  SaveTo(file, doc);
}

void UpdateUserSettings(const UserSettingsLocation& file, const UserSettings& opened, const UserSettings& chosen) {
  MakeFolders(FolderPart(file.Path));
  const FolderLock lock(file.Path);
  IniDocument doc = LoadForWrite(file);
  for (const UserSettings::Field& f : UserSettings::Fields()) {
    const std::string value = SettingValue(chosen, f);
    std::string current;
    if (value != SettingValue(opened, f) || !doc.Find(kSetting, f.key, current)) StoreSetting(doc, chosen, f);
  }
  SaveTo(file, doc);
}

UserSelection ReadUserSelection(const UserSettingsLocation& file) {
  const IniDocument doc = IniFile(file.ReadPath()).Load();
  UserSelection selection;
  selection.Index = std::max(0, ReadInt(doc, kIndex, 0));
  selection.Excluded = ExcludedIndexes(doc, INT32_MAX);
  return selection;
}

namespace {

void SetExcluded(IniDocument& doc, std::vector<int32_t> excluded) {
  std::sort(excluded.begin(), excluded.end());
  excluded.erase(std::unique(excluded.begin(), excluded.end()), excluded.end());
  std::vector<std::pair<std::string, std::string>> entries;
  entries.reserve(excluded.size());
  for (int32_t index : excluded) entries.emplace_back(std::to_string(index), "");
  doc.ReplaceSection(kFiles, entries);
}

}  // namespace

void WriteUserSelection(const UserSettingsLocation& file, const UserSelection& selection) {
  IniDocument doc = LoadForWrite(file);
  doc.Set(kSetting, kIndex, std::to_string(selection.Index));
  if (selection.WithExcluded) SetExcluded(doc, selection.Excluded);
  SaveTo(file, doc);
}

void UpdateUserSelection(const UserSettingsLocation& file, const UserSelection& opened, const UserSelection& chosen) {
  MakeFolders(FolderPart(file.Path));
  const FolderLock lock(file.Path);
  IniDocument doc = LoadForWrite(file);
  std::string stored;
  if (chosen.Index != opened.Index || !doc.Find(kSetting, kIndex, stored))
    doc.Set(kSetting, kIndex, std::to_string(chosen.Index));
  if (chosen.WithExcluded) {
    const std::set<int32_t> before(opened.Excluded.begin(), opened.Excluded.end());
    const std::set<int32_t> after(chosen.Excluded.begin(), chosen.Excluded.end());
    const std::vector<int32_t> now = ExcludedIndexes(doc, INT32_MAX);
    std::set<int32_t> merged(now.begin(), now.end());
    // Only the pictures whose tick this window changed; the others stay as the file has them.
    for (int32_t index : before)
      if (!after.count(index)) merged.erase(index);
    for (int32_t index : after)
      if (!before.count(index)) merged.insert(index);
    SetExcluded(doc, std::vector<int32_t>(merged.begin(), merged.end()));
  }
  SaveTo(file, doc);
}

}  // namespace cv
