#pragma once

#include <QString>

// The switch «Вести журнал», kept in journal.ini beside option.dat (which keeps its own five
// numbers). On unless the file says "keep=0"; the file is written only when the switch is
// changed.

inline constexpr char kJournalSettingsFileName[] = "journal.ini";

bool loadKeepJournal(const QString &path = QString::fromLatin1(kJournalSettingsFileName));
// An empty string when it was saved, otherwise the Russian reason.
QString saveKeepJournal(bool keep, const QString &path = QString::fromLatin1(kJournalSettingsFileName));
