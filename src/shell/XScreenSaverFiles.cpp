#include "shell/XScreenSaverFiles.h"

#include <algorithm>
#include <cstdint>

#include "platform/Text.h"
#include "picture/PictureProject.h"
#include "shell/CommandLineSettings.h"
#include "shell/ContentPackage.h"
#include "shell/ScreensaverProject.h"
#include "shell/UserSettings.h"

namespace cv {
namespace {

bool IsAlnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

std::string XmlEscape(const std::string& text) {
  std::string out;
  for (char c : ToUtf8Text(text)) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += c;
    }
  }
  return out;
}

// The program an entry runs: after an optional "-" (disabled), an optional visual
// ("GL:", "default:"), an optional quoted name, the first word of the command, with the
// shell's single or double quotes taken off; and where that word stands in the entry.
struct EntryProgramPart {
  std::string program;
  size_t begin = 0, end = 0;
};

EntryProgramPart FindEntryProgram(const std::string& entry) {
  size_t i = 0;
  auto skipSpace = [&] {
    while (i < entry.size() && (entry[i] == ' ' || entry[i] == '\t')) ++i;
  };
  skipSpace();
  if (i < entry.size() && entry[i] == '-') ++i, skipSpace();
  // A visual is one word ending in ':' before the command.
  size_t wordEnd = entry.find_first_of(" \t", i);
  if (wordEnd == std::string::npos) wordEnd = entry.size();
  if (wordEnd > i && entry[wordEnd - 1] == ':' && entry[i] != '"' && entry[i] != '\'' &&
      entry.find('/', i) > wordEnd) {
    i = wordEnd;
    skipSpace();
  }
  if (i < entry.size() && entry[i] == '"') {
    const size_t close = entry.find('"', i + 1);
    if (close == std::string::npos) return {};
    i = close + 1;
    skipSpace();
  }
  EntryProgramPart part;
  part.begin = i;
  char quote = 0;
  for (; i < entry.size(); ++i) {
    const char c = entry[i];
    if (quote) {
      if (c == quote) quote = 0;
      else part.program += c;
    } else if (c == '\\' && i + 1 < entry.size()) {
      part.program += entry[++i];
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == ' ' || c == '\t') {
      break;
    } else {
      part.program += c;
    }
  }
  part.end = i;
  return part;
}

// The path as a word of the shell command the framework runs: single-quoted when it holds
// other characters than letters, digits and "/._-+".
std::string ShellWord(const std::string& path) {
  const bool plain = !path.empty() && std::all_of(path.begin(), path.end(), [](char c) {
    return IsAlnum(c) || c == '/' || c == '.' || c == '_' || c == '-' || c == '+';
  });
  if (plain) return path;
  std::string word = "'";
  for (char c : path) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return word + "'";
}

std::string FolderName(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash == 0) return {};
  const size_t before = path.rfind('/', slash - 1);
  return path.substr(before == std::string::npos ? 0 : before + 1, slash - (before == std::string::npos ? 0 : before + 1));
}

std::string BaseName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// Whether an entry runs the installed screensaver: its path, or the same file name in a
// folder of the same name (an earlier installation whose home has moved).
bool RunsScreensaver(const std::string& entry, const std::string& executable) {
  const std::string program = FindEntryProgram(entry).program;
  if (program == executable) return true;
  return !program.empty() && program[0] == '/' && BaseName(program) == BaseName(executable) &&
         FolderName(program) == FolderName(executable);
}

// Where the programs resource lies in a text: [begin, end) over whole lines.
struct Block {
  size_t begin = std::string::npos;
  size_t end = std::string::npos;
  std::string value;  // the lines joined without their continuation backslashes
};

// Every programs resource of the text, in order.
std::vector<Block> FindAllPrograms(const std::string& text) {
  std::vector<Block> blocks;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t eol = text.find('\n', pos);
    const size_t next = eol == std::string::npos ? text.size() : eol + 1;
    const std::string line = text.substr(pos, next - pos);
    const size_t first = line.find_first_not_of(" \t");
    if (first != std::string::npos && line.compare(first, 9, "programs:") == 0) {
      Block block;
      block.begin = pos;
      std::string value = line.substr(first + 9);
      size_t end = next;
      // A line whose last character is a backslash continues on the next line.
      auto continues = [](std::string& v) {
        while (!v.empty() && (v.back() == '\n' || v.back() == '\r')) v.pop_back();
        if (!v.empty() && v.back() == '\\') {
          v.pop_back();
          return true;
        }
        return false;
      };
      std::string joined;
      while (continues(value) && end < text.size()) {
        joined += value;
        eol = text.find('\n', end);
        const size_t n = eol == std::string::npos ? text.size() : eol + 1;
        value = text.substr(end, n - end);
        end = n;
      }
      joined += value;
      block.end = end;
      block.value = joined;
      blocks.push_back(block);
      pos = end;
      continue;
    }
    pos = next;
  }
  return blocks;
}

