// The loaded project: the content files of the show with their enabled flags, the author's
// settings and the path of the form definition file, all read from the settings pack that
// travels in the content package.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cv {

class IniDocument;

// The content files of the show, in show order. Names and Flags always have equal length;
// a flag is the text "TRUE" (takes part in the show) or "FALSE".
class PictureList {
 public:
  std::vector<std::string> Names;
  std::vector<std::string> Flags;

  int Count() const { return static_cast<int>(Names.size()); }
  bool IsEnabled(int index) const;  // index must be valid
  void SetEnabled(int index, bool enabled);
  void Clear();
  void Add(const std::string& name, bool enabled = true);

  // Replaces the list with the key names of [FileList], all enabled; a missing file or
  // section gives an empty list. Never throws.
  void LoadFromFile(const std::string& iniPath);
  void Load(const IniDocument& doc);
};

// The author's settings, one field per key (defaults as the constructor sets them).
class ProductSettings {
 public:
  // [General]
  std::string ProductName;
  std::string Publisher;
  std::string Website;
  // [Default]
  bool Stretch = true;
  bool Proportional = false;
  bool Sound = true;
  bool Music = true;
  bool Animation = true;
  bool Random = true;
  int32_t Duration = 30;
  bool Transition = true;
  bool Zoom = false;
  bool LivingZoom = false;
  int32_t ZoomDuration = 5;
  bool AutoWallpaper = false;
  int32_t Speed = 100;
  std::string PreviewFile;  // [Advance]
  int32_t ShowImageMode = 0;
  // The rendering quality of the water: 0 classic, 1 smooth (WaterQuality). A package made
  // before the choice existed has no key and keeps the classic water its author saw.
  int32_t WaterQuality = 0;
  // [Advance]
  std::string MusicFile;
  int32_t MusicMode = 0;
  // [Build]
  int32_t BuildMethod = 1;
  bool BuildSmallThumbs = true;
  std::string BuildFileName;
  std::string BuildInstall;
  std::string BuildIcon;

  // Reads every key over the current values; missing keys keep them. Never throws.
  void LoadFromFile(const std::string& iniPath);
  void Load(const IniDocument& doc);

  // One field of the table above, for code that walks all settings in declared order.
  struct Field {
    enum class Kind { Text, Flag, Number };
    const char* section;
    const char* key;
    Kind kind;
    std::string ProductSettings::*text;
    bool ProductSettings::*flag;
    int32_t ProductSettings::*number;
  };
  static const std::vector<Field>& Fields();
  // The field's value as written in an INI file (flags as "1" / "0").
  std::string ValueText(const Field& field) const;
};

// The user-interface settings: the form definition file path ([UI] "UIFile").
class FormSetting {
 public:
  std::string UIFile;
  void LoadFromFile(const std::string& iniPath);  // never throws
  void Load(const IniDocument& doc);
};

class ScreensaverProject {
 public:
  PictureList FileList;
  ProductSettings Setting;
  FormSetting UISetting;

  // Loads all three parts from the settings pack (a pack of three INI texts), read in memory:
  // nothing is written. A pack that cannot be read leaves defaults and an empty file list.
  // Never throws.
  void LoadFromPack(const std::string& packPath);
};

}  // namespace cv
