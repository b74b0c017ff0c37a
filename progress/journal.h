#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// The journal of answers, journal.csv in the working folder beside option.dat: one line per
// judged answer, in UTF-8 with a header line, for a parent or a teacher to open in a
// spreadsheet and for the progress window to read.

inline constexpr char kJournalFileName[] = "journal.csv";

// One judged answer.
struct JournalEntry
{
    QDate date;           // local date of the check
    int secondsOfDay = 0; // local time of the check, seconds since midnight
    int factorA = 0;      // the first factor on show (2 .. 8)
    int factorB = 0;      // the second factor on show
    QString entry;        // the answer as typed
    bool right = false;
    int tenths = 0;         // tenths of a second from the question's appearance to the check
    bool seriesEnd = false; // a results window opened after this answer
    int seriesTests = 0;    // then: what it showed, the tests passed
    int seriesErrors = 0;   // and the wrong answers among them

    QDateTime dateTime() const;
    void setDateTime(const QDateTime &local);
    bool operator==(const JournalEntry &) const = default;
};

// The first line of the file, CR LF ended.
QByteArray journalHeader();

// One entry as a line, CR LF ended. The entry is quoted where it holds a comma, a quote or a
// blank at its start, and one that a spreadsheet would take for a formula (= + - @, a tab)
// or that begins with an apostrophe gets an apostrophe before it; line breaks in it become
// blanks, so that an entry is always one line.
QByteArray journalLine(const JournalEntry &entry);

// One line without its line end; nothing when it is not a line of the journal (damaged,
// cut short, foreign, the header).
std::optional<JournalEntry> parseJournalLine(QByteArrayView line);

// What reading the journal gave.
struct JournalReadout
{
    QList<JournalEntry> entries; // in the file's order
    int skipped = 0;             // lines that were not lines of the journal (the header aside)
    bool missing = false;        // there is no journal yet
    QString failure;             // Russian, why the file could not be read; empty when it was
};

// Reads the content: lines end with CR LF, LF or CR; a byte order mark at the start, the
// header and empty lines are passed over; every other line that does not read is counted
// as skipped.
JournalReadout parseJournal(QByteArrayView content);
JournalReadout readJournal(const QString &path = QString::fromLatin1(kJournalFileName));

// Adds lines to the journal, each with one write() to a file opened for appending, so that a
// program killed meanwhile loses at most the line being written. The file is made with its
// header by the first line. A line cut short by a full disk is cut off again, and a line
// that a killed program left without its end is ended before the next one is added.
class JournalWriter
{
public:
    explicit JournalWriter(QString path = QString::fromLatin1(kJournalFileName));

    // False when the line could not be added; reason() then says why.
    bool append(const JournalEntry &entry);
    QString reason() const { return m_reason; }
    QString path() const { return m_path; }

private:
    QString m_path;
    QString m_reason; // Russian, why the last append failed
};

// What the system said about a file, in Russian, for a sentence "...: <reason>.".
QString journalFailureReason(int error, bool fileExisted);

// Writes the whole journal, as the program writes it, to another file in one step (for an
// export); an empty string when it worked, otherwise the Russian reason.
QString writeJournalCopy(const QList<JournalEntry> &entries, const QString &path);
