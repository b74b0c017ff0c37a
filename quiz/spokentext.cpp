#include "quiz/spokentext.h"

#include <QRegularExpression>

QString spokenQuestion(const QString &factorA, const QString &factorB)
{
    return QStringLiteral("Сколько будет %1 умножить на %2?").arg(factorA, factorB);
}

QString spokenLine(const QString &shown)
{
    static const QRegularExpression product(QStringLiteral("(\\d+) [xX] (\\d+) = (\\d+)"));
    QString spoken = shown;
    spoken.replace(product, QStringLiteral("\\1 умножить на \\2 равно \\3"));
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
