/*
 * Reads and edits INI text as a list of raw lines. IniDocument cuts the text into lines that keep
 * their own line breaks, and lookups classify those lines again each time, so no parsed copy has
 * to be kept in step with lines_. SectionRange finds the first section of a name, and Find,
 * KeyNames, Set and DeleteKey work inside the range it returns. IniFile holds just a path: a read
 * loads the file into a fresh document, and a write loads it, edits that document and hands it to
 * Save.
 */
#include "shell/IniFile.h"

#include <sys/stat.h>

#include <cassert>

#include "platform/Error.h"
#include "platform/Files.h"
#include "platform/Text.h"

namespace cv {
namespace {

constexpr size_t npos = std::string::npos;

// What one line of an INI text is.
struct LineInfo {
  // Other covers blank lines, comments and lines with nothing before the "=", such as "=5";
  // lookups pass over them and edits inside a section leave them alone.
  enum class Kind { Other, Section, Key } kind = Kind::Other;
  std::string name;   // section or key name, trimmed
  std::string value;  // key value, trimmed
};

// Only a ";" at the start makes a comment, so "a=1 ; x" has the value "1 ; x". A line without "="
// still counts as a key, with an empty value.
LineInfo Classify(const std::string& line) {
  LineInfo info;
  std::string text = Trim(line);
  if (text.empty() || text[0] == ';') return info;
  if (text[0] == '[') {
    size_t close = text.find(']');
    info.kind = LineInfo::Kind::Section;
    // In "[Foo]" close is 4, so 3 characters are taken from index 1. Text after the "]" is
    // ignored; without a "]" the rest of the line is the name.
    info.name = Trim(text.substr(1, close == npos ? npos : close - 1));
    return info;
  }
  size_t eq = text.find('=');
  info.name = Trim(text.substr(0, eq));
  if (info.name.empty()) return info;
  info.kind = LineInfo::Kind::Key;
  if (eq != npos) info.value = Trim(text.substr(eq + 1));
  return info;
}

// Only asserts call this, so a build with NDEBUG would otherwise warn that it is unused.
[[maybe_unused]] bool HasLineBreak(const std::string& s) { return s.find_first_of("\r\n") != npos; }

}  // namespace

int32_t ParseIniInteger(const std::string& text, int32_t fallback) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  if (i >= text.size()) return fallback;
  int64_t value = 0;
  // At least one character must follow the prefix: a bare "0x" goes on to the decimal loop, which
  // stops at the "x" and returns fallback.
  if (text.size() - i > 2 && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    i += 2;
    if (text.size() - i > 8) return fallback;
    uint32_t hex = 0;
    for (; i < text.size(); ++i) {
      char c = text[i];
      int digit = c >= '0' && c <= '9'   ? c - '0'
                  : c >= 'a' && c <= 'f' ? c - 'a' + 10
                  : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                         : -1;
      if (digit < 0) return fallback;
      hex = hex * 16 + static_cast<uint32_t>(digit);
    }
    // Eight hex digits cover the whole 32-bit pattern, as the Windows reader does.
    value = static_cast<int32_t>(hex);
    // "0xFFFFFFFF" reads as -1 and "-0xFFFFFFFF" as 1. The negation is done in 64 bits, where even
    // -2147483648 has a positive counterpart.
    return static_cast<int32_t>(negative ? -value : value);
  }
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c < '0' || c > '9') return fallback;
    value = value * 10 + (c - '0');
    // Checked after each digit, so a long run of digits cannot overflow value. 2147483648 itself
    // passes here because "-2147483648" is valid; without the minus sign the range check below
    // rejects it.
    if (value > int64_t{1} << 31) return fallback;
  }
  if (negative) value = -value;
  if (value > INT32_MAX || value < INT32_MIN) return fallback;
  return static_cast<int32_t>(value);
}

