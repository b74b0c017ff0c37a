#pragma once

#include <QChar>
#include <QString>

// What a screen reader is told about the main window, in words a pupil hears naturally. A
// speech synthesiser's Russian voice spells the Latin "X" and "x" of the captions out letter
// by letter, so the question and the correction are told with "умножить на" and "равно"; the
// captions on the screen stay as they are.

// "Сколько будет 8 умножить на 6?"
QString spokenQuestion(const QString &factorA, const QString &factorB);

// A line of the window with every "A x B = C" in it told in words: "6 умножить на 2 равно 12".
QString spokenLine(const QString &shown);

// What the answer box holds: "В поле ответа: 12".
QString spokenEntry(const QString &entry);

// A key refused because the answer box is full, and what the box holds.
QString spokenBoxFull(const QString &entry);

// What a click on a keypad button did to the answer box, which held `before` and now holds
// `after`: the digit entered, or nothing because the box is full; then what the box holds.
QString spokenKeypadDigit(QChar digit, const QString &before, const QString &after);

// The test number and the error count as the main window shows them: "Тест № 7, ошибок 2".
QString spokenStatus(const QString &testNumber, const QString &errorCount);

// The verdict on the answer that ended a series, told with the results: right, or wrong
// with the right product.
QString spokenLastVerdict(bool right, const QString &factorA, const QString &factorB, const QString &product);
