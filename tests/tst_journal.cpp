/*
 * Exercises the answer journal from single CSV lines up to what the progress window shows. Entries
 * built by small helpers are turned into bytes, parsed back and compared, while damaged or
 * differently ended lines are fed to the reader directly. The writer and the recorder work on real
 * files in a temporary folder that is renewed before each test function and data row. Refused and
 * killed writes need a process of their own, so those tests start a helper program and judge the
 * file it leaves behind. Some cases depend on root rights and skip themselves without them.
 */
#include "killwriter.h"
#include "progress/journal.h"
#include "progress/journalrecorder.h"
#include "progress/journalsettings.h"
#include "progress/journalsummary.h"
#include "timezone.h"

#include <QProcess>
#include <QScopeGuard>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <random>

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Lets the enum be stored in a QVariant, which is how the period column of periods_data() reaches
// QFETCH.
Q_DECLARE_METATYPE(JournalPeriod)

namespace {

// Serves as both the user id and the group id when appendAsNobody() gives up root.
constexpr uid_t kNobody = 65534;

// The default moment is 33303 seconds after midnight, 09:15:03, so make(7, 8, "56", true, 42) is
// exactly the entry that kGood spells out. Time is counted in tenths: 42 is written as 4.2. The
// series fields are left as JournalEntry sets them; seriesEnd() fills them in.
JournalEntry make(int a, int b, const QString &entry, bool right, int tenths, QDate date = QDate(2026, 12, 25),
                  int secondsOfDay = 9 * 3600 + 15 * 60 + 3)
{
    JournalEntry e;
    e.date = date;
    e.secondsOfDay = secondsOfDay;
    e.factorA = a;
    e.factorB = b;
    e.entry = entry;
    e.right = right;
    e.tenths = tenths;
    return e;
}

// Works on its own copy of the entry, so it can wrap a make() call directly. The counts are taken
// as given and need not agree with any other entries in the test.
JournalEntry seriesEnd(JournalEntry e, int tests, int errors)
{
    e.seriesEnd = true;
    e.seriesTests = tests;
    e.seriesErrors = errors;
    return e;
}

// A file that cannot be opened gives a marker instead of an empty array, so a missing journal is
// not mistaken for an empty one. Two markers do compare equal, which refusedWhereItCannotWrite()
// uses to show that a file absent before is still absent afterwards.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Replaces whatever the file held. A check that fails here leaves only this helper: the test is
// marked as failed, but the calling function runs on.
void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(content), content.size());
}

// Nine fields with the last three empty, as for any answer that does not end a series. The line
// end is left out so that each test can add CR LF, LF, CR or nothing.
const QByteArray kGood("2026-12-25 09:15:03,7,8,56,да,4.2,,,");
// The same nine fields with the series mark set: 10 tests, 3 errors. 120 tenths are written as
// 12.0, with the zero kept.
const QByteArray kGoodEnd("2026-12-25 09:16:00,3,4,11,нет,12.0,да,10,3");

// The helper run as the user nobody when the test is root, who passes every permission check.
QString appendAsNobody(const QString &helper, const QString &path, bool *finished)
{
    QProcess process;
    if (::geteuid() == 0) {
        // Runs in the child between fork and exec, so the test itself stays root. The order
        // matters: once the user id is given up, the process may no longer change its groups. On
        // failure _exit() leaves without running the exit handlers inherited from the test, and
        // the code 126 turns finished to false.
        process.setChildProcessModifier([] {
            if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
                ::_exit(126);
        });
    }
    process.start(helper, {QStringLiteral("append"), path});
    *finished =
        process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    // The helper tells the reason for a refusal on its standard output; the tests compare this
    // text with the phrase the user would read.
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Once per run: a mount namespace of this process's own, so the small file systems the
// tests mount vanish with it. Empty when it worked, otherwise why not.
QString privateMounts()
{
    // Minus one means not tried yet, zero means it worked, and a positive value is the errno of
    // the failure. Being static, it keeps the first outcome for later calls, so the namespace is
    // set up once at most.
    static int error = -1;
    // A new namespace starts with the sharing settings of the old one, so unshare() alone could
    // still let mounts spread back to the system. Marking the whole tree private, from the root
    // down, stops that before any test mounts something.
    if (error < 0) {
        error = 0;
        if (::geteuid() != 0)
            error = EPERM;
        else if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            error = errno;
    }
    if (error == 0)
        return {};
    return QStringLiteral("cannot mount a small file system here (needs root): %1")
        .arg(QString::fromLocal8Bit(std::strerror(error)));
}

} // namespace

// The journal's lines, its reader and its writer, the switch, and what the progress window
// makes of the entries.
class TestJournal : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void line_data();
    void line();
    void damaged_data();
    void damaged();
    void lineEndings_data();
    void lineEndings();

    void noFileUntilTheFirstAnswer();
    void checkTimeIsLocal_data();
    void checkTimeIsLocal();
    void headerOnce();
    void lineLeftUnendedStaysAlone();
    void refusedWhereItCannotWrite_data();
    void refusedWhereItCannotWrite();
    void fullFileSystemKeepsTheLinesBefore();
    void killedWhileWriting();
    void recorderNoticeOncePerRun();
    void switchKeptInItsOwnFile();

    void summary();
    void periods_data();
    void periods();
    void texts_data();
    void texts();

