/*
 * Checks how option rows are laid out as help text and how a single option name is looked up in a
 * row that lists several.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/OptionTable.h"

namespace {

TEST(OptionTable, LinesUpTheHelpOfEveryRow) {
  struct Case {
    cv::OptionRow row;
    std::string expected;
  };
  const Case cases[] = {
      {{"--out", "DIR", "output folder"}, "  --out DIR   output folder\n"},
      {{"-o, --output", "OUT", "the file"}, "  -o, --output OUT  the file\n"},      // reaches the column
      {{"--fromx", "DIR", "x"}, "  --fromx DIR x\n"},                                // one short of it
      {{"--fps", "", "two\nlines"}, "  --fps       two\n              lines\n"},
      {{"--transition, --no", "", "\nbelow"}, "  --transition, --no\n              below\n"},
      {{"/S", "", ""}, "  /S\n"},
  };
  for (const Case& c : cases) {
    const std::vector<cv::OptionRow> rows{c.row};
    // Help starts at column 14. "  --out DIR" takes 11 characters and gets 3 spaces; "  -o,
    // --output OUT" takes 18, so two spaces follow instead. Continuation lines are indented by 14,
    // and empty help leaves no trailing spaces.
    EXPECT_EQ(cv::FormatOptionRows(rows, 14), c.expected) << c.row.names;
  }
  const std::vector<cv::OptionRow> both{{"-a", "", "first"}, {"-b", "N", "second"}};
  EXPECT_EQ(cv::FormatOptionRows(both, 8), "  -a    first\n  -b N  second\n");
}

TEST(OptionTable, RowNamesMatchesWholeNamesOnly) {
  const cv::OptionRow row{"--music, --no-music", "", "background music"};
  EXPECT_TRUE(cv::RowNames(row, "--music"));
  EXPECT_TRUE(cv::RowNames(row, "--no-music"));
  EXPECT_FALSE(cv::RowNames(row, "--mus"));
  // The names are compared one by one, so the joined list is not itself a name.
  EXPECT_FALSE(cv::RowNames(row, "--music, --no-music"));
  EXPECT_FALSE(cv::RowNames(row, ""));
  EXPECT_TRUE(cv::RowNames({"-o", "OUT", "file"}, "-o"));
}

}  // namespace