// The programs resource that counts: given twice, the framework takes the last one.
Block FindPrograms(const std::string& text) {
  const std::vector<Block> blocks = FindAllPrograms(text);
  return blocks.empty() ? Block{} : blocks.back();
}

// A programs resource in the layout the framework writes itself: one entry a line, each
// closed by "\n" and continued with a backslash, the last without; "" for no entries.
std::string FormatPrograms(const std::vector<std::string>& entries) {
  if (entries.empty()) return "";
  std::string resource = "programs:\t\t\t\t\t\t\t\t      \\\n";
  for (size_t i = 0; i < entries.size(); ++i)
    resource += "\t\t\t\t" + entries[i] + "\t\t\t    \\n" + (i + 1 < entries.size() ? "\\\n" : "\n");
  return resource;
}

// The "selected:" resource: where its number stands in the text, and the number.
struct Selected {
  size_t begin = std::string::npos, end = std::string::npos;
  long value = -1;
};

Selected FindSelected(const std::string& text) {
  Selected sel;
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t eol = std::min(text.find('\n', pos), text.size());
    size_t i = text.find_first_not_of(" \t", pos);
    if (i < eol && text.compare(i, 9, "selected:") == 0) {
      i = text.find_first_not_of(" \t", i + 9);
      size_t j = i;
      while (j < eol && text[j] >= '0' && text[j] <= '9') ++j;
      // Given twice, the last one counts.
      sel = Selected{};
      if (i < eol && j > i && j - i < 9) {
        sel.begin = i;
        sel.end = j;
        sel.value = std::stol(text.substr(i, j - i));
      }
    }
    pos = eol + 1;
  }
  return sel;
}

std::vector<std::string> SplitEntries(const std::string& value) {
  std::vector<std::string> entries;
  size_t pos = 0;
  while (pos <= value.size()) {
    size_t sep = value.find("\\n", pos);
    if (sep == std::string::npos) sep = value.size();
    const std::string e = Trim(value.substr(pos, sep - pos));
    if (!e.empty()) entries.push_back(e);
    pos = sep + 2;
  }
  return entries;
}

}  // namespace

std::string HackName(const std::string& packagePath) {
  std::string base = packagePath.substr(packagePath.find_last_of('/') + 1);
  const size_t dot = base.rfind('.');
  if (dot != std::string::npos && dot > 0) base.resize(dot);
  std::string name;
  for (char c : base) {
    if (IsAlnum(c)) {
      name += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    } else if (!name.empty() && name.back() != '-') {
      name += '-';
    }
  }
  while (!name.empty() && name.back() == '-') name.pop_back();
  return name.empty() ? "cvsaver" : name;
}

std::string ToUtf8Text(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F) {
      if (c == '\t') out += ' ';
      ++i;
      continue;
    }
    char32_t codePoint;
    if (const size_t n = DecodeUtf8(text, i, codePoint)) {
      out.append(text, i, n);
      i += n;
      continue;
    }
    out += CodePageToUtf8(std::string_view(text).substr(i, 1), kCodePageWindows1252);
    ++i;
  }
  return out;
}

std::string PlainText(const std::string& text) {
  std::string out;
  bool inTag = false;
  for (char c : ToUtf8Text(text)) {
    if (c == '<') inTag = true;
    else if (c == '>' && inTag) inTag = false;
    else if (!inTag) out += c;
  }
  std::string collapsed;
  for (char c : out)
    if (c != ' ' || (!collapsed.empty() && collapsed.back() != ' ')) collapsed += c;
  return Trim(collapsed);
}

// What the show is, after its name: water only where a picture project brings it.
static std::string Summary(bool water) {
  return water ? ": a slideshow of pictures with animated water." : ": a slideshow of pictures.";
}

static std::string HackDescription(const std::string& label, const ProductSettings& s, int year, bool water) {
  const std::string name = PlainText(label);
  const std::string publisher = PlainText(s.Publisher);
  const std::string website = PlainText(s.Website);
  std::string d = name + Summary(water) + "\n";
  if (!website.empty()) d += "\n" + website + "\n";
  d += "\nWritten by " + (publisher.empty() ? name : publisher) + "; " + std::to_string(year) + ".";
  return d;
}

