/*
 * Converts between texts and numbers, with two readers of different strictness. One takes a
 * leading number and drops the rest; the other needs the whole text to be a number in the given
 * locale. Both share one idea of a blank.
 */
#include "core/numbertext.h"

#include <charconv>
#include <cmath>
#include <string>

namespace {

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n';
}

bool isDecimalDigit(QChar c)
{
    // Only ASCII digits count, so narrowing them to char later loses nothing.
    return c >= u'0' && c <= u'9';
}

} // namespace

double leadingNumberValue(const QString &text)
{
    // Gather the characters that make up the number, ignoring blanks, then convert them
    // with from_chars, which does not depend on the process locale.
    std::string number;
    bool signAllowed = true;
    bool pointSeen = false;
    for (const QChar c : text) {
        if (isBlank(c))
            continue;
        if (signAllowed && (c == u'-' || c == u'+')) {
            if (c == u'-')
                number += '-';
        } else if (isDecimalDigit(c)) {
            number += char(c.unicode());
        } else if (c == u'.' && !pointSeen) {
            pointSeen = true;
            number += '.';
        } else {
            break;
        }
        // Any accepted character, even a point, rules out a later sign: "5-3" stops at the minus
        // and gives 5.
        signAllowed = false;
    }
    // A lone sign or point leaves no digits to convert.
    if (number.find_first_of("0123456789") == std::string::npos)
        return 0.0;
    if (number.back() == '.')
        number.pop_back();
    double value = 0.0;
    // A number too large for a double leaves value at 0.0.
    std::from_chars(number.data(), number.data() + number.size(), value);
    return value;
}

std::optional<double> plainNumberValue(const QString &text, const QLocale &locale)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && isBlank(text.at(first)))
        ++first;
    while (last > first && isBlank(text.at(last - 1)))
        --last;
    bool ok = false;
    const double value = locale.toDouble(QStringView(text).sliced(first, last - first), &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QString numberText(qint64 value)
{
    return QString::number(value);
}

bool textEquals(const QString &a, const QString &b)
{
    return a == b;
}