IniDocument::IniDocument(const std::string& text) {
  size_t start = 0;
  while (start < text.size()) {
    size_t nl = text.find('\n', start);
    // The break stays with its line, so joining the lines gives back the exact text. It also means
    // no stored line is empty, which the calls to back() in the edits rely on.
    size_t end = nl == npos ? text.size() : nl + 1;
    lines_.push_back(text.substr(start, end - start));
    start = end;
  }
}

// The section runs from header up to, but not including, end, which is the next header of any name
// or the end of the text. Both outputs are left unset on false, so callers must test the result
// first.
bool IniDocument::SectionRange(const std::string& section, size_t& header, size_t& end) const {
  for (size_t i = 0; i < lines_.size(); ++i) {
    LineInfo info = Classify(lines_[i]);
    if (info.kind != LineInfo::Kind::Section || !SameText(info.name, section)) continue;
    header = i;
    end = i + 1;
    while (end < lines_.size() && Classify(lines_[end]).kind != LineInfo::Kind::Section) ++end;
    return true;
  }
  return false;
}

bool IniDocument::Find(const std::string& section, const std::string& key,
                       std::string& value) const {
  size_t header, end;
  if (!SectionRange(section, header, end)) return false;
  for (size_t i = header + 1; i < end; ++i) {
    LineInfo info = Classify(lines_[i]);
    if (info.kind == LineInfo::Kind::Key && SameText(info.name, key)) {
      // The first of several equal keys wins. On a miss value is left as the caller had it.
      value = info.value.substr(0, kIniMaxValueLength);
      return true;
    }
  }
  return false;
}

std::vector<std::string> IniDocument::KeyNames(const std::string& section) const {
  std::vector<std::string> names;
  size_t header, end;
  if (!SectionRange(section, header, end)) return names;
  for (size_t i = header + 1; i < end; ++i) {
    LineInfo info = Classify(lines_[i]);
    if (info.kind == LineInfo::Kind::Key) names.push_back(std::move(info.name));
  }
  return names;
}

bool IniDocument::HasSection(const std::string& section) const {
  size_t header, end;
  return SectionRange(section, header, end);
}

// The first line that has a break decides the style for added lines; text without one gets "\r\n".
std::string IniDocument::LineBreak() const {
  for (const std::string& line : lines_) {
    if (line.size() >= 2 && line.compare(line.size() - 2, 2, "\r\n") == 0) return "\r\n";
    if (!line.empty() && line.back() == '\n') return "\n";
  }
  return "\r\n";
}

void IniDocument::Set(const std::string& section, const std::string& key,
                      const std::string& value) {
  assert(!Trim(section).empty() && !Trim(key).empty());
  assert(!HasLineBreak(section) && !HasLineBreak(key) && !HasLineBreak(value));
  const std::string br = LineBreak();
  size_t header, end;
  if (!SectionRange(section, header, end)) {
    // A last line without a break would otherwise run together with the new header.
    if (!lines_.empty() && lines_.back().back() != '\n') lines_.back() += br;
    lines_.push_back("[" + section + "]" + br);
    lines_.push_back(key + "=" + value + br);
    return;
  }
  // Tracks the last line that is not blank, comments included, so a new key goes before the blank
  // lines that separate this section from the next.
  size_t lastContent = header;
  for (size_t i = header + 1; i < end; ++i) {
    LineInfo info = Classify(lines_[i]);
    if (info.kind == LineInfo::Kind::Key && SameText(info.name, key)) {
      // Keep the stored spelling of the key and the line's own line break.
      std::string lineBreak = lines_[i].substr(lines_[i].find_last_not_of("\r\n") + 1);
      lines_[i] = info.name + "=" + value + lineBreak;
      return;
    }
    if (!Trim(lines_[i]).empty()) lastContent = i;
  }
  if (lines_[lastContent].back() != '\n') lines_[lastContent] += br;
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(lastContent + 1), key + "=" + value + br);
}

void IniDocument::EraseSection(const std::string& section) {
  size_t header, end;
  // Each erase shifts the later lines, so the range is looked up again until no section of that
  // name is left.
  while (SectionRange(section, header, end))
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(header),
                 lines_.begin() + static_cast<std::ptrdiff_t>(end));
}

