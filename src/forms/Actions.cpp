/*
 * Reads the line-based action tables of forms and finds an action by its control's name.
 * ActionList::LoadFromText cuts its text with SplitFormLines, reads the leading count with
 * StrToInt and then takes five lines per action, adding to the entries already held.
 * SplitFormLines and StrToInt keep no state, so the form definition reader uses them for its own
 * counts and lines.
 */
#include "forms/Actions.h"

#include <cctype>

#include "forms/FormText.h"
#include "platform/Error.h"

namespace cv {

std::vector<std::string> SplitFormLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t nl = text.find('\n', start);
    size_t end = nl == std::string_view::npos ? text.size() : nl;
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  return lines;
}

int64_t StrToInt(const std::string& text) {
  // Blanks around the digits are accepted, as the toolkit's conversion does; a "$" or "0x"
  // prefix reads hexadecimal.
  const std::string s = Trim(text, TrimSet::WhiteSpace);
  size_t i = 0;
  bool neg = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) neg = s[i++] == '-';
  int base = 10;
  if (i < s.size() && s[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  // A sign or prefix with no digits after it ends up here, as does blank text.
  if (i >= s.size()) throw Error("'" + text + "' is not a valid integer value");
  int64_t v = 0;
  for (; i < s.size(); ++i) {
    int d = std::isdigit(static_cast<unsigned char>(s[i])) ? s[i] - '0'
            : (base == 16 && std::isxdigit(static_cast<unsigned char>(s[i])))
                ? std::tolower(static_cast<unsigned char>(s[i])) - 'a' + 10
                : -1;
    // Testing v before the digit is added keeps the next step in range: at most 2^40 * 16 + 15.
    // "$1F" gives 1 * 16 + 15 = 31.
    if (d < 0 || v > (int64_t{1} << 40)) {
      throw Error("'" + text + "' is not a valid integer value");
    }
    v = v * base + d;
  }
  return neg ? -v : v;
}

void ActionList::LoadFromText(std::string_view text) {
  if (text.empty()) return;
  std::vector<std::string> lines = SplitFormLines(text);
  auto line = [&](int64_t i) -> const std::string& {
    if (i < 0 || i >= static_cast<int64_t>(lines.size())) {
      throw Error("List index out of bounds (" + std::to_string(i) + ")");
    }
    return lines[static_cast<size_t>(i)];
  };
  int64_t count = StrToInt(line(0));
  for (int64_t k = 0; k < count; ++k) {
    int64_t g = 1 + 5 * k;
    line(g + 4);  // the whole group must be present before anything is taken from it
    auto action = std::make_unique<Action>();
    action->ActionType = static_cast<uint8_t>(StrToInt(line(g + 1)) & 0xFF);
    action->Param1 = line(g + 2);
    action->Param2 = line(g + 3);
    action->Param3 = line(g + 4);
    Items.emplace_back(line(g), std::move(action));
  }
}

const Action* ActionList::FindAction(std::string_view controlName) const {
  for (const auto& [name, action] : Items) {
    if (SameText(name, controlName)) return action.get();
  }
  return nullptr;
}

}  // namespace cv
