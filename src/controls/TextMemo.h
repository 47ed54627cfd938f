// MyMemo: the memo of designed forms whose whole text is one property, so a form text can
// carry the memo's content as a single string.
#pragma once

#include <QPlainTextEdit>
#include <QString>

namespace cv {

class TextMemo : public QPlainTextEdit {
  Q_OBJECT

 public:
  explicit TextMemo(QWidget* parent = nullptr);

  // The lines joined with CR LF.
  QString Text() const;
  // Replaces every line by the value split at its line breaks (CR LF, LF or CR); a final line
  // break ends the last line without starting an empty one.
  void SetText(const QString& text);
  QStringList Lines() const;
};

}  // namespace cv
