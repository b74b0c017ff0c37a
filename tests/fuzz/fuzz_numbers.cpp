// Any text through the conversions, the keypad rule and the validity of an entry: nothing
// crashes, and the rules that the check relies on hold.
#include "core/answercheck.h"
#include "core/keypad.h"
#include "core/numbertext.h"

#include <cmath>
#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

void exercise(const QString &text)
{
    const double leading = leadingNumberValue(text);
    check(!std::isnan(leading));
    for (const QLocale &locale : {QLocale::c(), QLocale(QLocale::Russian, QLocale::Russia)}) {
        const std::optional<double> plain = plainNumberValue(text, locale);
        check(!plain || std::isfinite(*plain));
    }
    const QString entry = text.left(kAnswerMaxLength);
    for (const QChar digit : QStringLiteral("0123456789")) {
        const QString after = appendDigitText(entry, digit);
        check(after.size() >= 1 && after.size() <= kAnswerMaxLength);
        check(after.contains(digit) || after == entry);
    }
    // A valid entry lies from 1 to 99.
    const double value = leadingNumberValue(entry);
    check(isValidEntry(entry) == (value >= 1 && value <= 99));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    exercise(QString::fromUtf8(bytes));
    exercise(QString::fromLatin1(bytes));
    if (size % 2 == 0)
        exercise(QString::fromUtf16(reinterpret_cast<const char16_t *>(data), qsizetype(size / 2)));
    // The text of a whole number reads back as that number.
    if (size >= 4) {
        qint32 n = 0;
        memcpy(&n, data, sizeof n);
        check(leadingNumberValue(numberText(n)) == double(n));
        check(plainNumberValue(numberText(n), QLocale::c()) == double(n));
    }
    return 0;
}
