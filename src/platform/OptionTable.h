// The options of a program, declared once: the usage text prints them, and the bash
// completions and the manual pages are checked against that text.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace cv {

struct OptionRow {
  std::string_view names;     // "--out", "-o, --output", "/S"
  std::string_view argument;  // "DIR"; empty for an option that takes none
  // One line of help; a '\n' continues it on the next line, at the same column. Help that
  // starts with '\n' begins below a long name.
  std::string_view help;
};

// True when `option` ("--root") is one of the row's names.
bool RowNames(const OptionRow& row, std::string_view option);

// One line (or more) per row: two spaces, the names and the argument, then the help at
// `column`, or two spaces after names that reach it.
std::string FormatOptionRows(std::span<const OptionRow> rows, size_t column);

}  // namespace cv
