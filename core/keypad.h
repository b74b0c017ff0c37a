#pragma once

#include <QLocale>
#include <QString>

inline constexpr int kAnswerMaxLength = 2;

// The answer box's text after a click on a digit button. A digit extends an entry of
// value 9 or less and starts a new entry otherwise; the box keeps at most two characters.
// A typed text that does not read as a number (a letter, a lone sign, blanks only) is
// replaced by the digit, as a finished entry would be.
QString appendDigitText(const QString &text, QChar digit, const QLocale &locale = QLocale());
