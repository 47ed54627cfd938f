/*
 * Finds an option in a row's comma-separated names and lays rows out as two-column usage text,
 * both working from the same names string.
 */
#include "platform/OptionTable.h"

namespace cv {

bool RowNames(const OptionRow& row, std::string_view option) {
  std::string_view names = row.names;
  while (!names.empty()) {
    const size_t comma = names.find(", ");
    // For the last name comma is npos, so substr takes all that remains.
    if (names.substr(0, comma) == option) return true;
    if (comma == std::string_view::npos) break;
    names.remove_prefix(comma + 2);
  }
  return false;
}

std::string FormatOptionRows(std::span<const OptionRow> rows, size_t column) {
  std::string out;
  for (const OptionRow& row : rows) {
    std::string line = "  ";
    line += row.names;
    if (!row.argument.empty()) {
      line += ' ';
      line += row.argument;
    }
    std::string_view help = row.help;
    if (help.starts_with('\n')) {
      out += line + '\n';
      line.assign(column, ' ');
      help.remove_prefix(1);
    } else if (help.empty()) {
      out += line + '\n';
      continue;
    } else {
      // With column 20, a 12-character line gets 8 spaces; one of 20 or more gets 2, so its help
      // starts past the column.
      line.append(line.size() < column ? column - line.size() : 2, ' ');
    }
    for (size_t end = help.find('\n'); end != std::string_view::npos; end = help.find('\n')) {
      out += line;
      out += help.substr(0, end);
      out += '\n';
      line.assign(column, ' ');
      help.remove_prefix(end + 1);
    }
    out += line;
    out += help;
    out += '\n';
  }
  return out;
}

}  // namespace cv
