#include "i18n/Translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <vector>

#include "platform/Error.h"

namespace cv {

namespace {

// Where the system's translation is looked for, first found first: beside the program (a
// build tree), the installed share/cvsaver/translations (so a package can ship a newer or an
// added language), then the copy built into the program, which every screensaver carries
// wherever it was copied to.
QStringList TranslationFolders() {
  const QString programDir = QCoreApplication::applicationDirPath();
  return {programDir + QStringLiteral("/translations"),
          QDir::cleanPath(programDir + QStringLiteral("/../share/cvsaver/translations")),
          QStringLiteral(CV_INSTALLED_TRANSLATIONS), QStringLiteral(":/cvsaver/translations")};
}

bool LoadFirst(QTranslator& translator, const QLocale& locale, const QString& name, const QStringList& folders) {
  for (const QString& folder : folders) {
    if (translator.load(locale, name, QStringLiteral("_"), folder)) return true;
  }
  return false;
}

}  // namespace

bool InstallTranslators(QCoreApplication& app) {
  const QLocale locale = QLocale::system();
  // The C locale is the source language's.
  if (locale.language() == QLocale::C) return false;
  auto* own = new QTranslator(&app);
  const bool found = LoadFirst(*own, locale, QStringLiteral("cvsaver"), TranslationFolders());
  if (found) {
    QCoreApplication::installTranslator(own);
  } else {
    delete own;
  }
  // The toolkit's texts (OK and Cancel of message boxes, the file dialogs) in the same language.
  auto* toolkit = new QTranslator(&app);
  if (toolkit->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                    QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QCoreApplication::installTranslator(toolkit);
  } else {
    delete toolkit;
  }
  return found;
}

namespace {

// A pattern's texts that are marked messages themselves ("it is a folder") are translated too,
// and so are texts that were formatted from a marked pattern ("Line 3: Class TFoo not found"
// holds "Class TFoo not found"); a file name is not a marked message and stays as it is.
// depth bounds the nesting, so a text that happens to equal its own filling ends.
std::string Filled(const char* pattern, const std::vector<std::string>& args, int depth = 0) {
  std::vector<std::string> shown;
  shown.reserve(args.size());
  for (const std::string& arg : args) {
    const char* inner = nullptr;
    std::vector<std::string> innerArgs;
    if (depth < 3 && FindFormattedMessage(arg, inner, innerArgs)) {
      shown.push_back(Filled(inner, innerArgs, depth + 1));
    } else {
      shown.push_back(QCoreApplication::translate(kErrorContext, arg.c_str()).toStdString());
    }
  }
  return FillPattern(QCoreApplication::translate(kErrorContext, pattern).toStdString(), shown);
}

}  // namespace

QString TranslatedMessage(const std::string& message) {
  const char* pattern = nullptr;
  std::vector<std::string> args;
  if (FindFormattedMessage(message, pattern, args)) {
    return QString::fromStdString(Filled(pattern, args));
  }
  return QCoreApplication::translate(kErrorContext, message.c_str());
}

QString TranslatedMessage(const std::exception& e) {
  if (const auto* error = dynamic_cast<const Error*>(&e); error && error->Pattern()) {
    return QString::fromStdString(Filled(error->Pattern(), error->Arguments()));
  }
  return TranslatedMessage(std::string(e.what()));
}

}  // namespace cv
