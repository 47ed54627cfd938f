#include "app/Messages.h"

#include <cstdio>

namespace cvapp {

namespace {

void Print(std::string_view first, std::string_view message) {
  std::string out;
  std::string_view prefix = first;
  for (;;) {
    const size_t end = message.find('\n');
    out += prefix;
    out += message.substr(0, end);
    out += '\n';
    if (end == std::string_view::npos || end + 1 == message.size()) break;
    message.remove_prefix(end + 1);
    prefix = "cvsaver: ";
  }
  // One write: the lines of two processes of the same screensaver do not interleave.
  std::fputs(out.c_str(), stderr);
}

}  // namespace

std::string VersionLine() { return std::string("cvsaver ") + CV_VERSION; }

void PrintError(std::string_view message) { Print("cvsaver: error: ", message); }

void PrintNote(std::string_view message) { Print("cvsaver: ", message); }

}  // namespace cvapp
