#include "forms/FormDefinitionFile.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "forms/FormText.h"
#include "platform/Error.h"

namespace cv {

namespace {

// The header after its keyword ("object", "inherited" or "inline") and the blanks around it.
std::string_view HeaderAfterKeyword(std::string_view line) {
  line = TrimView(line, TrimSet::SpaceAndControls);
  size_t i = 0;
  while (i < line.size() && line[i] > ' ') ++i;
  return TrimView(line.substr(i), TrimSet::SpaceAndControls);
}

}  // namespace

std::string FormNameOfHeader(const std::string& firstLine) {
  std::string_view rest = HeaderAfterKeyword(firstLine);
  size_t colon = rest.find(':');
  if (colon == std::string_view::npos) return {};
  return Trim(rest.substr(0, colon), TrimSet::SpaceAndControls);
}

std::string FormClassOfHeader(const std::string& firstLine) {
  std::string_view rest = HeaderAfterKeyword(firstLine);
  size_t colon = rest.find(':');
  std::string_view cls = colon == std::string_view::npos ? rest : rest.substr(colon + 1);
  size_t index = cls.find('[');
  if (index != std::string_view::npos) cls = cls.substr(0, index);
  return Trim(cls, TrimSet::SpaceAndControls);
}

void FormDefinitionFile::LoadFromFile(const std::string& fileName) {
  std::ifstream in(fileName, std::ios::binary | std::ios::ate);
  if (!in) throw Error("Cannot open file \"" + fileName + "\".");
  // Read in one piece where the size is known: the file is read on the way to the first window.
  std::string text;
  const std::streamoff size = in.tellg();
  if (size >= 0) {
    in.seekg(0);
    text.resize(static_cast<size_t>(size));
    in.read(text.data(), static_cast<std::streamsize>(size));
    text.resize(static_cast<size_t>(in.gcount()));
  } else {
    in.clear();
    std::ostringstream all;
    all << in.rdbuf();
    text = all.str();
  }
  LoadFromText(text);
}

void FormDefinitionFile::LoadFromText(std::string_view text) {
  Clear();
  std::vector<std::string> lines = SplitFormLines(text);
  auto line = [&](int64_t i) -> const std::string& {
    if (i < 0 || i >= static_cast<int64_t>(lines.size())) {
      throw Error("List index out of bounds (" + std::to_string(i) + ")");
    }
    return lines[static_cast<size_t>(i)];
  };
  // A negative count would walk backwards through the file; it is read as the index error
  // the first line it points to would give.
  auto count = [&](int64_t i) {
    int64_t n = StrToInt(line(i));
    if (n < 0) throw Error("List index out of bounds (" + std::to_string(i + n) + ")");
    return n;
  };
  int64_t i = 0;
  int64_t forms = count(0);
  for (int64_t f = 0; f < forms; ++f) {
    int64_t n = count(++i);
    line(i + n);
    // The form's lines are taken as they are: joining and splitting them again gives the same.
    std::vector<std::string> formLines;
    formLines.reserve(static_cast<size_t>(n));
    for (int64_t k = 1; k <= n; ++k) formLines.push_back(std::move(lines[static_cast<size_t>(i + k)]));
    i += n;
    int64_t m = count(++i);
    line(i + m);
    std::string actionText;
    for (int64_t k = 1; k <= m; ++k) {
      const std::string& l = lines[static_cast<size_t>(i + k)];
      actionText += (l.empty() ? std::string(" ") : l) + "\r\n";
    }
    if (!actionText.empty()) actionText.resize(actionText.size() - 2);
    i += m;
    AddFormLines(std::move(formLines), actionText);
    FormsByName.back().second->FirstLine = static_cast<int>(i - m - n + 1);
    int64_t k = count(++i);
    line(i + k);
    i += k;
  }
}

void FormDefinitionFile::AddForm(const std::string& formText, const std::string& actionText) {
  AddFormLines(SplitFormLines(formText), actionText);
}

void FormDefinitionFile::AddFormLines(std::vector<std::string> formLines, const std::string& actionText) {
  auto form = std::make_unique<FormDefinition>();
  form->Actions.LoadFromText(actionText);
  form->FormText = std::move(formLines);
  form->FormName = form->FormText.empty() ? std::string() : FormNameOfHeader(form->FormText[0]);
  TextsByName.emplace_back(form->FormName, form->FormText);
  std::string name = form->FormName;
  FormsByName.emplace_back(name, std::move(form));
}

FormDefinition& FormDefinitionFile::FindForm(std::string_view name) const {
  for (const auto& [n, form] : FormsByName) {
    if (SameText(n, name)) return *form;
  }
  throw Error("List index out of bounds (-1)");
}

void FormDefinitionFile::Clear() {
  FormsByName.clear();
  TextsByName.clear();
}

std::string PrepareFormText(const FormDefinition& form, std::vector<int>* sourceLines) {
  // The text is assembled in one buffer straight from the form's lines: a form's text can be
  // large (pictures as hex), and every copy of it delays the window.
  const std::vector<std::string>& lines = form.FormText;
  if (sourceLines) sourceLines->clear();
  if (lines.empty()) return {};
  const std::string header = "object " + FormNameOfHeader(lines[0]) + ": TfmCVConfigWindow";
  size_t total = header.size();
  for (size_t i = 1; i < lines.size(); ++i) total += lines[i].size() + 2;
  std::string out;
  out.reserve(total);
  bool seenVisible = false;
  bool first = true;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = i == 0 ? header : lines[i];
    const std::string_view t = TrimView(line, TrimSet::SpaceAndControls);
    bool drop = false;
    if (t.size() >= 2 && t[0] == 'O' && t[1] == 'n' &&
        (t.size() < 3 || !(t[2] >= 'a' && t[2] <= 'z'))) {
      drop = true;
    } else {
      if (StartsWithText(t, "BORDERICONS") || StartsWithText(t, "BORDERSTYLE") ||
          StartsWithText(t, "FORMSTYLE")) {
        drop = true;
      } else if (StartsWithText(t, "VISIBLE") && !seenVisible) {
        seenVisible = true;
        drop = true;
      }
    }
    if (drop) continue;
    if (!first) out += "\r\n";
    first = false;
    out += line;
    if (sourceLines) sourceLines->push_back(static_cast<int>(i));
  }
  return out;
}