void IniDocument::ReplaceSection(const std::string& section,
                                 const std::vector<std::pair<std::string, std::string>>& entries) {
  EraseSection(section);
  if (entries.empty()) return;
  // Taken after the erase, so the lines that remain set the style.
  const std::string br = LineBreak();
  if (!lines_.empty() && lines_.back().back() != '\n') lines_.back() += br;
  lines_.push_back("[" + section + "]" + br);
  for (const auto& [key, value] : entries) {
    assert(!Trim(key).empty() && !HasLineBreak(key) && !HasLineBreak(value));
    lines_.push_back(key + "=" + value + br);
  }
}

void IniDocument::DeleteKey(const std::string& section, const std::string& key) {
  size_t header, end;
  if (!SectionRange(section, header, end)) return;
  // Runs from the last line back to the one after the header, so an erase moves only lines already
  // visited.
  for (size_t i = end; i-- > header + 1;) {
    LineInfo info = Classify(lines_[i]);
    if (info.kind == LineInfo::Kind::Key && SameText(info.name, key))
      lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

std::string IniDocument::Text() const {
  std::string text;
  for (const std::string& line : lines_) text += line;
  return text;
}

std::string IniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& fallback) const {
  std::string value;
  return Load().Find(section, key, value) ? value : fallback;
}

int32_t IniFile::ReadInteger(const std::string& section, const std::string& key,
                              int32_t fallback) const {
  std::string value;
  return Load().Find(section, key, value) ? ParseIniInteger(value, fallback) : fallback;
}

bool IniFile::ReadBool(const std::string& section, const std::string& key, bool fallback) const {
  // Text that is not an integer, such as "yes", gives fallback, while "2" reads as true.
  return ReadInteger(section, key, fallback ? 1 : 0) != 0;
}

std::vector<std::string> IniFile::ReadSection(const std::string& section) const {
  return Load().KeyNames(section);
}

bool IniFile::SectionExists(const std::string& section) const {
  return Load().HasSection(section);
}

void IniFile::WriteString(const std::string& section, const std::string& key,
                           const std::string& value) {
  IniDocument doc = Load();
  doc.Set(section, key, value);
  Save(doc);
}

void IniFile::WriteInteger(const std::string& section, const std::string& key, int32_t value) {
  WriteString(section, key, std::to_string(value));
}

void IniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

void IniFile::EraseSection(const std::string& section) {
  IniDocument doc = Load();
  doc.EraseSection(section);
  Save(doc);
}

void IniFile::DeleteKey(const std::string& section, const std::string& key) {
  IniDocument doc = Load();
  doc.DeleteKey(section, key);
  Save(doc);
}

IniDocument IniFile::Load() const {
  // A missing or unreadable file reads as empty, and so does a FIFO, which would otherwise
  // block the reader.
  try {
    return IniDocument(ReadFile(fileName_));
  } catch (const Error&) {
    return IniDocument();
  }
}

void IniFile::Save(const IniDocument& document) const {
  // A file that exists keeps its mode; a new one gets the mode the umask gives new files.
  // Something else at the path (a FIFO, a device, a folder) is not a settings file to replace.
  struct stat st {};
  const bool exists = stat(fileName_.c_str(), &st) == 0;
  if (exists && !S_ISREG(st.st_mode))
    throw UnableToWrite(fileName_, S_ISDIR(st.st_mode) ? CV_TR_NOOP("Error", "it is a folder") : CV_TR_NOOP("Error", "not a regular file"));
  if (exists) {
    // The mask drops the file type bits of st_mode and keeps the permission, set-id and sticky
    // bits.
    WriteFileAtomically(fileName_, document.Text(), st.st_mode & 07777, FileModeRule::Exact);
  } else {
    WriteFileAtomically(fileName_, document.Text(), 0666);
  }
}

}  // namespace cv