std::string HackXml(const std::string& name, const std::string& label, const ProductSettings& s, int year,
                    bool water) {
  const int speed = NearestSpeedIndex(s.Speed);
  const int size = !s.Stretch ? 0 : s.Proportional ? 2 : 1;
  const int duration = std::clamp<int32_t>(s.Duration, kMinDurationSeconds, kMaxDurationSeconds);
  std::string x;
  x += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n";
  x += "<screensaver name=\"" + XmlEscape(name) + "\" _label=\"" + XmlEscape(PlainText(label)) + "\">\n\n";
  x += "  <command arg=\"--root\"/>\n\n";
  x += "  <number id=\"duration\" type=\"spinbutton\" arg=\"--duration %\"\n"
       "          _label=\"Seconds per picture\" low=\"" + std::to_string(kMinDurationSeconds) + "\" high=\"" +
       std::to_string(kMaxDurationSeconds) + "\" default=\"" + std::to_string(duration) + "\"/>\n\n";
  x += "  <number id=\"speed\" type=\"slider\" arg=\"--speed-position %\"\n"
       "          _label=\"Animation speed\" _low-label=\"Slow\" _high-label=\"Fast\"\n"
       "          low=\"0\" high=\"" + std::to_string(SpeedTable.size() - 1) + "\" default=\"" +
       std::to_string(speed) + "\"/>\n\n";
  struct Option {
    const char* id;
    const char* label;
  };
  auto select = [&](const char* id, const char* option, int chosen, std::initializer_list<Option> options) {
    x += std::string("  <select id=\"") + id + "\">\n";
    int i = 0;
    for (const Option& o : options) {
      x += std::string("    <option id=\"") + o.id + "\" _label=\"" + o.label + "\"";
      // The author's choice is the default: it adds nothing to the command line.
      if (i != chosen) x += std::string(" arg-set=\"") + option + " " + o.id + "\"";
      x += "/>\n";
      ++i;
    }
    x += "  </select>\n\n";
  };
  select("order", "--order", s.ShowImageMode,
         {{"random", "All pictures in random order"},
          {"sequential", "All pictures in list order"},
          {"favorites", "Ticked pictures in random order"},
          {"single", "Only the selected picture"}});
  select("size", "--size", size,
         {{"original", "Pictures at their own size"},
          {"stretch", "Pictures fitted to the screen"},
          {"proportional", "Pictures fitted, keeping their proportions"}});
  auto boolean = [&](const char* id, const char* label, bool on) {
    x += std::string("  <boolean id=\"") + id + "\" _label=\"" + label + "\" " +
         (on ? "arg-unset=\"--no-" : "arg-set=\"--") + id + "\"/>\n";
  };
  boolean("music", "Background music", s.Music);
  boolean("sound", "Water sounds", s.Sound);
  boolean("transition", "Fade between pictures", s.Transition);
  x += "  <boolean id=\"showfps\" _label=\"Show frame rate\" arg-set=\"--fps\"/>\n\n";
  // Line by line: the text cleaning drops line breaks, which part the description here.
  std::string description;
  for (const std::string& line : SplitLines(HackDescription(label, s, year, water))) description += XmlEscape(line) + "\n";
  x += "  <_description>\n" + description + "  </_description>\n";
  x += "</screensaver>\n";
  return x;
}

std::string ThemeDesktopFile(const std::string& label, const ProductSettings& s, const std::string& executable,
                             bool water) {
  // Desktop entry string values escape "\" as "\\".
  auto escaped = [](const std::string& text) {
    std::string out;
    for (char c : text) out += c == '\\' ? std::string("\\\\") : std::string(1, c);
    return out;
  };
  auto value = [&](const std::string& text) { return escaped(PlainText(text)); };
  // Exec is split by shell-like rules: a path with other characters is double-quoted, with
  // '"', '`', '$' and '\' escaped inside the quotes, and '%' doubled (field codes).
  std::string exec;
  const bool plain = std::all_of(executable.begin(), executable.end(), [](char c) {
    return IsAlnum(c) || c == '/' || c == '.' || c == '_' || c == '-' || c == '+';
  });
  if (plain) {
    exec = executable;
  } else {
    exec = "\"";
    for (char c : executable) {
      if (c == '"' || c == '`' || c == '$' || c == '\\') exec += '\\';
      exec += c == '%' ? std::string("%%") : std::string(1, c);
    }
    exec += "\"";
  }
  exec = escaped(exec);
  std::string comment = PlainText(label) + Summary(water);
  if (!PlainText(s.Publisher).empty()) comment += " Written by " + PlainText(s.Publisher) + ".";
  std::string d;
  d += "[Desktop Entry]\n";
  d += "Name=" + value(label) + "\n";
  d += "Comment=" + value(comment) + "\n";
  d += "Exec=" + exec + " --root\n";
  d += "TryExec=" + escaped(executable) + "\n";
  d += "StartupNotify=false\n";
  d += "Terminal=false\n";
  d += "Type=Application\n";
  d += "Categories=Screensaver;\n";
  // The Screensaver category is reserved to these desktops; without the key it is invalid.
  d += "OnlyShowIn=XFCE;MATE;\n";
  return d;
}

