// Private-profile INI files with the Windows semantics the content and the user settings rely
// on: section and key names match without regard to letter case, text values are read up to
// 2047 characters, integers are read in decimal or with "0x" in hexadecimal (anything else
// reads as the caller's default), flags are integers read true when not 0, key names are
// listed in file order, and a write keeps every other line byte for byte.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace cv {

// Longest text value a read returns; longer values are cut.
inline constexpr size_t kIniMaxValueLength = 2047;

// Parses an integer the way the INI reader does: optional sign, then decimal digits or "0x"
// and up to 8 hexadecimal digits. Returns fallback for anything else or out of range.
int32_t ParseIniInteger(const std::string& text, int32_t fallback);

// The text of one INI file in memory. Lookups scan the lines; edits change only the lines
// concerned, so Text() gives back every untouched line exactly as it was read.
class IniDocument {
 public:
  IniDocument() = default;
  explicit IniDocument(const std::string& text);

  // True and the value (trimmed, cut to kIniMaxValueLength) when section/key exists.
  bool Find(const std::string& section, const std::string& key, std::string& value) const;
  // Key names of the first section of that name, in file order (empty when missing).
  std::vector<std::string> KeyNames(const std::string& section) const;
  bool HasSection(const std::string& section) const;

  // Replaces the value of an existing key, or adds the key at the end of its section (the
  // section is added at the end of the text when missing). Names and values must not hold
  // line breaks; names must not be empty.
  void Set(const std::string& section, const std::string& key, const std::string& value);
  // Removes the section's header and all its lines (every section of that name).
  void EraseSection(const std::string& section);
  // Replaces every section of that name by one at the end of the text holding these keys
  // and values in this order (none: the section goes). Linear in the size of the text.
  void ReplaceSection(const std::string& section, const std::vector<std::pair<std::string, std::string>>& entries);
  // Removes every line of key in the section.
  void DeleteKey(const std::string& section, const std::string& key);

  std::string Text() const;

 private:
  // Index range [begin, end) of the lines that belong to the first section of that name,
  // header excluded; begin == npos when missing.
  bool SectionRange(const std::string& section, size_t& header, size_t& end) const;
  std::string LineBreak() const;

  std::vector<std::string> lines_;  // each with its own line break, if it had one
};

// An INI file on disk. Every call reads the file afresh, and every write rewrites it at once
// (through a temporary file in the same folder and a rename, so the file is never seen half
// written); a missing file reads as empty.
class IniFile {
 public:
  explicit IniFile(std::string fileName) : fileName_(std::move(fileName)) {}

  const std::string& FileName() const { return fileName_; }

  std::string ReadString(const std::string& section, const std::string& key,
                         const std::string& fallback) const;
  int32_t ReadInteger(const std::string& section, const std::string& key, int32_t fallback) const;
  bool ReadBool(const std::string& section, const std::string& key, bool fallback) const;
  // Key names of the section in file order.
  std::vector<std::string> ReadSection(const std::string& section) const;
  bool SectionExists(const std::string& section) const;

  // Writes throw cv::Error "Unable to write to <path>" when the file cannot be written.
  void WriteString(const std::string& section, const std::string& key, const std::string& value);
  void WriteInteger(const std::string& section, const std::string& key, int32_t value);
  void WriteBool(const std::string& section, const std::string& key, bool value);
  void EraseSection(const std::string& section);
  void DeleteKey(const std::string& section, const std::string& key);

  // The whole file in memory, and writing one back (throws like the writes above).
  IniDocument Load() const;
  void Save(const IniDocument& document) const;

 private:
  std::string fileName_;
};

}  // namespace cv
