// The lines cvsaver writes on stderr. Each starts with the program's name ("cvsaver: "), and
// an error with "cvsaver: error: ", so that a log which mixes the lines of several programs
// (a screensaver daemon's, a session's journal) shows whose line it is.
#pragma once

#include <string>
#include <string_view>

namespace cvapp {

// The text of `--version`: "cvsaver 0.1.0".
std::string VersionLine();

// Writes "cvsaver: error: MESSAGE" on stderr. A message of several lines gives several
// lines, each after "cvsaver: ".
void PrintError(std::string_view message);
// Writes "cvsaver: MESSAGE" on stderr, each of its lines after "cvsaver: ".
void PrintNote(std::string_view message);

}  // namespace cvapp
