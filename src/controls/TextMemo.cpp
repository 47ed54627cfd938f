/*
 * Converts the memo's text between LF lines and one CR LF string.
 */
#include "controls/TextMemo.h"

#include <QRegularExpression>

namespace cv {

TextMemo::TextMemo(QWidget* parent) : QPlainTextEdit(parent) {}

QStringList TextMemo::Lines() const {
  // Splitting an empty string would give one empty line instead of none.
  if (document()->isEmpty()) return {};
  return toPlainText().split(QChar('\n'));
}

QString TextMemo::Text() const { return Lines().join(QStringLiteral("\r\n")); }

void TextMemo::SetText(const QString& text) {
  QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
  // "a\r\n" splits into "a" and "".
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  setPlainText(lines.join(QChar('\n')));
}

}  // namespace cv
