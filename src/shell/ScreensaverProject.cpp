/*
 * Fills the picture list, the product settings and the form path from parsed INI documents.
 * LoadFromPack splits a settings pack into three texts and hands one document to each part's Load;
 * the LoadFromFile methods parse a single file and end in the same Load. The product settings go
 * through one table that ties a section and key to a member, used for reading and for turning a
 * value back into text. Loading replaces the list and the form path, but lays the product settings
 * over the values already there.
 */
#include "shell/ScreensaverProject.h"

#include <cassert>

#include "platform/Platform.h"
#include "shell/IniFile.h"
#include "shell/ResourcePack.h"

namespace cv {

// The comparison is exact, so a flag stored as "true" or "1" counts as disabled. Only the assert
// checks the index; with NDEBUG the caller alone keeps it in range.
bool PictureList::IsEnabled(int index) const {
  assert(index >= 0 && index < Count());
  return Flags[static_cast<size_t>(index)] == "TRUE";
}

void PictureList::SetEnabled(int index, bool enabled) {
  assert(index >= 0 && index < Count());
  Flags[static_cast<size_t>(index)] = enabled ? "TRUE" : "FALSE";
}

void PictureList::Clear() {
  Names.clear();
  Flags.clear();
}

void PictureList::Add(const std::string& name, bool enabled) {
  Names.push_back(name);
  Flags.push_back(enabled ? "TRUE" : "FALSE");
}

void PictureList::LoadFromFile(const std::string& iniPath) { Load(IniFile(iniPath).Load()); }

void PictureList::Load(const IniDocument& doc) {
  // Without this, a second load would append to the first list.
  Clear();
  // The values after "=" are not interpreted: every listed file starts enabled.
  for (const std::string& name : doc.KeyNames("FileList")) Add(name);
}

// Load reaches a setting only through its row here, so a new member without a row keeps its
// default. The table is built on the first call and the reference stays valid afterwards.
const std::vector<ProductSettings::Field>& ProductSettings::Fields() {
  using K = Field::Kind;
  // Each helper sets the one member pointer that matches the kind and leaves the other two null,
  // so code must check kind before it dereferences one.
  auto text = [](const char* s, const char* k, std::string ProductSettings::*m) {
    return Field{s, k, K::Text, m, nullptr, nullptr};
  };
  auto flag = [](const char* s, const char* k, bool ProductSettings::*m) {
    return Field{s, k, K::Flag, nullptr, m, nullptr};
  };
  auto number = [](const char* s, const char* k, int32_t ProductSettings::*m) {
    return Field{s, k, K::Number, nullptr, nullptr, m};
  };
  static const std::vector<Field> fields = {
      text("General", "ProductName", &ProductSettings::ProductName),
      text("General", "Publisher", &ProductSettings::Publisher),
      text("General", "Website", &ProductSettings::Website),
      flag("Default", "Stretch", &ProductSettings::Stretch),
      flag("Default", "Proportional", &ProductSettings::Proportional),
      flag("Default", "Sound", &ProductSettings::Sound),
      flag("Default", "Music", &ProductSettings::Music),
      flag("Default", "Animation", &ProductSettings::Animation),
      flag("Default", "Random", &ProductSettings::Random),
      number("Default", "Duration", &ProductSettings::Duration),
      flag("Default", "Transition", &ProductSettings::Transition),
      flag("Default", "Zoom", &ProductSettings::Zoom),
      flag("Default", "LivingZoom", &ProductSettings::LivingZoom),
      number("Default", "ZoomDuration", &ProductSettings::ZoomDuration),
      flag("Default", "AutoWallpaper", &ProductSettings::AutoWallpaper),
      number("Default", "Speed", &ProductSettings::Speed),
      text("Advance", "PreviewFile", &ProductSettings::PreviewFile),
      number("Default", "ShowImageMode", &ProductSettings::ShowImageMode),
      number("Default", "WaterQuality", &ProductSettings::WaterQuality),
      text("Advance", "MusicFile", &ProductSettings::MusicFile),
      number("Advance", "MusicMode", &ProductSettings::MusicMode),
      number("Build", "BuildMethod", &ProductSettings::BuildMethod),
      flag("Build", "BuildSmallThumbs", &ProductSettings::BuildSmallThumbs),
      text("Build", "BuildFileName", &ProductSettings::BuildFileName),
      text("Build", "BuildInstall", &ProductSettings::BuildInstall),
      text("Build", "BuildIcon", &ProductSettings::BuildIcon),
  };
  return fields;
}

std::string ProductSettings::ValueText(const Field& field) const {
  switch (field.kind) {
    case Field::Kind::Text:
      return this->*field.text;
    case Field::Kind::Flag:
      return this->*field.flag ? "1" : "0";
    case Field::Kind::Number:
      return std::to_string(this->*field.number);
  }
  return {};
}

void ProductSettings::LoadFromFile(const std::string& iniPath) {
  // One parse for all keys; the file is read-only content, so nothing can change in between.
  Load(IniFile(iniPath).Load());
}

void ProductSettings::Load(const IniDocument& doc) {
  for (const Field& f : Fields()) {
    std::string value;
    if (!doc.Find(f.section, f.key, value)) continue;
    switch (f.kind) {
      case Field::Kind::Text:
        this->*f.text = value;
        break;
      case Field::Kind::Flag:
        // The current value is the fallback: with the flag true, "0" gives false, "2" gives true,
        // and text that is no number falls back to 1 and stays true.
        this->*f.flag = ParseIniInteger(value, this->*f.flag ? 1 : 0) != 0;
        break;
      case Field::Kind::Number:
        this->*f.number = ParseIniInteger(value, this->*f.number);
        break;
    }
  }
}

void FormSetting::LoadFromFile(const std::string& iniPath) { Load(IniFile(iniPath).Load()); }

void FormSetting::Load(const IniDocument& doc) {
  std::string value;
  // A missing key clears the path, so none lingers from an earlier load.
  UIFile = doc.Find("UI", "UIFile", value) ? value : std::string();
}

void ScreensaverProject::LoadFromPack(const std::string& packPath) {
  // The three INI texts are small and read in memory: files of fixed names in a shared
  // folder would be another process's too when two screensavers start at once.
  std::vector<std::string> parts = ResourcePack::ReadEntries(packPath, 3);
  // Pads a short or unreadable pack with empty texts, so the indexing below stays in bounds: a
  // pack of one entry still yields parts[1] and parts[2].
  parts.resize(3);
  // The entries carry no names here; position alone decides which part gets which text, so a pack
  // must hold them in this order.
  FileList.Load(IniDocument(parts[0]));
  Setting.Load(IniDocument(parts[1]));
  UISetting.Load(IniDocument(parts[2]));
}

}  // namespace cv