private:
    // Owns the folder of the current test. Replacing it in init() deletes the previous folder with
    // all its files, so no test sees a journal left by another.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString path(const QString &name = QStringLiteral("journal.csv")) const { return m_dir->filePath(name); }
};

// Qt Test calls this before every test function and again before every data row, so each row
// starts with an empty folder too.
void TestJournal::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestJournal::line_data()
{
    QTest::addColumn<JournalEntry>("entry");
    QTest::addColumn<QByteArray>("line");

    QTest::newRow("right answer") << make(7, 8, "56", true, 42) << kGood + "\r\n";
    QTest::newRow("series end carries the results window's counts")
        << seriesEnd(make(3, 4, "11", false, 120, QDate(2026, 12, 25), 9 * 3600 + 16 * 60), 10, 3) << kGoodEnd + "\r\n";
    QTest::newRow("leading zero kept as typed")
        << make(2, 4, "08", false, 5) << QByteArray("2026-12-25 09:15:03,2,4,08,нет,0.5,,,\r\n");
    // A spreadsheet would calculate a cell that starts with =, +, - or @. The apostrophe put in
    // front makes it plain text, and line() checks that the reader takes it off again.
    QTest::newRow("formula =") << make(2, 2, "=1+3", false, 10)
                               << QByteArray("2026-12-25 09:15:03,2,2,'=1+3,нет,1.0,,,\r\n");
    QTest::newRow("formula +") << make(2, 2, "+4", false, 10)
                               << QByteArray("2026-12-25 09:15:03,2,2,'+4,нет,1.0,,,\r\n");
    QTest::newRow("formula -") << make(2, 2, "-4", false, 10)
                               << QByteArray("2026-12-25 09:15:03,2,2,'-4,нет,1.0,,,\r\n");
    QTest::newRow("formula @") << make(2, 2, "@SUM(A1)", false, 10)
                               << QByteArray("2026-12-25 09:15:03,2,2,'@SUM(A1),нет,1.0,,,\r\n");
    QTest::newRow("formula after a tab") << make(2, 2, "\t=1", false, 10)
                                         << QByteArray("2026-12-25 09:15:03,2,2,'\t=1,нет,1.0,,,\r\n");
    // An apostrophe the pupil typed gets a second one in front. Without it the reader, which
    // removes one, would turn '4 into 4.
    QTest::newRow("apostrophe of its own kept")
        << make(2, 2, "'4", false, 10) << QByteArray("2026-12-25 09:15:03,2,2,''4,нет,1.0,,,\r\n");
    QTest::newRow("comma quoted") << make(6, 6, "3,6", false, 10)
                                  << QByteArray("2026-12-25 09:15:03,6,6,\"3,6\",нет,1.0,,,\r\n");
    // Inside a quoted field each quote is written twice: 3"6 becomes "3""6" with the outer quotes.
    QTest::newRow("quote doubled") << make(6, 6, "3\"6", false, 10)
                                   << QByteArray("2026-12-25 09:15:03,6,6,\"3\"\"6\",нет,1.0,,,\r\n");
    // Both protections at once, and their order shows: the apostrophe belongs to the field's text
    // and stands inside the quotes. Outside them it would make the field start unquoted, and the
    // comma in the formula would split it.
    QTest::newRow("formula with a comma: apostrophe and quotes")
        << make(6, 6, "=HYPERLINK(\"x\",1)", false, 10)
        << QByteArray("2026-12-25 09:15:03,6,6,\"'=HYPERLINK(\"\"x\"\",1)\",нет,1.0,,,\r\n");
    // A blank at the edge of the field is enough to have it quoted, even with no comma or quote
    // inside.
    QTest::newRow("blanks around quoted")
        << make(6, 6, " 36", false, 10) << QByteArray("2026-12-25 09:15:03,6,6,\" 36\",нет,1.0,,,\r\n");
    QTest::newRow("Cyrillic") << make(5, 5, "двадцать", false, 10)
                              << QByteArray("2026-12-25 09:15:03,5,5,двадцать,нет,1.0,,,\r\n");
    // The two extremes of time: second 0 of the day still gets all its digits, and 864000 tenths,
    // a wait of a full day, are written as 86400.0 with no grouping of thousands.
    QTest::newRow("midnight, long wait") << make(8, 8, "64", true, 864000, QDate(2027, 1, 1), 0)
                                         << QByteArray("2027-01-01 00:00:00,8,8,64,да,86400.0,,,\r\n");
}

