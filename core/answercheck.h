#pragma once

#include <QLocale>
#include <QString>

// How the check judges an entry in the answer box, and the verdict lines it writes.

// An entry is valid when its leading number lies from 1 to 99.
bool isValidEntry(const QString &entry);

// The text of the product of the two factor texts on show, the first factor first.
QString productText(const QString &firstFactor, const QString &secondFactor, const QLocale &locale = QLocale());

QString wrongVerdict(const QString &factorA, const QString &factorB, const QString &product);

inline const QString kStartPrompt = QStringLiteral("Введите ответ и нажмите проверку !");
inline const QString kInvalidEntryMessage = QStringLiteral("Вы ввели неверные данные!   Повторите ввод!");
inline const QString kRightVerdict = QStringLiteral("Молодец, Правильно ! Введите следующий ответ !");
