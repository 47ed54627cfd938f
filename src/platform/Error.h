// The one exception type of the system: a failure carrying the message text the user sees.
#pragma once

#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// Marks a message for the translation tools (lupdate reads it as QT_TRANSLATE_NOOP) without
// translating it: the core keeps its English text, and the window layer that shows the
// message looks the same text up in the user's language.
#define CV_TR_NOOP(context, text) text

namespace cv {

// The translation context of the core's messages.
inline constexpr const char* kErrorContext = "Error";

// A marked pattern with %1, %2, ... filled in from args, the way the window layer fills
// the translated pattern (QString::arg numbering). A % not followed by a used digit stays.
std::string FillPattern(std::string_view pattern, const std::vector<std::string>& args);

// A failure with the system's own message text ("Incorrect Project File!", ...).
class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;

  // A message made of a marked pattern and the texts that fill it ("Cannot read %1" and a
  // path): what() is the English text; the pattern lets a window show it translated.
  // pattern is a string literal (its address is kept).
  static Error Format(const char* pattern, std::initializer_list<std::string> args);

  // The marked pattern, or null for a message given as one text.
  const char* Pattern() const { return pattern_; }
  const std::vector<std::string>& Arguments() const { return args_; }

 private:
  const char* pattern_ = nullptr;
  std::vector<std::string> args_;
};

// The pattern and texts of a recently formatted message, found by its English text: messages
// reach the boxes as text through callbacks, and a box translates them by this. Only the last
// few dozen messages are kept, which covers the one a box is about to show.
bool FindFormattedMessage(const std::string& text, const char*& pattern, std::vector<std::string>& args);

inline constexpr const char* kUnableToWritePattern = CV_TR_NOOP("Error", "Unable to write to %1");
inline constexpr const char* kUnableToWriteReasonPattern = CV_TR_NOOP("Error", "Unable to write to %1: %2");

// The text of a failed write: "Unable to write to <path>".
inline std::string UnableToWriteMessage(const std::string& path) {
  return Error::Format(kUnableToWritePattern, {path}).what();
}

// The same with the reason: "Unable to write to <path>: <reason>".
inline std::string UnableToWriteMessage(const std::string& path, const std::string& reason) {
  return reason.empty() ? UnableToWriteMessage(path) : Error::Format(kUnableToWriteReasonPattern, {path, reason}).what();
}

// The error raised when a file cannot be written.
inline Error UnableToWrite(const std::string& path) { return Error::Format(kUnableToWritePattern, {path}); }
inline Error UnableToWrite(const std::string& path, const std::string& reason) {
  return reason.empty() ? UnableToWrite(path) : Error::Format(kUnableToWriteReasonPattern, {path, reason});
}

}  // namespace cv