void TestJournal::line()
{
    QFETCH(JournalEntry, entry);
    QFETCH(QByteArray, line);
    QCOMPARE(journalLine(entry), line);

    // What is written reads back the same, the entry as typed.
    const JournalReadout readout = parseJournal(journalHeader() + line);
    // The header in front is recognised as such: it counts neither as an entry nor as a skipped
    // line.
    QCOMPARE(readout.skipped, 0);
    QCOMPARE(readout.entries.size(), 1);
    QCOMPARE(readout.entries.first(), entry);
}

// Each row departs from a good line in one respect where it can, so that a row that starts to pass
// points at the rule that was lost. The reader is strict: a doubtful line is dropped whole, not
// repaired.
void TestJournal::damaged_data()
{
    QTest::addColumn<QByteArray>("line");

    QTest::newRow("cut short") << QByteArray("2026-12-25 09:15:03,7,8,5");
    QTest::newRow("cut in the date") << QByteArray("2026-12-25 09:");
    // Ten fields instead of nine. The first nine are perfect, so only a check of the exact count
    // refuses the line.
    QTest::newRow("one field more") << kGood + ",7";
    QTest::newRow("no such day") << QByteArray("2026-02-30 09:15:03,7,8,56,да,4.2,,,");
    QTest::newRow("no such hour") << QByteArray("2026-12-25 24:15:03,7,8,56,да,4.2,,,");
    QTest::newRow("date of another form") << QByteArray("25.12.2026 09:15:03,7,8,56,да,4.2,,,");
    // Factors run from 2 to 8 as far as these tables show: 8 and 2 are accepted in line_data(), 9
    // and 1 are refused here. The products 72 and 7 are right, so the factor alone is at fault.
    QTest::newRow("factor 9") << QByteArray("2026-12-25 09:15:03,9,8,72,да,4.2,,,");
    QTest::newRow("factor 1") << QByteArray("2026-12-25 09:15:03,7,1,7,да,4.2,,,");
    QTest::newRow("factor not a number") << QByteArray("2026-12-25 09:15:03,x,8,56,да,4.2,,,");
    QTest::newRow("verdict in English") << QByteArray("2026-12-25 09:15:03,7,8,56,yes,4.2,,,");
    // The quotes keep the comma inside one field. The count of nine is therefore correct and the
    // refusal has to come from the number itself, which needs a point.
    QTest::newRow("seconds with a comma") << QByteArray("2026-12-25 09:15:03,7,8,56,да,\"4,2\",,,");
    QTest::newRow("negative seconds") << QByteArray("2026-12-25 09:15:03,7,8,56,да,-4.2,,,");
    QTest::newRow("quote left open") << QByteArray("2026-12-25 09:15:03,7,8,\"56,да,4.2,,,");
    QTest::newRow("text after a closing quote") << QByteArray("2026-12-25 09:15:03,7,8,\"56\"x,да,4.2,,,");
    QTest::newRow("series end without counts") << QByteArray("2026-12-25 09:15:03,7,8,56,да,4.2,да,,");
    // The limit is the number of tests itself: 11 errors in 10 tests cannot be.
    QTest::newRow("more errors than tests") << QByteArray("2026-12-25 09:15:03,7,8,56,да,4.2,да,10,11");
    QTest::newRow("counts without the mark") << QByteArray("2026-12-25 09:15:03,7,8,56,да,4.2,,10,3");
    QTest::newRow("another program's table") << QByteArray("name;score;date");
    QTest::newRow("semicolons") << QByteArray("2026-12-25 09:15:03;7;8;56;да;4.2;;;");
    // The length is given because the data starts with a zero byte, at which a plain C string
    // would end. The 13 bytes are the 12 written out and the literal's own terminating zero.
    QTest::newRow("binary") << QByteArray("\x00\x01\xff\xfe garbage", 13);
}

// Checks the line alone and then between neighbours. The second part matters most for the quote
// left open: were it allowed to run past its line end, it would swallow the good line that follows
// and only one entry would be read.
void TestJournal::damaged()
{
    QFETCH(QByteArray, line);
    QVERIFY(!parseJournalLine(line).has_value());
    // Between two good lines: both of them read, the damaged one is counted and skipped.
    const JournalReadout readout = parseJournal(journalHeader() + kGood + "\r\n" + line + "\r\n" + kGoodEnd + "\r\n");
    QCOMPARE(readout.skipped, 1);
    QCOMPARE(readout.entries.size(), 2);
    QCOMPARE(readout.entries.at(0).entry, QStringLiteral("56"));
    QVERIFY(readout.entries.at(1).seriesEnd);
}

