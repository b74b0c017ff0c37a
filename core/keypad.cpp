/*
 * Reads the box's text as a number to choose between extending and replacing it.
 */
#include "core/keypad.h"

#include "core/numbertext.h"

QString appendDigitText(const QString &text, QChar digit, const QLocale &locale)
{
    if (text.isEmpty())
        return QString(digit);
    const std::optional<double> value = plainNumberValue(text, locale);
    if (!value || *value > 9)
        return QString(digit);
    // With "05" and 7, "057" is cut back to "05".
    return (text + digit).left(kAnswerMaxLength);
}
