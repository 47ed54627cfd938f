// The user's language in the fixed windows: the system's own translation and the toolkit's,
// and the core's English messages shown translated.
#pragma once

#include <QString>
#include <exception>
#include <string>

class QCoreApplication;

namespace cv {

// Installs, for the locale of the environment (LANGUAGE, LC_ALL, LC_MESSAGES, LANG), the
// system's translation and the toolkit's own (its buttons and file dialogs). In the C or an
// English locale, or for a language without a translation, nothing is installed and every
// text stays English. Returns whether the system's translation was found.
bool InstallTranslators(QCoreApplication& app);

// A core message as the user reads it: its marked text or pattern translated, the pattern
// filled with the same texts; an unmarked message (an author's, a library's) as it is.
QString TranslatedMessage(const std::string& message);
QString TranslatedMessage(const std::exception& e);

}  // namespace cv
