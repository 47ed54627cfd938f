/*
 * Builds error texts from patterns and remembers the latest ones, so that a plain message text can
 * later be traced back to its pattern and arguments. The history is shared by all threads, under
 * one mutex.
 */
#include "platform/Error.h"

#include <deque>
#include <mutex>

namespace cv {

namespace {

struct FormattedMessage {
  std::string text;
  const char* pattern;
  std::vector<std::string> args;
};

constexpr size_t kKeptMessages = 64;

std::mutex& RecentMutex() {
  static std::mutex m;
  return m;
}

// Hold RecentMutex while using the returned reference.
std::deque<FormattedMessage>& Recent() {
  static std::deque<FormattedMessage> recent;
  return recent;
}

}  // namespace

// One pass from left to right, so a filled-in text that itself holds "%2" is never filled again.
std::string FillPattern(std::string_view pattern, const std::vector<std::string>& args) {
  std::string out;
  out.reserve(pattern.size() + 64);
  for (size_t i = 0; i < pattern.size(); ++i) {
    // Only one digit is read: "%12" becomes the first argument followed by "2". With two
    // arguments, "%3" stays as written.
    if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] >= '1' && pattern[i + 1] <= '9') {
      const size_t n = static_cast<size_t>(pattern[i + 1] - '1');
      if (n < args.size()) {
        out += args[n];
        ++i;
        continue;
      }
    }
    out += pattern[i];
  }
  return out;
}

Error Error::Format(const char* pattern, std::initializer_list<std::string> args) {
  std::vector<std::string> filled(args);
  Error e(FillPattern(pattern, filled));
  e.pattern_ = pattern;
  e.args_ = filled;
  std::lock_guard lock(RecentMutex());
  auto& recent = Recent();
  // The arguments can be moved here because the error already has its own copy.
  recent.push_back({e.what(), pattern, std::move(filled)});
  if (recent.size() > kKeptMessages) recent.pop_front();
  return e;
}

bool FindFormattedMessage(const std::string& text, const char*& pattern, std::vector<std::string>& args) {
  std::lock_guard lock(RecentMutex());
  const auto& recent = Recent();
  // Newest first, so of two equal texts the later one is found; without a match the outputs stay
  // untouched.
  for (auto it = recent.rbegin(); it != recent.rend(); ++it) {
    if (it->text == text) {
      pattern = it->pattern;
      args = it->args;
      return true;
    }
  }
  return false;
}

}  // namespace cv
