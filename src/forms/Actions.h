// The action table of a designed form: which control runs which action when clicked.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cv {

// Action numbers as the form designer writes them.
enum TActionType : uint8_t {
  atOpenURL = 0,
  atShowWindow = 1,
  atNextPicture = 2,
  atPreviousPicture = 3,
  atPreviewSelectedFile = 4,
  atOpenSetting = 5,
  atCloseWindow = 6,
  atSetAsWallpaper = 9,
};

struct Action {
  uint8_t ActionType = 0;
  std::string Param1;
  std::string Param2;
  std::string Param3;
};

class ActionList {
 public:
  // Fills the table from action table text (count line, then five lines per action). An empty
  // text leaves the table empty. Throws cv::Error for a count or action number that
  // is not an integer and for a count larger than the lines present.
  void LoadFromText(std::string_view text);
  // The first entry for controlName (any letter case), or nullptr.
  const Action* FindAction(std::string_view controlName) const;

  size_t Count() const { return Items.size(); }
  void Clear() { Items.clear(); }

  std::vector<std::pair<std::string, std::unique_ptr<Action>>> Items;
};

// Splits text into lines at CR LF or LF (a final line break does not start another line).
std::vector<std::string> SplitFormLines(std::string_view text);
// The integer value of a line as the form files write counts; throws
// "'<text>' is not a valid integer value" otherwise.
int64_t StrToInt(const std::string& text);

}  // namespace cv
