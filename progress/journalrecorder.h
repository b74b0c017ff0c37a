#pragma once

#include "progress/journal.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <utility>

class QObject;
class QWidget;

// What the main window keeps of the journal while it runs: the time since the question on
// show appeared, the switch «Вести журнал», and the one notice of a run in which the journal
// could not be written. Recording never stops the drill and never shows a message itself.
class JournalRecorder
{
public:
    // The files in the working folder unless told otherwise; reads the switch.
    explicit JournalRecorder(const QString &journalPath = QString::fromLatin1(kJournalFileName),
                             const QString &settingsPath = QString());

    ~JournalRecorder();

    // A new question is on show: its time starts.
    void questionShown();
    // The question's time starts again whenever the window is enabled again: while a child
    // window keeps it disabled, the question cannot be answered.
    void restartWhenEnabled(QWidget *window);
    // A judged answer to factorA x factorB (the texts on show), written at once. A series
    // end carries what the results window shows.
    void record(const QString &factorA, const QString &factorB, const QString &entry, bool right, bool seriesEnd,
                int seriesTests, int seriesErrors);
    // The same line, with the time and the question's time of now, kept to be written by
    // writePending, or when the recorder goes: the main window writes it once the verdict is
    // on the screen, so that the file's opening and writing do not hold the verdict up.
    void recordLater(const QString &factorA, const QString &factorB, const QString &entry, bool right, bool seriesEnd,
                     int seriesTests, int seriesErrors);
    // Writes the lines kept by recordLater, in their order.
    void writePending();

    bool keepsJournal() const { return m_keep; }
    // Sets the switch and saves it; an empty string when saved, otherwise the Russian notice.
    QString setKeepsJournal(bool keep);

    // Russian, what went wrong with the journal in this run; empty when nothing did. Set by
    // the first failure and kept: the progress window shows it, once.
    QString notice() const { return m_notice; }
    QString journalPath() const { return m_writer.path(); }

    // The local time of a check. The clock is replaceable for tests; it may give its time in
    // any zone (the program's own gives UTC, the cheapest to read).
    QDateTime now() const { return m_clock().toLocalTime(); }
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

private:
    JournalWriter m_writer;
    QString m_settingsPath;
    QElapsedTimer m_questionTime;
    std::function<QDateTime()> m_clock;
    bool m_keep = true;
    QString m_notice;
    // Lines recorded and not yet written, each with the moment of its check: turned into
    // local time as it is written, which keeps the time zone's lookup out of the check.
    QList<std::pair<JournalEntry, QDateTime>> m_pending;
    std::unique_ptr<QObject> m_enabledWatch;
};