void TestJournal::lineEndings_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("entries");
    QTest::addColumn<int>("skipped");

    // Cuts off the header's own CR LF, so that each row decides how the header line ends too.
    const QByteArray header = journalHeader().chopped(2);
    QTest::newRow("CR LF") << header + "\r\n" + kGood + "\r\n" + kGoodEnd + "\r\n" << 2 << 0;
    QTest::newRow("LF") << header + "\n" + kGood + "\n" + kGoodEnd + "\n" << 2 << 0;
    QTest::newRow("CR") << header + "\r" + kGood + "\r" + kGoodEnd + "\r" << 2 << 0;
    // Three different line ends in one file, and none after the last line, which still counts:
    // three entries.
    QTest::newRow("mixed") << header + "\n" + kGood + "\r" + kGoodEnd + "\r\n" + kGood << 3 << 0;
    QTest::newRow("no end on the last line") << header + "\r\n" + kGood + "\r\n" + kGoodEnd << 2 << 0;
    // Empty lines are passed over silently. They are not damage and must not raise the skipped
    // count.
    QTest::newRow("empty lines") << header + "\r\n\r\n\n" + kGood + "\r\n\r\n" << 1 << 0;
    // The three bytes of the UTF-8 mark stand directly before the header. If they were not
    // removed, the header would no longer be recognised and would be counted as skipped.
    QTest::newRow("byte order mark") << "\xEF\xBB\xBF" + header + "\r\n" + kGood + "\r\n" << 1 << 0;
    QTest::newRow("no header") << kGood + "\r\n" << 1 << 0;
    QTest::newRow("header twice (two files joined)") << header + "\r\n" + kGood + "\r\n" + header + "\r\n" + kGoodEnd
            + "\r\n" << 2 << 0;
    QTest::newRow("cut mid-line at the end") << header + "\r\n" + kGood + "\r\n2026-12-25 09:1" << 1 << 1;
    QTest::newRow("empty file") << QByteArray() << 0 << 0;
}

void TestJournal::lineEndings()
{
    QFETCH(QByteArray, content);
    QFETCH(int, entries);
    QFETCH(int, skipped);
    writeFile(path(), content);
    const JournalReadout readout = readJournal(path());
    // Failure and missing are told apart from an empty result: the row with the empty file has no
    // entries, yet the file exists and was read.
    QVERIFY(readout.failure.isEmpty());
    QVERIFY(!readout.missing);
    QCOMPARE(readout.entries.size(), entries);
    QCOMPARE(readout.skipped, skipped);
}

void TestJournal::noFileUntilTheFirstAnswer()
{
    JournalRecorder recorder(path(), path(QStringLiteral("journal.ini")));
    recorder.questionShown();
    QVERIFY(recorder.keepsJournal());
    QVERIFY(readJournal(path()).missing);
    // Hidden entries are listed as well, so that a lock or temporary file whose name starts with a
    // dot would be noticed.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());

    // A fixed clock makes the time stamp in the line predictable, so it can be compared as text.
    recorder.setClock([] { return QDateTime(QDate(2026, 12, 25), QTime(9, 15, 3)); });
    recorder.record(QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("56"), true, false, 0, 0);
    const QByteArray content = readFile(path());
    // The comparison stops after "0." because the tenths depend on how fast the test runs. The
    // answer must only have taken less than a second.
    QVERIFY2(content.startsWith(journalHeader() + "2026-12-25 09:15:03,7,8,56,да,0."), content.constData());
    QVERIFY(recorder.notice().isEmpty());
    // Nothing but the journal: the switch's file is written only when the switch changes.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("journal.csv")});
}

void TestJournal::checkTimeIsLocal_data()
{
    QTest::addColumn<QByteArray>("zone"); // a POSIX TZ value: no zone files needed
    // In a POSIX TZ value the sign is reversed: IST-5:30 is five and a half hours ahead of UTC,
    // and EST5 is five hours behind it. With offsets like these a time written in UTC by mistake
    // falls far outside the allowed span.
    QTest::newRow("half an hour off the hour") << QByteArray("IST-5:30");
    QTest::newRow("west of Greenwich") << QByteArray("EST5");
}

void TestJournal::checkTimeIsLocal()
{
    // The recorder's own clock: a line written later still carries the local time of its check.
    QFETCH(QByteArray, zone);
    const TimeZoneForTest inZone(zone);
    JournalRecorder recorder(path(), path(QStringLiteral("journal.ini")));
    // The two readings of the system clock enclose the check and the delayed writing. The time in
    // the file has to lie between them.
    const QDateTime before = QDateTime::currentDateTime();
    recorder.recordLater(QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("56"), true, false, 0, 0);
    const QDateTime today = recorder.now();
    recorder.writePending();
    const QDateTime after = QDateTime::currentDateTime();
    const JournalReadout journal = readJournal(path());
    QCOMPARE(journal.entries.size(), 1);
    // Wall-clock times compared as such; whole seconds in the file.
    const auto wallClock = [](const QDate &date, const QTime &time) { return QDateTime(date, time, Qt::UTC); };
    // The file holds whole seconds, so the lower limit is cut to whole seconds too. With a start
    // at 09:15:03.650 and a check at 09:15:03.700 the file says 09:15:03, which would otherwise
    // seem to be before the start.
    const QDateTime from =
        wallClock(before.date(), QTime(before.time().hour(), before.time().minute(), before.time().second()));
    const QDateTime to = wallClock(after.date(), after.time());
    const JournalEntry &line = journal.entries.at(0);
    const QDateTime written = wallClock(line.date, QTime::fromMSecsSinceStartOfDay(line.secondsOfDay * 1000));
    QVERIFY2(written >= from && written <= to,
             qPrintable(written.toString(Qt::ISODate) + QLatin1String(" not between ") + from.toString(Qt::ISODate)
                        + QLatin1String(" and ") + to.toString(Qt::ISODate)));
    const QDateTime now = wallClock(today.date(), today.time());
    QVERIFY(now >= from && now <= to);
}

