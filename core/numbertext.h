#pragma once

#include <QLocale>
#include <QString>

#include <optional>

// The conversions between the texts shown on the windows and numbers. The program keeps
// its factors, product, test number and error count as texts, so these decide what an
// entry means.

// The number at the start of a text: blanks (spaces, tabs, line feeds) are skipped
// wherever they stand, then an optional sign, decimal digits and an optional point with
// more digits are read up to the first character that cannot continue the number.
// A text that does not begin with a number gives 0. Never fails.
double leadingNumberValue(const QString &text);

// The whole text, blanks before and after allowed, read as one number in the given
// number format. Empty when the text is not a number.
std::optional<double> plainNumberValue(const QString &text, const QLocale &locale = QLocale());

// A whole number as its decimal digits, with "-" before a negative one: "0", "7", "56".
QString numberText(qint64 value);

// Exact equality of two texts, code by code: "08" and " 8" do not equal "8".
bool textEquals(const QString &a, const QString &b);
