/*
 * Loads and saves one on/off switch as a small text file; a missing or unreadable file counts as
 * on, and saving replaces the whole content.
 */
#include "progress/journalsettings.h"

#include "progress/journal.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>

bool loadKeepJournal(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return true;
    const QList<QByteArray> lines = file.read(4096).split('\n');
    for (const QByteArray &line : lines) {
        // Trimming allows a carriage return or outer spaces, but "keep = 0" does not match and
        // leaves the switch on.
        if (line.trimmed() == "keep=0")
            return false;
    }
    return true;
}

QString saveKeepJournal(bool keep, const QString &path)
{
    const QByteArray content = QByteArrayLiteral("[journal]\nkeep=") + (keep ? '1' : '0') + '\n';
    QSaveFile file(path);
    // A folder that allows no file beside it still lets an existing file be rewritten.
    file.setDirectWriteFallback(true);
    // Cleared so that a leftover code from an earlier call is not reported; if it stays zero, a
    // general code stands in.
    errno = 0;
    if (!file.open(QIODevice::WriteOnly))
        return journalFailureReason(errno == 0 ? EACCES : errno, QFileInfo::exists(path));
    if (file.write(content) != content.size()) {
        file.cancelWriting();
        return journalFailureReason(ENOSPC, true);
    }
    errno = 0;
    if (!file.commit())
        return journalFailureReason(errno == 0 ? EIO : errno, true);
    return {};
}