void TestJournal::headerOnce()
{
    // One writer is used throughout, also after the file is emptied behind its back. It must
    // therefore look at the file at each append and not remember that it has written the header
    // once.
    JournalWriter writer(path());
    QVERIFY(writer.append(make(7, 8, "56", true, 42)));
    QVERIFY(writer.append(seriesEnd(make(3, 4, "11", false, 120, QDate(2026, 12, 25), 9 * 3600 + 16 * 60), 10, 3)));
    QCOMPARE(readFile(path()), journalHeader() + kGood + "\r\n" + kGoodEnd + "\r\n");
    // A journal that the user emptied gets its header again.
    writeFile(path(), QByteArray());
    QVERIFY(writer.append(make(7, 8, "56", true, 42)));
    QCOMPARE(readFile(path()), journalHeader() + kGood + "\r\n");
}

void TestJournal::lineLeftUnendedStaysAlone()
{
    // The tail after the last line end imitates a write that was cut off. The writer has to end it
    // before adding its own line; glued together, the two would make one unreadable line and the
    // new answer would be lost with the old fragment.
    writeFile(path(), journalHeader() + kGood + "\r\n2026-12-25 09:1");
    JournalWriter writer(path());
    QVERIFY(writer.append(make(7, 8, "56", true, 42)));
    const JournalReadout readout = readJournal(path());
    QCOMPARE(readout.entries.size(), 2);
    QCOMPARE(readout.skipped, 1);
    // A file edited in a spreadsheet and saved with LF endings takes the next line as it is.
    writeFile(path(), journalHeader().chopped(2) + "\n" + kGood + "\n");
    // Only the new line gets CR LF. The lines already there keep their LF ends byte for byte, and
    // no empty line is put in between.
    QVERIFY(writer.append(make(7, 8, "56", true, 42)));
    QCOMPARE(readFile(path()), journalHeader().chopped(2) + "\n" + kGood + "\n" + kGood + "\r\n");
}

void TestJournal::refusedWhereItCannotWrite_data()
{
    // The place is a key that the test compares as text to prepare the file; a row with an unknown
    // key would run as the plain folder case.
    QTest::addColumn<QString>("place");
    QTest::addColumn<QString>("reason");

    QTest::newRow("read-only folder, no journal yet") << "read-only folder"
                                                      << "нет прав на запись в папку";
    QTest::newRow("another user's journal") << "root's journal"
                                            << "нет прав на запись в этот файл";
    QTest::newRow("missing folder") << "missing folder"
                                    << "нет папки, в которой он должен лежать";
    QTest::newRow("folder named like the journal") << "folder"
                                                   << "на месте файла находится папка с тем же именем";
    QTest::newRow("full device") << "full device"
                                 << "на диске нет места";
    // A cause without a phrase of the journal's own is told as the settings file's are, in
    // Russian, never in the system's English.
    QTest::newRow("name too long") << "long name"
                                   << "слишком длинное имя файла или папки";
}

void TestJournal::refusedWhereItCannotWrite()
{
    QFETCH(QString, place);
    QFETCH(QString, reason);
    // A copy of the helper that every user may run, in a folder every user may enter.
    QTemporaryDir bin(QStringLiteral("/tmp/journal-helper.XXXXXX"));
    // Temporary folders are created for their owner alone. Mode 0755, set below, lets other users
    // enter and read, but not write, so nobody is kept out of a folder made by root.
    QTemporaryDir open(QStringLiteral("/tmp/journal-folder.XXXXXX"));
    QVERIFY(bin.isValid() && open.isValid());
    const QString helper = bin.filePath(QStringLiteral("journalfile"));
    QVERIFY(QFile::copy(QStringLiteral(TSIFROKHOD_JOURNAL_FILE), helper));
    for (const QString &name : {bin.path(), helper, open.path()})
        QCOMPARE(::chmod(QFile::encodeName(name).constData(), 0755), 0);
    QString file = open.filePath(QStringLiteral("journal.csv"));
    if (place == QLatin1String("root's journal")) {
        if (::geteuid() != 0)
            QSKIP("only root can give a file to another user");
        // The file is readable by all but writable by root only, while its folder is open to
        // everyone. The refusal can then come from the file's own rights and not from the
        // folder's.
        writeFile(file, journalHeader() + kGood + "\r\n");
        QCOMPARE(::chmod(QFile::encodeName(file).constData(), 0644), 0);
        QCOMPARE(::chmod(QFile::encodeName(open.path()).constData(), 0777), 0);
    } else if (place == QLatin1String("missing folder")) {
        file = open.filePath(QStringLiteral("no/such/journal.csv"));
    } else if (place == QLatin1String("folder")) {
        QVERIFY(QDir().mkdir(file));
    } else if (place == QLatin1String("full device")) {
        // A Linux device that can be opened for writing but answers each write with "no space
        // left", so no real disk has to be filled.
        file = QStringLiteral("/dev/full");
    } else if (place == QLatin1String("long name")) {
        // With its ending the name is 304 characters long, above the 255 bytes that the usual
        // Linux file systems allow for one name.
        file = open.filePath(QString(300, QLatin1Char('j')) + QStringLiteral(".csv"));
    }
    // (/dev/full reads as endless zeros.)
    const bool nothingToRead = place == QLatin1String("full device") || place == QLatin1String("long name");
    const QByteArray before = nothingToRead ? QByteArray() : readFile(file);

    bool finished = false;
    QCOMPARE(appendAsNobody(helper, file, &finished), reason);
    QVERIFY(finished);
    if (!nothingToRead)
        QCOMPARE(readFile(file), before);
    // The comparison above is between two markers in this case, so the absence of the file is
    // asked for directly.
    if (place == QLatin1String("read-only folder"))
        QVERIFY(!QFileInfo::exists(file));
}

