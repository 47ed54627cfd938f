/*
 * Exchanges text with a plain text editor, which breaks lines with \n inside and gives them out
 * joined by CRLF.
 */
#include "browse/MyMemo.h"

#include <QRegularExpression>

namespace cv {

TMyMemo::TMyMemo(QWidget* parent) : QPlainTextEdit(parent) {}

QStringList TMyMemo::Lines() const {
  if (document()->isEmpty()) return {};
  return toPlainText().split(QChar('\n'));
}

QString TMyMemo::Text() const { return Lines().join(QStringLiteral("\r\n")); }

void TMyMemo::SetText(const QString& text) {
  QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
  // A closing line break adds no empty line: "a\r\n" becomes just "a".
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  setPlainText(lines.join(QChar('\n')));
}

}  // namespace cv
