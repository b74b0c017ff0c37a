// How long the progress window «Успехи» takes to open over a year of daily practice (40,000
// answers in journal.csv), and what one more line costs the check. Runs on the desktop it is
// given (./bench.sh starts one) and prints one JSON line.
//   progressopen --cwd DIR [--answers N] [--runs N]   measures in DIR (a journal is made there)
//   progressopen --make-journal DIR [--answers N]      only writes DIR/journal.csv
// The opening is timed from just before the window is made (it reads and sums up the journal
// itself) to the end of its first paint, handed to the X server; read and summarize are also
// timed alone.
#include "progress/journal.h"
#include "progress/journalrecorder.h"
#include "progress/journalsummary.h"
#include "progress/progresswindow.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QTableWidget>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// A year of practice ending today: answers spread over the days, a series end every 20.
void makeJournal(const QString &path, int answers)
{
    QByteArray content = journalHeader();
    const QDate today = QDate::currentDate();
    for (int i = 0; i < answers; ++i) {
        JournalEntry entry;
        entry.date = today.addDays(-(365 - 1) + qint64(i) * 365 / answers);
        entry.secondsOfDay = 16 * 3600 + (i % 1800) * 2;
        entry.factorA = 2 + (i * 3) % 7;
        entry.factorB = 2 + (i / 7) % 7;
        entry.right = (i * 7919) % 10 >= 2;
        entry.entry = QString::number(entry.factorA * entry.factorB + (entry.right ? 0 : 1));
        entry.tenths = 15 + (i * 37) % 80;
        if (i % 20 == 19) {
            entry.seriesEnd = true;
            entry.seriesTests = 20;
            entry.seriesErrors = (i / 20) % 5;
        }
        content += journalLine(entry);
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        std::fprintf(stderr, "progressopen: cannot write %s\n", qPrintable(path));
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Paint events of the table's cells: the last part of the window to be drawn.
class PaintWatch : public QObject
{
public:
    bool painted = false;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

double openOnce(QWidget &main, JournalRecorder &recorder)
{
    QElapsedTimer clock;
    clock.start();
    QPointer<ProgressWindow> window = new ProgressWindow(&main, recorder);
    PaintWatch watch;
    window->findChild<QTableWidget *>(QStringLiteral("Facts"))->viewport()->installEventFilter(&watch);
    window->open();
    while (!watch.painted)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
        xcb_flush(x11->connection());
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    window->close(); // deleted once closed
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete window;
    QCoreApplication::processEvents();
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    const auto value = [&](const QString &name, const QString &fallback) {
        const qsizetype at = args.indexOf(name);
        return at >= 0 && at + 1 < args.size() ? args.at(at + 1) : fallback;
    };
    const int answers = value(QStringLiteral("--answers"), QStringLiteral("40000")).toInt();
    const int runs = value(QStringLiteral("--runs"), QStringLiteral("20")).toInt();
    if (args.contains(QStringLiteral("--make-journal"))) {
        makeJournal(QDir(value(QStringLiteral("--make-journal"), QStringLiteral("."))).filePath(kJournalFileName),
                    answers);
        return 0;
    }
    QDir::setCurrent(value(QStringLiteral("--cwd"), QDir::tempPath()));
    makeJournal(QString::fromLatin1(kJournalFileName), answers);
    const qint64 bytes = QFile(QString::fromLatin1(kJournalFileName)).size();

    std::vector<double> readMs, summaryMs, openMs, appendUs;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer clock;
        clock.start();
        const JournalReadout readout = readJournal();
        readMs.push_back(double(clock.nsecsElapsed()) / 1e6);
        clock.restart();
        const JournalSummary summary = summarize(readout.entries, JournalPeriod::All, QDate::currentDate());
        summaryMs.push_back(double(clock.nsecsElapsed()) / 1e6);
        if (readout.entries.size() != answers || summary.answers != answers)
            return std::fprintf(stderr, "progressopen: read %lld answers\n", qlonglong(readout.entries.size())), 1;
    }

    QWidget main;
    main.resize(368, 231);
    main.show();
    JournalRecorder recorder;
    openOnce(main, recorder); // warm-up: fonts, styles
    for (int i = 0; i < runs; ++i)
        openOnce(main, recorder);
    for (int i = 0; i < runs; ++i)
        openMs.push_back(openOnce(main, recorder));

    // One more line for each of 1000 checks, into the year's journal.
    JournalWriter writer;
    JournalEntry entry;
    entry.setDateTime(QDateTime::currentDateTime());
    entry.factorA = 7;
    entry.factorB = 8;
    entry.entry = QStringLiteral("56");
    entry.right = true;
    entry.tenths = 42;
    for (int i = 0; i < 1000; ++i) {
        QElapsedTimer clock;
        clock.start();
        if (!writer.append(entry))
            return std::fprintf(stderr, "progressopen: append failed\n"), 1;
        appendUs.push_back(double(clock.nsecsElapsed()) / 1e3);
    }

    std::printf("{\"answers\": %d, \"bytes\": %lld, \"runs\": %d, \"read_ms\": %.3f, \"summarize_ms\": %.3f, "
                "\"open_ms_median\": %.3f, \"open_ms_min\": %.3f, \"open_ms_max\": %.3f, \"append_us_median\": %.2f, "
                "\"append_us_max\": %.2f}\n",
                answers, qlonglong(bytes), runs, median(readMs), median(summaryMs), median(openMs),
                *std::min_element(openMs.begin(), openMs.end()), *std::max_element(openMs.begin(), openMs.end()),
                median(appendUs), *std::max_element(appendUs.begin(), appendUs.end()));
    return 0;
}