void TestJournal::fullFileSystemKeepsTheLinesBefore()
{
    const QString cannot = privateMounts();
    if (!cannot.isEmpty())
        QSKIP(qPrintable(cannot));
    const QString folder = path(QStringLiteral("small"));
    QVERIFY(QDir().mkdir(folder));
    const QByteArray folderName = QFile::encodeName(folder);
    // A file system of 16 KiB in memory fills up after a moderate number of lines. The mount
    // belongs to this process's own namespace, so privateMounts() must have succeeded first.
    QVERIFY2(::mount("tmpfs", folderName.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=16k,mode=0755") == 0,
             std::strerror(errno));
    // Runs on every way out of the function, including a failed check, and so before init()
    // deletes the folder. The detaching form works even if a file in it is still open.
    auto unmount = qScopeGuard([&] { ::umount2(folderName.constData(), MNT_DETACH); });

    // The journal grows until the file system is full; every line before stays whole, and the
    // line that did not fit is taken off again.
    const QString file = folder + QStringLiteral("/journal.csv");
    JournalWriter writer(file);
    int added = 0;
    // Counts only the appends that succeeded. The upper limit ends the loop should the file system
    // for some reason not fill up; the check of the reason then fails.
    while (writer.append(make(7, 8, "56", true, 42)) && added < 100000)
        ++added;
    QCOMPARE(writer.reason(), QStringLiteral("на диске нет места"));
    QVERIFY(added > 10);
    const JournalReadout readout = readJournal(file);
    // Exactly as many entries as successful appends: no earlier line was lost, and the refused one
    // did not slip in. With nothing skipped, it left no fragment either.
    QCOMPARE(readout.entries.size(), added);
    QCOMPARE(readout.skipped, 0);
    QVERIFY(readFile(file).endsWith("\r\n"));
    // Once there is room again it goes on.
    QVERIFY(QFile::resize(file, QFileInfo(file).size() / 2));
    QVERIFY(writer.append(make(7, 8, "56", true, 42)));
}

void TestJournal::killedWhileWriting()
{
    const QString file = path();
    const QByteArray writer(TSIFROKHOD_JOURNAL_FILE);
    // The variable sets the total for a longer run, of which this test takes a fifth: 1000 gives
    // 200 kills, the same as the default.
    const int kills = qEnvironmentVariableIntValue("TSIFROKHOD_KILLS") > 0
        ? qEnvironmentVariableIntValue("TSIFROKHOD_KILLS") / 5
        : 200;
    // The fixed seed repeats the same delays from run to run. The point at which a kill lands
    // still varies with the machine.
    std::mt19937 random(20261225);
    std::uniform_int_distribution<int> delayMicroseconds(0, 3000);
    QByteArray before;
    qsizetype entriesBefore = 0;
    int cutLines = 0;     // lines a kill cut short (a write can stop at a page boundary)
    int damagedLines = 0; // those of them that do not read
    for (int kill = 0; kill < kills; ++kill) {
        killWriterMidway(writer, {QByteArrayLiteral("loop"), QFile::encodeName(file)}, QString(),
                         useconds_t(delayMicroseconds(random)));
        // A failed check inside killWriterMidway() returns only from that function, so the test
        // has to ask for itself whether to go on.
        if (QTest::currentTestFailed())
            return;
        const QByteArray content = readFile(file);
        // What was there before the kill is still there, byte for byte.
        QVERIFY2(content.startsWith(before), qPrintable(QStringLiteral("kill %1 changed earlier lines").arg(kill)));
        // Only the line being written can be cut: what follows the last line end. The next
        // run ends it before its own first line, so it stays alone, read or skipped.
        const QByteArray tail = content.sliced(content.lastIndexOf("\r\n") + 2);
        // Zero or one. A line that lacks nothing but its line end still reads as an answer, so it
        // counts as cut but not as damaged.
        const int tailDamaged = parseJournal(tail).skipped;
        QVERIFY(tailDamaged <= 1);
        const JournalReadout readout = parseJournal(content);
        // Damaged lines stay in the file for good, so the total is those of all earlier kills plus
        // the one that may stand at the end now.
        QCOMPARE(readout.skipped, damagedLines + tailDamaged);
        // Every run added at least the line it had written before it was killed.
        QVERIFY(readout.entries.size() > entriesBefore);
        cutLines += tail.isEmpty() ? 0 : 1;
        damagedLines += tailDamaged;
        entriesBefore = readout.entries.size();
        before = content;
    }
    QVERIFY(parseJournal(before).entries.size() > kills);
    qInfo("%d kills: %lld answers in the journal, %d lines cut short by a kill, %d of them unreadable", kills,
          qlonglong(parseJournal(before).entries.size()), cutLines, damagedLines);
}

void TestJournal::recorderNoticeOncePerRun()
{
    const QString file = path(QStringLiteral("no/such/journal.csv"));
    JournalRecorder recorder(file, path(QStringLiteral("journal.ini")));
    recorder.record(QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("56"), true, false, 0, 0);
    const QString notice = recorder.notice();
    QCOMPARE(notice,
             QStringLiteral("Не все ответы записаны в журнал journal.csv: нет папки, в которой он должен лежать."));
    QVERIFY(QDir().mkpath(path(QStringLiteral("no/such"))));
    writeFile(path(QStringLiteral("no/such/journal.csv")), QByteArray());
    QVERIFY(::chmod(QFile::encodeName(path(QStringLiteral("no/such"))).constData(), 0755) == 0);
    QVERIFY(QFile::remove(path(QStringLiteral("no/such/journal.csv"))));
    // The folder is now there, but a directory takes the journal's place. The next record fails as
    // before, only for a different reason, which would give a different text if the notice were
    // renewed.
    QVERIFY(QDir().mkdir(path(QStringLiteral("no/such/journal.csv"))));
    recorder.record(QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("56"), true, false, 0, 0);
    // A second failure of another kind keeps the first notice: one a run.
    QCOMPARE(recorder.notice(), notice);
}

void TestJournal::switchKeptInItsOwnFile()
{
    const QString settings = path(QStringLiteral("journal.ini"));
    // With no settings file the journal is kept: on is the default.
    QVERIFY(loadKeepJournal(settings));
    {
        // The inner block ends this recorder before the next one is made, so the second can know
        // the switch only from the file.
        JournalRecorder recorder(path(), settings);
        QVERIFY(recorder.keepsJournal());
        QCOMPARE(recorder.setKeepsJournal(false), QString());
        recorder.record(QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("56"), true, false, 0, 0);
        QVERIFY(!QFileInfo::exists(path()));
    }
    QCOMPARE(readFile(settings), QByteArray("[journal]\nkeep=0\n"));
    {
        JournalRecorder recorder(path(), settings);
        QVERIFY(!recorder.keepsJournal());
        QCOMPARE(recorder.setKeepsJournal(true), QString());
        recorder.record(QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("56"), true, false, 0, 0);
        QCOMPARE(readJournal(path()).entries.size(), 1);
    }
    QVERIFY(loadKeepJournal(settings));
    // A value that makes no sense counts as on, like a missing file, so a damaged setting does not
    // silently stop the journal.
    writeFile(settings, "keep=banana\n");
    QVERIFY(loadKeepJournal(settings));
    QCOMPARE(saveKeepJournal(false, path(QStringLiteral("no/such/journal.ini"))),
             QStringLiteral("нет папки, в которой он должен лежать"));
}

void TestJournal::summary()
{
    const QDate day1(2026, 12, 21), day2(2026, 12, 24);
    // The entries are deliberately not in order of date: 2 x 3 of the first day comes after those
    // of the second. Two days in the result show that answers are grouped by date and not by runs
    // of neighbouring lines.
    QList<JournalEntry> entries;
    // 7 x 8 four times, one wrong; times 3, 9, 4, 5 s: the median is 4.5 s.
    entries << make(7, 8, "56", true, 30, day1) << make(7, 8, "54", false, 90, day1) << make(7, 8, "56", true, 40, day2)
            << seriesEnd(make(7, 8, "56", true, 50, day2, 40000), 10, 4);
    // 2 x 3 once, wrong, 7 s; 3 x 2 is another fact.
    entries << make(2, 3, "5", false, 70, day1);
    const JournalSummary summary = summarize(entries, JournalPeriod::All, QDate(2026, 12, 25));
    QCOMPARE(summary.fact(7, 8).tries, 4);
    QCOMPARE(summary.fact(7, 8).wrong, 1);
    QCOMPARE(summary.fact(7, 8).medianTenths, 45);
    QCOMPARE(summary.fact(2, 3).tries, 1);
    QCOMPARE(summary.fact(2, 3).medianTenths, 70);
    QCOMPARE(summary.fact(3, 2).tries, 0);
    QCOMPARE(summary.answers, 5);
    QCOMPARE(summary.right, 3);
    QCOMPARE(summary.days.size(), 2);
    QCOMPARE(summary.days.at(0).day, day1);
    QCOMPARE(summary.days.at(0).answers, 3);
    QCOMPARE(summary.days.at(0).right, 1);
    QCOMPARE(summary.days.at(1).answers, 2);
    QCOMPARE(summary.series.size(), 1);
    QCOMPARE(summary.series.at(0).tests, 10);
    // The counts of a series come from its end mark. Only one of the four 7 x 8 answers here is
    // wrong, yet the series reports 4 errors of 10 tests, hence 6 right.
    QCOMPARE(summary.series.at(0).wrong, 4);
    QCOMPARE(summary.series.at(0).right(), 6);
    QCOMPARE(factText(7, 8, summary.fact(7, 8)), QStringLiteral("7 × 8: 4 раза, ошибок 1, 4,5 секунды"));
    QCOMPARE(factText(3, 2, summary.fact(3, 2)), QStringLiteral("3 × 2: ещё не решали"));
    QCOMPARE(factCellText(summary.fact(7, 8)), QStringLiteral("1 из 4\n4,5 с"));
}

void TestJournal::periods_data()
{
    QTest::addColumn<JournalPeriod>("period");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<int>("answers");

    // Answers on Sun 29.11, Mon 30.11, Tue 1.12, Mon 7.12, Wed 9.12 2026 (one each).
    QTest::newRow("all") << JournalPeriod::All << QDate(2026, 12, 9) << 5;
    QTest::newRow("this week from Monday") << JournalPeriod::Week << QDate(2026, 12, 9) << 2;
    // The period covers the whole calendar week, also the days after today: seen from Monday the
    // 7th, the answer of Wednesday the 9th counts.
    QTest::newRow("this week on its Monday: the whole week") << JournalPeriod::Week << QDate(2026, 12, 7) << 2;
    // The week of 2 December runs from Monday 30 November to Sunday 6 December, so it takes in the
    // answers of the 30th and the 1st.
    QTest::newRow("week across months") << JournalPeriod::Week << QDate(2026, 12, 2) << 2;
    QTest::newRow("this month") << JournalPeriod::Month << QDate(2026, 12, 9) << 3;
    // The month is the calendar month of today: the 29th and 30th of November count, the December
    // answers do not.
    QTest::newRow("last month's last day") << JournalPeriod::Month << QDate(2026, 11, 30) << 2;
}

void TestJournal::periods()
{
    QFETCH(JournalPeriod, period);
    QFETCH(QDate, today);
    QFETCH(int, answers);
    QList<JournalEntry> entries;
    for (const QDate &day :
         {QDate(2026, 11, 29), QDate(2026, 11, 30), QDate(2026, 12, 1), QDate(2026, 12, 7), QDate(2026, 12, 9)})
        entries << make(4, 4, "16", true, 30, day);
    const JournalSummary summary = summarize(entries, period, today);
    QCOMPARE(summary.answers, answers);
    QCOMPARE(summary.fact(4, 4).tries, answers);
    // Each answer has a day of its own, so the number of days must equal the number of answers;
    // days outside the period leave no empty entries.
    QCOMPARE(summary.days.size(), answers);
}

// Russian has three forms after a number. The last digit decides, 1 or 2 to 4 or the rest, except
// that numbers ending in 11 to 14 take the last form: 21 goes with 1, but 11 and 111 go with 5.
void TestJournal::texts_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("times");
    QTest::addColumn<QString>("seconds");

    QTest::newRow("1") << 1 << "1 раз"
                       << "1 секунда";
    QTest::newRow("2") << 2 << "2 раза"
                       << "2 секунды";
    QTest::newRow("4") << 4 << "4 раза"
                       << "4 секунды";
    QTest::newRow("5") << 5 << "5 раз"
                       << "5 секунд";
    QTest::newRow("11") << 11 << "11 раз"
                        << "11 секунд";
    QTest::newRow("12") << 12 << "12 раз"
                        << "12 секунд";
    QTest::newRow("21") << 21 << "21 раз"
                        << "21 секунда";
    QTest::newRow("22") << 22 << "22 раза"
                        << "22 секунды";
    QTest::newRow("111") << 111 << "111 раз"
                         << "111 секунд";
}

void TestJournal::texts()
{
    QFETCH(int, count);
    QFETCH(QString, times);
    QFETCH(QString, seconds);
    QCOMPARE(timesText(count), times);
    QCOMPARE(secondsText(count * 10), seconds);
    // secondsText() takes tenths, so 11 becomes 115 and reads 11,5. After a fraction the noun
    // keeps one form whatever the whole part is: 11 секунд, but 11,5 секунды.
    QCOMPARE(secondsText(count * 10 + 5), QStringLiteral("%1,5 секунды").arg(count));
}

// Runs with a core application and no windows, so these tests need no display.
QTEST_GUILESS_MAIN(TestJournal)
#include "tst_journal.moc"
