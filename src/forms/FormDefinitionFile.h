// The form definition file: the author's designed forms with their action tables, as one
// collection looked up by form name, and the text preparation that turns a stored form text
// into the text of a configuration window.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "forms/Actions.h"

namespace cv {

class ScreensaverProject;

class FormDefinition {
 public:
  std::string FormName;
  std::vector<std::string> FormText;  // one entry per line, as in the file
  ActionList Actions;
  // Line number (from 1) of the form text's first line in the file it was read from; 0 when
  // the form was added from text alone. Messages about the form name lines of that file.
  int FirstLine = 0;
  // The line of the file (from 1) that line `index` (from 0) of FormText is; index + 1 when
  // the form was not read from a file.
  int FileLine(int index) const { return FirstLine > 0 ? FirstLine + index : index + 1; }
};

class FormDefinitionFile {
 public:
  // Clears the collection and reads every form of the file in file order. Throws
  // cv::Error when the file cannot be opened, a count is not an integer, or a count
  // points past the end of the file.
  void LoadFromFile(const std::string& fileName);
  // The same from the file's text (CR LF or LF line breaks).
  void LoadFromText(std::string_view text);
  // Adds a form: formText is its lines joined with CR LF, actionText its action table text.
  void AddForm(const std::string& formText, const std::string& actionText);
  // The first form named name (any letter case). Throws "List index out of bounds (-1)"
  // when there is none.
  FormDefinition& FindForm(std::string_view name) const;
  void Clear();
  size_t Count() const { return FormsByName.size(); }

  std::vector<std::pair<std::string, std::unique_ptr<FormDefinition>>> FormsByName;
  std::vector<std::pair<std::string, std::vector<std::string>>> TextsByName;

 private:
  // AddForm with the form text already split into lines.
  void AddFormLines(std::vector<std::string> formLines, const std::string& actionText);
};

// The form name of a form text's first line ("object MainWindow: TfmForm" gives "MainWindow";
// "inherited Form2: TForm2" gives "Form2").
std::string FormNameOfHeader(const std::string& firstLine);
// The class named by a form text's first line ("TfmForm"), without a child-order index.
std::string FormClassOfHeader(const std::string& firstLine);

// The form's text made ready to build a configuration window: the header names
// "TfmCVConfigWindow"; event lines, border and form style lines and the form's own first
// "Visible" line are removed. Lines are joined with CR LF. sourceLines, when given, receives
// for each line of the result the index in form.FormText it came from.
std::string PrepareFormText(const FormDefinition& form, std::vector<int>* sourceLines = nullptr);

// Longest text the placeholders may expand a form text to: values of up to 2047 characters
// make a few megabytes of placeholders gigabytes.
inline constexpr size_t kMaxExpandedFormText = size_t{16} << 20;

// Replaces "<ScreensaverName>", "<CompanyName>" and "<Website>" (exact letter case), in that
// order, in every line of text. Throws cv::Error, naming formFile when given, before the
// result grows past kMaxExpandedFormText; text is then unchanged.
void ReplacePlaceholders(std::string& text, const std::string& productName,
                         const std::string& publisher, const std::string& website,
                         const std::string& formFile = {});

}  // namespace cv
