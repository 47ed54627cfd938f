// The one exception type of the system: a failure carrying the message text the user sees.
#pragma once

#include <stdexcept>
#include <string>

namespace cv {

// A failure with the system's own message text ("Incorrect Project File!", ...).
class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The text of a failed write: "Unable to write to <path>".
inline std::string UnableToWriteMessage(const std::string& path) {
  return "Unable to write to " + path;
}

// The same with the reason: "Unable to write to <path>: <reason>".
inline std::string UnableToWriteMessage(const std::string& path, const std::string& reason) {
  return reason.empty() ? UnableToWriteMessage(path) : UnableToWriteMessage(path) + ": " + reason;
}

// The error raised when a file cannot be written.
inline Error UnableToWrite(const std::string& path) { return Error(UnableToWriteMessage(path)); }
inline Error UnableToWrite(const std::string& path, const std::string& reason) {
  return Error(UnableToWriteMessage(path, reason));
}

}  // namespace cv