std::vector<std::string> ProgramsEntries(const std::string& text) {
  const Block block = FindPrograms(text);
  if (block.begin == std::string::npos) return {};
  return SplitEntries(block.value);
}

std::string WithProgramsEntry(const std::string& original, const std::string& executable,
                              const std::string& entry) {
  // Earlier programs resources, which the last one overrides, lose the entries of this
  // screensaver too, so that removing it never brings an older entry back into effect.
  std::string text = original;
  std::vector<Block> blocks = FindAllPrograms(text);
  for (size_t b = blocks.size() > 1 ? blocks.size() - 1 : 0; b-- > 0;) {
    const std::vector<std::string> entries = SplitEntries(blocks[b].value);
    std::vector<std::string> others;
    for (const std::string& e : entries)
      if (!RunsScreensaver(e, executable)) others.push_back(e);
    if (others.size() != entries.size())
      text = text.substr(0, blocks[b].begin) + FormatPrograms(others) + text.substr(blocks[b].end);
  }

  Block block = FindPrograms(text);
  std::vector<std::string> entries;
  if (block.begin != std::string::npos) entries = SplitEntries(block.value);

  // The entries kept, each with its old index (-1 for the one added).
  std::vector<std::pair<std::string, long>> kept;
  long ours = -1;  // the new index of our entry
  for (size_t i = 0; i < entries.size(); ++i) {
    const std::string& e = entries[i];
    if (!RunsScreensaver(e, executable)) {
      kept.emplace_back(e, static_cast<long>(i));
    } else if (!entry.empty() && ours < 0) {
      // Updated in place: the disabled mark, the visual, the name and the options the
      // settings dialog saved stay; only the program's path follows the installation.
      const EntryProgramPart part = FindEntryProgram(e);
      std::string updated = e;
      if (part.program != executable) updated = e.substr(0, part.begin) + ShellWord(executable) + e.substr(part.end);
      ours = static_cast<long>(kept.size());
      kept.emplace_back(updated, static_cast<long>(i));
    }
  }
  if (!entry.empty() && ours < 0) {
    ours = static_cast<long>(kept.size());
    kept.emplace_back(entry, -1);
  }
  // Nothing to change: the user's text stays exactly as it is, layout and all.
  if (kept.size() == entries.size() &&
      std::equal(kept.begin(), kept.end(), entries.begin(), [](const auto& k, const std::string& e) { return k.first == e; }))
    return text;

  std::vector<std::string> keptEntries;
  for (const auto& k : kept) keptEntries.push_back(k.first);
  const std::string resource = FormatPrograms(keptEntries);
  std::string out;
  if (block.begin == std::string::npos) {
    if (resource.empty()) return text;
    out = text;
    if (!out.empty() && out.back() != '\n') out += '\n';
    out += resource;
  } else {
    out = text.substr(0, block.begin) + resource + text.substr(block.end);
  }

  // "selected:" is an index into the list: it must name the same screensaver afterwards.
  // Entries past the user's list (the framework's own, merged after it) move with it.
  const Selected sel = FindSelected(out);
  if (sel.begin != std::string::npos) {
    long moved = -1;
    for (size_t i = 0; i < entries.size(); ++i) {
      if (static_cast<long>(i) != sel.value) continue;
      const auto it = std::find_if(kept.begin(), kept.end(),
                                   [&](const auto& k) { return k.second == static_cast<long>(i); });
      if (it != kept.end()) moved = it - kept.begin();
      else moved = ours >= 0 && RunsScreensaver(entries[i], executable) ? ours : 0;
    }
    // Past the user's list: shifted by as many entries as the list lost or gained.
    if (moved < 0) moved = sel.value - static_cast<long>(entries.size()) + static_cast<long>(kept.size());
    if (moved != sel.value) out = out.substr(0, sel.begin) + std::to_string(moved) + out.substr(sel.end);
  }
  return out;
}

std::string ProgramsEntry(const std::string& label, const std::string& executable) {
  std::string name;
  for (char c : ToUtf8Text(label))
    if (c != '"' && c != '\\') name += c;
  return "\"" + name + "\"  " + ShellWord(executable) + " --root";
}

bool HasWater(const PictureList& pictures) {
  return std::any_of(pictures.Names.begin(), pictures.Names.end(),
                     [](const std::string& name) { return IsPictureProjectPath(name); });
}

}  // namespace cv
