#include "shell/XScreenSaverFiles.h"

#include <algorithm>
#include <cstdint>

#include "platform/Text.h"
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
// shell's single or double quotes taken off.
std::string EntryProgram(const std::string& entry) {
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
    if (close == std::string::npos) return "";
    i = close + 1;
    skipSpace();
  }
  std::string program;
  char quote = 0;
  for (; i < entry.size(); ++i) {
    const char c = entry[i];
    if (quote) {
      if (c == quote) quote = 0;
      else program += c;
    } else if (c == '\\' && i + 1 < entry.size()) {
      program += entry[++i];
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == ' ' || c == '\t') {
      break;
    } else {
      program += c;
    }
  }
  return program;
}

// Where the programs resource lies in a text: [begin, end) over whole lines.
struct Block {
  size_t begin = std::string::npos;
  size_t end = std::string::npos;
  std::string value;  // the lines joined without their continuation backslashes
};

Block FindPrograms(const std::string& text) {
  Block block;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t eol = text.find('\n', pos);
    const size_t next = eol == std::string::npos ? text.size() : eol + 1;
    const std::string line = text.substr(pos, next - pos);
    const size_t first = line.find_first_not_of(" \t");
    if (first != std::string::npos && line.compare(first, 9, "programs:") == 0) {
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
      return block;
    }
    pos = next;
  }
  return block;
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

std::string HackXml(const std::string& name, const std::string& label, const ProductSettings& s) {
  const int speed = NearestSpeedIndex(s.Speed);
  const int size = !s.Stretch ? 0 : s.Proportional ? 2 : 1;
  const int duration = std::max<int32_t>(1, s.Duration);
  const int durationHigh = std::max(3600, duration);
  std::string x;
  x += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n";
  x += "<screensaver name=\"" + XmlEscape(name) + "\" _label=\"" + XmlEscape(label) + "\">\n\n";
  x += "  <command arg=\"-root\"/>\n\n";
  x += "  <number id=\"duration\" type=\"spinbutton\" arg=\"--duration %\"\n"
       "          _label=\"Seconds per picture\" low=\"1\" high=\"" + std::to_string(durationHigh) +
       "\" default=\"" + std::to_string(duration) + "\"/>\n\n";
  x += "  <number id=\"speed\" type=\"slider\" arg=\"--speed-position %\"\n"
       "          _label=\"Animation speed\" _low-label=\"Slow\" _high-label=\"Fast\"\n"
       "          low=\"0\" high=\"20\" default=\"" + std::to_string(speed) + "\"/>\n\n";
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
  x += "  <boolean id=\"showfps\" _label=\"Show frame rate\" arg-set=\"-fps\"/>\n\n";
  std::string description = label + ": a slideshow of pictures with animated water";
  if (!s.Publisher.empty()) description += ", by " + s.Publisher;
  description += ".";
  if (!s.Website.empty()) description += " " + s.Website;
  x += "  <_description>\n" + XmlEscape(description) + "\n  </_description>\n";
  x += "</screensaver>\n";
  return x;
}

std::vector<std::string> ProgramsEntries(const std::string& text) {
  const Block block = FindPrograms(text);
  if (block.begin == std::string::npos) return {};
  return SplitEntries(block.value);
}

std::string WithProgramsEntry(const std::string& text, const std::string& executable,
                              const std::string& entry) {
  Block block = FindPrograms(text);
  std::vector<std::string> entries;
  if (block.begin != std::string::npos) entries = SplitEntries(block.value);
  entries.erase(std::remove_if(entries.begin(), entries.end(),
                               [&](const std::string& e) { return EntryProgram(e) == executable; }),
                entries.end());
  if (!entry.empty()) entries.push_back(entry);

  // The layout the framework writes itself: one entry a line, each closed by "\n" and
  // continued with a backslash, the last without.
  std::string resource;
  if (!entries.empty()) {
    resource = "programs:\t\t\t\t\t\t\t\t      \\\n";
    for (size_t i = 0; i < entries.size(); ++i)
      resource += "\t\t\t\t" + entries[i] + "\t\t\t    \\n" + (i + 1 < entries.size() ? "\\\n" : "\n");
  }
  if (block.begin == std::string::npos) {
    if (resource.empty()) return text;
    std::string out = text;
    if (!out.empty() && out.back() != '\n') out += '\n';
    return out + resource;
  }
  return text.substr(0, block.begin) + resource + text.substr(block.end);
}

std::string ProgramsEntry(const std::string& label, const std::string& executable) {
  std::string name;
  for (char c : ToUtf8Text(label))
    if (c != '"' && c != '\\') name += c;
  const bool plain = std::all_of(executable.begin(), executable.end(), [](char c) {
    return IsAlnum(c) || c == '/' || c == '.' || c == '_' || c == '-' || c == '+';
  });
  std::string path = executable;
  if (!plain) {
    path = "'";
    for (char c : executable) path += c == '\'' ? std::string("'\\''") : std::string(1, c);
    path += "'";
  }
  return "\"" + name + "\"  " + path + " -root";
}

}  // namespace cv
