#include "quiz/spokentext.h"

#include <QStringView>

#include <algorithm>

QString spokenQuestion(const QString &factorA, const QString &factorB)
{
    return QStringLiteral("Сколько будет %1 умножить на %2?").arg(factorA, factorB);
}

namespace {

// The end of the run of digits that starts at `from`; `from` itself where there is none.
qsizetype digitsEnd(const QString &text, qsizetype from)
{
    while (from < text.size() && text.at(from).isDigit())
        ++from;
    return from;
}

// Whether `text` holds `expected` at `at`.
bool holdsAt(const QString &text, qsizetype at, QLatin1StringView expected)
{
    return QStringView(text).sliced(std::min(at, text.size())).startsWith(expected);
}

} // namespace

QString spokenLine(const QString &shown)
{
    // Every "A x B = C" (or "A X B = C"), A, B and C runs of digits, read left to right; a
    // plain scan, which a line a screen reader is told at start-up and after every check
    // does not need a regular expression compiled for.
    QString spoken;
    spoken.reserve(shown.size() + 32);
    qsizetype i = 0;
    while (i < shown.size()) {
        const qsizetype aEnd = digitsEnd(shown, i);
        if (aEnd == i) {
            spoken.append(shown.at(i++));
            continue;
        }
        const qsizetype bStart = aEnd + 3;
        const bool times = holdsAt(shown, aEnd, QLatin1StringView(" ")) && bStart <= shown.size()
            && (shown.at(aEnd + 1) == QLatin1Char('x') || shown.at(aEnd + 1) == QLatin1Char('X'))
            && shown.at(aEnd + 2) == QLatin1Char(' ');
        const qsizetype bEnd = times ? digitsEnd(shown, bStart) : bStart;
        const qsizetype cStart = bEnd + 3;
        const bool equals = times && bEnd > bStart && holdsAt(shown, bEnd, QLatin1StringView(" = "));
        const qsizetype cEnd = equals ? digitsEnd(shown, cStart) : cStart;
        if (!equals || cEnd == cStart) {
            // No product here: the digits stay as they are (none of them starts one either).
            spoken.append(QStringView(shown).sliced(i, aEnd - i));
            i = aEnd;
            continue;
        }
        spoken.append(QStringView(shown).sliced(i, aEnd - i));
        spoken.append(QStringLiteral(" умножить на "));
        spoken.append(QStringView(shown).sliced(bStart, bEnd - bStart));
        spoken.append(QStringLiteral(" равно "));
        spoken.append(QStringView(shown).sliced(cStart, cEnd - cStart));
        i = cEnd;
    }
    return spoken;
}

QString spokenEntry(const QString &entry)
{
    return QStringLiteral("В поле ответа: ") + entry;
}

QString spokenBoxFull(const QString &entry)
{
    return QStringLiteral("Поле ответа заполнено. ") + spokenEntry(entry);
}

QString spokenKeypadDigit(QChar digit, const QString &before, const QString &after)
{
    // A digit that would make a third character leaves the box as it was.
    if (after == before)
        return spokenBoxFull(after);
    return QStringLiteral("Введена цифра %1. ").arg(digit) + spokenEntry(after);
}

QString spokenStatus(const QString &testNumber, const QString &errorCount)
{
    return QStringLiteral("Тест № %1, ошибок %2").arg(testNumber, errorCount);
}

QString spokenLastVerdict(bool right, const QString &factorA, const QString &factorB, const QString &product)
{
    if (right)
        return QStringLiteral("Последний ответ правильный.");
    return QStringLiteral("Последний ответ неправильный: %1 умножить на %2 равно %3.").arg(factorA, factorB, product);
}
