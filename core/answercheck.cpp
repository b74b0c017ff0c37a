/*
 * Reads box texts as numbers to check or multiply them and builds the reply texts, leaving the
 * right-or-wrong comparison to the caller.
 */
#include "core/answercheck.h"

#include "core/numbertext.h"

#include <cmath>

bool isValidEntry(const QString &entry)
{
    const double value = leadingNumberValue(entry);
    // Fractions and trailing characters pass: "1.5" and "7abc" are valid, "99.5" is not, and text
    // without a number reads as 0 and fails.
    return value >= 1 && value <= 99;
}

QString productText(const QString &firstFactor, const QString &secondFactor, const QLocale &locale)
{
    // The factor boxes hold only the program's own single digits, which always read.
    const double product =
        plainNumberValue(firstFactor, locale).value_or(0.0) * plainNumberValue(secondFactor, locale).value_or(0.0);
    return numberText(std::llround(product));
}

QString wrongVerdict(const QString &factorA, const QString &factorB, const QString &product)
{
    return QStringLiteral("Неправильно !    ") + factorA + QStringLiteral(" x ") + factorB + QStringLiteral(" = ")
        + product + QStringLiteral("   Продолжайте !");
}
