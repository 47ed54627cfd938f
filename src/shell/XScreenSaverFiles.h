// The files through which the X11 screensaver framework XScreenSaver learns about a
// screensaver: the settings description (its hack XML format, from which its settings
// dialog builds the widgets and the command line) and the "programs:" resource of the
// user's ~/.xscreensaver, which lists the commands it may run.
#pragma once

#include <string>
#include <vector>

namespace cv {

class PictureList;
class ProductSettings;

// The program name of the installed screensaver: the package file's name without its
// extension, lower-cased, every run of characters other than letters and digits turned
// into one "-" ("Lake Saver.scr" -> "lake-saver"); "cvsaver" when nothing is left.
std::string HackName(const std::string& packagePath);

// Text from a package made fit for XML and for a quoted name in the programs list: valid
// UTF-8 is kept, other bytes are read as Windows-1252 (the authoring tool's code page),
// control characters are dropped.
std::string ToUtf8Text(const std::string& text);

// The settings description of the screensaver: a <screensaver> element named `name` and
// labelled `label`, with "--root" as its fixed argument, and widgets for the settings
// options of the command line (duration, speed position, order, size, music, sound,
// transition, frame rate) whose defaults are the author's settings, so that the default
// choice adds nothing to the command line and the user settings file keeps its effect; every
// number's range is the one the program accepts. The description is plain text (markup in
// the package's texts is dropped): what it is, the web site on a line of its own, and the
// closing "Written by <Publisher>; <year>." the settings dialog takes the year from. The
// description promises animated water only when `water` (HasWater of the package's pictures).
std::string HackXml(const std::string& name, const std::string& label, const ProductSettings& settings,
                    int year, bool water);

// Whether the show has water: one of its pictures is a picture project (plain pictures are
// shown still).
bool HasWater(const PictureList& pictures);

// Text of the package without markup: tags dropped, runs of spaces made one, trimmed.
std::string PlainText(const std::string& text);

// The theme file through which xfce4-screensaver and mate-screensaver list the screensaver
// (a desktop entry in applications/screensavers/ of an XDG data folder): name, comment,
// Exec with "--root" (they hand their window over in $XSCREENSAVER_WINDOW), TryExec,
// category Screensaver, shown in XFCE and MATE; the comment says what HackXml's description
// says first.
std::string ThemeDesktopFile(const std::string& label, const ProductSettings& settings,
                             const std::string& executable, bool water);

// The entries of the (last) "programs:" resource of an ~/.xscreensaver text, each trimmed, in
// order ("\n" separated; "-" disabled and "GL:" visual prefixes kept as written).
std::vector<std::string> ProgramsEntries(const std::string& xscreensaverText);

// The ~/.xscreensaver text with the programs entry of `executable` (the one that runs it, or
// runs a file of the same name in a folder of the same name: an earlier installation)
// updated in place, or `entry` appended when there is none; with an empty `entry`, every
// such entry removed. An update keeps the entry's place, its disabled mark ("-"), visual,
// name and the options after the program, and changes only the program's path; further
// entries of the same program are removed. "selected:" (an index into the list) is changed
// so that it names the same screensaver as before (the first entry when that one was
// removed). A text without a "programs:" resource gets one at its end; a resource left
// without entries is removed. Lines outside the resource are kept as they are, and a text
// that needs no change comes back unchanged. A resource given twice is read as the framework
// reads it, the last one counting; the earlier ones lose this screensaver's entries too, so
// that a removal never brings an older one back. Applying the same change twice gives the
// same text.
std::string WithProgramsEntry(const std::string& xscreensaverText, const std::string& executable,
                              const std::string& entry);

// The programs entry of an installed screensaver: `"label"  executable --root`, the path
// single-quoted for the shell the framework runs it with when it holds other characters than
// letters, digits and "/._-+".
std::string ProgramsEntry(const std::string& label, const std::string& executable);

}  // namespace cv
