#include "studio/StudioOptions.h"

namespace cv::studio {

StudioOptions ParseStudioArguments(const QStringList& args) {
  StudioOptions o;
  bool onlyFiles = false;
  for (qsizetype i = 0; i < args.size(); ++i) {
    const QString& a = args[i];
    if (!onlyFiles && a == "--") {
      onlyFiles = true;
    } else if (!onlyFiles && (a == "-o" || a == "--output")) {
      if (i + 1 >= args.size()) {
        o.Error = a.toStdString() + " needs a file name";
        return o;
      }
      o.Output = args[++i].toStdString();
    } else if (!onlyFiles && a.startsWith("--output=")) {
      o.Output = a.mid(9).toStdString();
    } else if (!onlyFiles && a == "--engine") {
      if (i + 1 >= args.size()) {
        o.Error = "--engine needs a file name";
        return o;
      }
      o.Engine = args[++i].toStdString();
    } else if (!onlyFiles && a == "--fps") {
      o.Fps = true;
    } else if (!onlyFiles && (a == "-h" || a == "--help")) {
      o.Help = true;
    } else if (!onlyFiles && a.size() > 1 && a.startsWith('-')) {
      o.Error = "unknown option " + a.toStdString();
      return o;
    } else if (o.File.empty()) {
      o.File = a.toStdString();
    } else {
      o.Error = "only one file can be opened";
      return o;
    }
  }
  return o;
}

}  // namespace cv::studio