namespace {

// The result of a placeholder replacement, built within a size limit.
struct BoundedText {
  std::string& out;
  size_t limit;
  const std::string& formFile;

  // Appends part; throws instead when the text would pass the limit.
  void Append(std::string_view part) {
    if (part.size() > limit - std::min(out.size(), limit)) {
      throw Error((formFile.empty() ? std::string("The form text") : formFile + ": the form text") +
                  " is over " + std::to_string(kMaxExpandedFormText >> 20) +
                  " MB once its placeholders are filled in");
    }
    out += part;
  }
  // Appends subject with every pattern replaced by value; the search goes on after each value.
  void AppendReplaced(std::string_view subject, std::string_view pattern, std::string_view value) {
    size_t start = 0;
    for (size_t at; (at = subject.find(pattern, start)) != std::string_view::npos; start = at + pattern.size()) {
      Append(subject.substr(start, at - start));
      Append(value);
    }
    Append(subject.substr(start));
  }
};

}  // namespace

void ReplacePlaceholders(std::string& text, const std::string& productName,
                         const std::string& publisher, const std::string& website,
                         const std::string& formFile) {
  // Line by line, so that a replacement value cannot join two lines into one placeholder.
  // Lines without a placeholder (most of a form: its pictures' hex) are copied as they are.
  // Every step is bounded, a line's intermediate results too. A text already over the limit
  // (big pictures) may stay as large as it is, but not grow.
  const size_t limit = std::max(kMaxExpandedFormText, text.size());
  std::string out, once, twice;
  out.reserve(text.size());
  BoundedText result{out, limit, formFile}, first{once, limit, formFile}, second{twice, limit, formFile};
  size_t start = 0;
  while (true) {
    const size_t nl = text.find('\n', start);
    const std::string_view line(text.data() + start, (nl == std::string::npos ? text.size() : nl) - start);
    if (line.find('<') == std::string_view::npos) {
      result.Append(line);
    } else {
      once.clear();
      twice.clear();
      first.AppendReplaced(line, "<ScreensaverName>", productName);
      second.AppendReplaced(once, "<CompanyName>", publisher);
      result.AppendReplaced(twice, "<Website>", website);
    }
    if (nl == std::string::npos) break;
    result.Append("\n");
    start = nl + 1;
  }
  text = std::move(out);
}

}  // namespace cv
