/*
 * Checks the progress window against a small journal whose totals can be worked out by hand, and
 * then the main window that fills such a journal. The first group builds a WindowFixture, which
 * puts a journal in a temporary folder, fixes the recorder's clock and opens the window over a
 * plain widget; the tests then read the window's named children. The later tests type answers into
 * the real form and read back the journal.csv it leaves in the current folder. cleanup() takes the
 * fixture down after each test, so no test sees another's journal through it.
 */
#include "form3fixture.h"
#include "progress/daychart.h"
#include "progress/errorscale.h"
#include "progress/journal.h"
#include "progress/journalrecorder.h"
#include "progress/progresswindow.h"

#include <QAccessible>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QProcess>
#include <QTableView>
#include <QTableWidget>
#include <QtTest>

namespace {

// The date decides which answers each period holds: yesterday, the 24th, is in the same week and
// month, while a month earlier, 25.11, is in neither.
const QDate kToday(2026, 12, 25); // a Friday

// Makes one journal entry at 10:00 of the given day. A wrong answer is the product plus one, so 7
// x 8 gives 56 when right and 57 when wrong. The time is in tenths of a second: 40 is 4 s.
JournalEntry answer(int a, int b, bool right, int tenths, QDate date = kToday)
{
    JournalEntry e;
    e.date = date;
    e.secondsOfDay = 10 * 3600;
    e.factorA = a;
    e.factorB = b;
    e.entry = QString::number(right ? a * b : a * b + 1);
    e.right = right;
    e.tenths = tenths;
    return e;
}

// A known journal: 7 x 8 twelve times with 3 wrong at 4 s; 2 x 2 twice, both right, at 1 and
// 2 s; 8 x 8 four times, all wrong, at 9 s, a month ago; 5 x 6 once, wrong, 6 s, yesterday,
// ending a series of 10 tests with 4 errors. A damaged line among them.
QByteArray knownJournal()
{
    QByteArray content = journalHeader();
    for (int i = 0; i < 12; ++i)
        content += journalLine(answer(7, 8, i >= 3, 40));
    content += journalLine(answer(2, 2, true, 10)) + journalLine(answer(2, 2, true, 20));
    // This line ends after its fourth field, so it must be skipped and counted as damaged, while
    // the good lines on both sides of it are still read.
    content += "2026-12-25 10:00:00,7,8,5\r\n";
    for (int i = 0; i < 4; ++i)
        content += journalLine(answer(8, 8, false, 90, kToday.addMonths(-1)));
    // The only entry that ends a series, so the series table must have exactly one row.
    JournalEntry end = answer(5, 6, false, 60, kToday.addDays(-1));
    end.seriesEnd = true;
    end.seriesTests = 10;
    end.seriesErrors = 4;
    content += journalLine(end);
    return content;
}

// It returns void because QVERIFY and QCOMPARE leave the function with a plain return. The file is
// closed, and its data flushed, when the QFile goes out of scope, so the content is on disk once
// this returns.
void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(content), content.size());
}

// Gives what the program printed. A program that is missing, fails or takes over 30 seconds gives
// a "<... failed: ...>" text instead, so the caller's search for the expected words fails and
// shows the reason.
QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return QStringLiteral("<%1 failed: %2>").arg(program, QString::fromLocal8Bit(process.readAllStandardError()));
    return QString::fromUtf8(process.readAllStandardOutput());
}

// A main window stand-in and the progress window over a journal in a temporary folder.
struct WindowFixture
{
    explicit WindowFixture(const QByteArray &journal = knownJournal())
    {
        // The tests that name files by a relative path, and the window itself, then work inside
        // the temporary folder.
        QDir::setCurrent(dir.path());
        // A null array, QByteArray(), means no journal file at all; an empty but not null one
        // would create an empty file.
        if (!journal.isNull())
            writeFile(dir.filePath(QStringLiteral("journal.csv")), journal);
        recorder = std::make_unique<JournalRecorder>(dir.filePath(QStringLiteral("journal.csv")),
                                                     dir.filePath(QStringLiteral("journal.ini")));
        // The periods are counted from this fixed moment and not from the day the tests run, so
        // the expected totals stay true.
        recorder->setClock([] { return QDateTime(kToday, QTime(18, 0)); });
        main.resize(368, 231);
        main.show();
    }
    // Opens a new window as a child of the main one. It has to be called before facts() and
    // label(), which look their widgets up in it by object name and use the result without a
    // check.
    ProgressWindow *open()
    {
        window = new ProgressWindow(&main, *recorder);
        window->open();
        return window;
    }
    QTableWidget *facts() const { return window->findChild<QTableWidget *>(QStringLiteral("Facts")); }
    QString label(const char *name) const { return window->findChild<QLabel *>(QLatin1String(name))->text(); }

    QTemporaryDir dir;
    QWidget main;
    std::unique_ptr<JournalRecorder> recorder;
    // Does not own the window, but turns null when the window is deleted, which is how a test sees
    // that closing it has destroyed it.
    QPointer<ProgressWindow> window;
};

} // namespace

class TestProgressWindow : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void grid_data();
    void grid();
    void accessibleTable();
    void periodChangesTheGrid();
    void seriesAndDays();
    void damagedLinesAreTold();
    void noticeOfAFailedJournal();
    void switchStopsTheJournal();
    void copyGivesEveryCell();
    void savesReportAsOnePagePdf();
    void exportsTheJournal();
    void escClosesAndUnlocks();

    void questionTimeStartsAgainWhenEnabled();
    void mainWindowRecordsAndOpensWithF3();
    void refusedEntryIsNotRecorded();
    void answerJustGivenIsShown();

private:
    // A member and not a local variable, so that cleanup() still gets hold of it when a failed
    // check leaves the test early.
    std::unique_ptr<WindowFixture> m_fixture;
};

void TestProgressWindow::cleanup()
{
    // The window holds on to the recorder and is a child of the main widget. Left to the fixture's
    // destructor, it would go only with that widget, after the recorder, so it is deleted first.
    if (m_fixture && m_fixture->window)
        delete m_fixture->window;
    m_fixture.reset();
    // The fixture's folder was the current one and is gone now, so the process moves to a folder
    // that exists.
    QDir::setCurrent(QDir::tempPath());
}

void TestProgressWindow::grid_data()
{
    QTest::addColumn<int>("a");
    QTest::addColumn<int>("b");
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QColor>("color");

    // The colour follows the share of wrong answers, here 3 of 12, or 0.25. The second line of the
    // cell is the average time.
    QTest::newRow("7 x 8: a quarter wrong") << 7 << 8 << "3 из 12\n4 с" << QColor(0xfe, 0xd9, 0x76);
    // The average of 1 s and 2 s, shown with a decimal comma.
    QTest::newRow("2 x 2: none wrong") << 2 << 2 << "0 из 2\n1,5 с" << QColor(0xff, 0xff, 0xcc);
    QTest::newRow("8 x 8: all wrong") << 8 << 8 << "4 из 4\n9 с" << QColor(0x80, 0x00, 0x26);
    QTest::newRow("5 x 6: all wrong") << 5 << 6 << "1 из 1\n6 с" << QColor(0x80, 0x00, 0x26);
    // The order of the factors matters: 5 x 6 was answered, yet 6 x 5 is a cell of its own and
    // stays grey with a dash.
    QTest::newRow("6 x 5: not tried") << 6 << 5 << "—" << QColor(0xd9, 0xd9, 0xd9);
    QTest::newRow("8 x 7: not tried") << 8 << 7 << "—" << QColor(0xd9, 0xd9, 0xd9);
}

void TestProgressWindow::grid()
{
    QFETCH(int, a);
    QFETCH(int, b);
    QFETCH(QString, cell);
    QFETCH(QColor, color);
    m_fixture = std::make_unique<WindowFixture>();
    m_fixture->open();
    QVERIFY(QTest::qWaitForWindowExposed(m_fixture->window));
    QTableWidget *facts = m_fixture->facts();
    // Rows and columns start at factor 2, so 7 x 8 is row 5, column 6.
    QTableWidgetItem *item = facts->item(a - 2, b - 2);
    QCOMPARE(item->text(), cell);
    QCOMPARE(facts->horizontalHeaderItem(b - 2)->text(), QString::number(b));
    QCOMPARE(facts->verticalHeaderItem(a - 2)->text(), QString::number(a));

    // What is drawn: the cell's colour just inside its corner and, in the middle, its text in
    // black or white, whichever stands out on it.
    const QImage picture = facts->viewport()->grab().toImage();
    const QRect box = facts->visualItemRect(item);
    const qreal ratio = picture.devicePixelRatio();
    // The grabbed picture is in device pixels, while the cell's rectangle is in logical ones. At a
    // ratio of 2 the logical point (10, 5) is read at (20, 10).
    const auto pixel = [&](QPoint p) { return picture.pixelColor(int(p.x() * ratio), int(p.y() * ratio)); };
    QCOMPARE(pixel(box.topLeft() + QPoint(3, 3)), color);
    QCOMPARE(pixel(box.bottomRight() - QPoint(3, 3)), color);
    QCOMPARE(pixel(box.topRight() + QPoint(-3, 3)), color);
    // Text pixels: nearer the ink than the background (the text is smoothed).
    const int ink = textColorOn(color).lightness();
    int inked = 0;
    for (int y = box.top() + 4; y < box.bottom() - 4; ++y) {
        for (int x = box.left() + 4; x < box.right() - 4; ++x) {
            const int lightness = pixel(QPoint(x, y)).lightness();
            inked += std::abs(lightness - ink) < std::abs(lightness - color.lightness()) ? 1 : 0;
        }
    }
    QVERIFY2(inked >= 8, qPrintable(QStringLiteral("%1 text pixels").arg(inked)));
}

void TestProgressWindow::accessibleTable()
{
    m_fixture = std::make_unique<WindowFixture>();
    m_fixture->open();
    QAccessibleInterface *table = QAccessible::queryAccessibleInterface(m_fixture->facts());
    QVERIFY(table);
    QCOMPARE(table->role(), QAccessible::Table);
    QAccessibleTableInterface *cells = table->tableInterface();
    QVERIFY(cells);
    QCOMPARE(cells->rowCount(), 7);
    QCOMPARE(cells->columnCount(), 7);
    // Row 5, column 6 again. The spoken name says in full what the cell shows briefly, with the
    // noun in the form its number asks for, as in "12 раз" but "2 раза".
    QCOMPARE(cells->cellAt(5, 6)->text(QAccessible::Name), QStringLiteral("7 × 8: 12 раз, ошибок 3, 4 секунды"));
    QCOMPARE(cells->cellAt(0, 0)->text(QAccessible::Name), QStringLiteral("2 × 2: 2 раза, ошибок 0, 1,5 секунды"));
    QCOMPARE(cells->cellAt(4, 3)->text(QAccessible::Name), QStringLiteral("6 × 5: ещё не решали"));
    QCOMPARE(cells->rowDescription(5), QStringLiteral("7"));
    QCOMPARE(cells->columnDescription(6), QStringLiteral("8"));

    // Keyboard alone: Tab from the period reaches the table, the arrows walk its cells.
    QWidget *period = m_fixture->window->findChild<QComboBox *>(QStringLiteral("Period"));
    QVERIFY(QTest::qWaitForWindowActive(m_fixture->window));
    // The focus arrives with the window's activation events, so the check is repeated until the
    // period box has it.
    QTRY_COMPARE(QApplication::focusWidget(), period);
    QTest::keyClick(period, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), m_fixture->facts());
    // Counted from the first cell, 2 x 2, five steps down and six to the right lead to row 5,
    // column 6, which is 7 x 8.
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(m_fixture->facts(), Qt::Key_Down);
    for (int i = 0; i < 6; ++i)
        QTest::keyClick(m_fixture->facts(), Qt::Key_Right);
    QCOMPARE(m_fixture->facts()->currentItem()->data(Qt::AccessibleTextRole).toString(),
             QStringLiteral("7 × 8: 12 раз, ошибок 3, 4 секунды"));
    // Tab goes on through every control and comes round to the period again.
    const QStringList order{QStringLiteral("DayChart"),   QStringLiteral("Series"),      QStringLiteral("KeepJournal"),
                            QStringLiteral("SaveReport"), QStringLiteral("SaveJournal"), QStringLiteral("Close"),
                            QStringLiteral("Period")};
    // The first Tab is pressed inside the table and must leave it, not move to the next cell. The
    // focused widget is asked for anew each round because the previous key has just moved the
    // focus.
    for (const QString &name : order) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), name);
    }
}

void TestProgressWindow::periodChangesTheGrid()
{
    m_fixture = std::make_unique<WindowFixture>();
    m_fixture->open();
    auto *period = m_fixture->window->findChild<QComboBox *>(QStringLiteral("Period"));
    QCOMPARE(period->currentText(), QStringLiteral("всё время"));
    // 12 + 2 + 4 + 1 answers make 19, of which 9 + 2 are right: 11 of 19 is 57.9 %, rounded to 58.
    // The damaged line is in neither number.
    QCOMPARE(m_fixture->label("Totals"), QStringLiteral("Ответов: 19, верных: 11 (58 %)"));
    QCOMPARE(m_fixture->facts()->item(6, 6)->text(), QStringLiteral("4 из 4\n9 с"));

    period->setCurrentIndex(1); // this month: 8 x 8 a month ago is left out
    QCOMPARE(m_fixture->window->period(), JournalPeriod::Month);
    // Without the four wrong 8 x 8 answers, 11 of 15 are right, or 73.3 %.
    QCOMPARE(m_fixture->label("Totals"), QStringLiteral("Ответов: 15, верных: 11 (73 %)"));
    QCOMPARE(m_fixture->facts()->item(6, 6)->text(), QStringLiteral("—"));
    QCOMPARE(m_fixture->facts()->item(6, 6)->background().color(), untriedColor());
    // Row 3, column 4 is 5 x 6, answered yesterday and so still within the month.
    QCOMPARE(m_fixture->facts()->item(3, 4)->text(), QStringLiteral("1 из 1\n6 с"));

    period->setCurrentIndex(0); // this week, from Monday 21.12: the same
    QCOMPARE(m_fixture->label("Totals"), QStringLiteral("Ответов: 15, верных: 11 (73 %)"));
    // On Monday 28.12 a new week begins and all the journal's answers lie before it. The window is
    // deleted and opened again under the new clock, and a period with no answers must give 0 %,
    // not a division by zero.
    m_fixture->recorder->setClock([] { return QDateTime(kToday.addDays(3), QTime(9, 0)); }); // next Monday
    delete m_fixture->window;
    m_fixture->open()->setPeriod(JournalPeriod::Week);
    QCOMPARE(m_fixture->label("Totals"), QStringLiteral("Ответов: 0, верных: 0 (0 %)"));
    QCOMPARE(m_fixture->facts()->item(5, 6)->text(), QStringLiteral("—"));
}

void TestProgressWindow::seriesAndDays()
{
    m_fixture = std::make_unique<WindowFixture>();
    m_fixture->open();
    auto *series = m_fixture->window->findChild<QTableView *>(QStringLiteral("Series"));
    QCOMPARE(series->model()->rowCount(), 1);
    // The end of the series, its tests, its errors and, worked out from these, the right answers:
    // 10 - 4 = 6.
    const QStringList expected{QStringLiteral("24.12.2026 10:00"), QStringLiteral("10"), QStringLiteral("4"),
                               QStringLiteral("6")};
    for (int column = 0; column < 4; ++column)
        QCOMPARE(series->model()->index(0, column).data().toString(), expected.at(column));
    QCOMPARE(series->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Неправильно"));

    // The days: the latest picked, the arrows pick others, the label and the chart's
    // description say it in words.
    auto *chart = m_fixture->window->findChild<DayChart *>(QStringLiteral("DayChart"));
    // The 25th has the twelve 7 x 8 and the two 2 x 2 answers: 11 of 14 right is 78.6 %, shown as
    // 79.
    QCOMPARE(m_fixture->label("DayText"), QStringLiteral("25.12.2026: 14 ответов, верных 79 %"));
    chart->setFocus();
    QTest::keyClick(chart, Qt::Key_Left);
    QCOMPARE(m_fixture->label("DayText"), QStringLiteral("24.12.2026: 1 ответ, верных 0 %"));
    QTest::keyClick(chart, Qt::Key_Home);
    QCOMPARE(m_fixture->label("DayText"), QStringLiteral("25.11.2026: 4 ответа, верных 0 %"));
    QCOMPARE(chart->accessibleDescription(), m_fixture->label("DayText"));
    QTest::keyClick(chart, Qt::Key_End);
    // The chart has only the days with answers, 25.11, 24.12 and 25.12, so the last one has index
    // 2 and one step left of it is the 24th.
    QCOMPARE(chart->currentDay(), 2);
}

void TestProgressWindow::damagedLinesAreTold()
{
    m_fixture = std::make_unique<WindowFixture>();
    m_fixture->open();
    QCOMPARE(m_fixture->label("Notice"), QStringLiteral("Пропущено строк журнала, которые не удалось прочитать: 1."));
}

void TestProgressWindow::noticeOfAFailedJournal()
{
    // The null journal leaves the name journal.csv free; with a file there, mkdir() would fail.
    m_fixture = std::make_unique<WindowFixture>(QByteArray());
    // A folder where the journal should be: no answer can be written.
    QVERIFY(QDir(m_fixture->dir.path()).mkdir(QStringLiteral("journal.csv")));
    for (int i = 0; i < 3; ++i)
        m_fixture->recorder->record(QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("56"), true, false, 0, 0);
    m_fixture->open();
    auto *notice = m_fixture->window->findChild<QLabel *>(QStringLiteral("Notice"));
    QVERIFY(notice->isVisible());
    QVERIFY2(notice->text().startsWith(QStringLiteral("Не все ответы записаны в журнал journal.csv: на месте файла "
                                                      "находится папка с тем же именем.")),
             qPrintable(notice->text()));
    // Three answers failed to be written, but the notice must tell of it once, not once for each.
    QCOMPARE(notice->text().count(QStringLiteral("Не все ответы")), 1);
    // No message box anywhere.
    for (QWidget *top : QApplication::topLevelWidgets())
        QVERIFY2(!top->inherits("QMessageBox") || !top->isVisible(), "a message box was shown");
}

void TestProgressWindow::switchStopsTheJournal()
{
    m_fixture = std::make_unique<WindowFixture>();
    m_fixture->open();
    auto *keep = m_fixture->window->findChild<QCheckBox *>(QStringLiteral("KeepJournal"));
    QCOMPARE(keep->text(), QStringLiteral("&Вести журнал"));
    QVERIFY(keep->isChecked());
    keep->setFocus();
    QTest::keyClick(keep, Qt::Key_Space);
    QVERIFY(!keep->isChecked());
    QVERIFY(!m_fixture->recorder->keepsJournal());
    QFile settings(m_fixture->dir.filePath(QStringLiteral("journal.ini")));
    QVERIFY(settings.open(QIODevice::ReadOnly));
    // The whole file is compared byte for byte, so the switch must be saved as soon as it is
    // flipped, and with nothing else in the file.
    QCOMPARE(settings.readAll(), QByteArray("[journal]\nkeep=0\n"));
    const qint64 size = QFileInfo(m_fixture->dir.filePath(QStringLiteral("journal.csv"))).size();
    // An answer given while the journal is off must leave the file's size as it was.
    m_fixture->recorder->record(QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("56"), true, false, 0, 0);
    QCOMPARE(QFileInfo(m_fixture->dir.filePath(QStringLiteral("journal.csv"))).size(), size);
    QCOMPARE(m_fixture->label("Status"), QStringLiteral("Журнал не ведётся."));
}

void TestProgressWindow::copyGivesEveryCell()
{
    m_fixture = std::make_unique<WindowFixture>();
    m_fixture->open();
    QVERIFY(QTest::qWaitForWindowActive(m_fixture->window));
    m_fixture->facts()->setFocus();
    // Emptied first, so that text left from an earlier copy cannot make the checks pass.
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(m_fixture->facts(), Qt::Key_C, Qt::ControlModifier);
    const QStringList lines = QGuiApplication::clipboard()->text().split(u'\n', Qt::SkipEmptyParts);
    // Seven rows of seven cells, with the cells not tried yet among them, row by row from 2 x 2.
    QCOMPARE(lines.size(), 49);
    QVERIFY(lines.contains(QStringLiteral("7 × 8: 12 раз, ошибок 3, 4 секунды")));
    QCOMPARE(lines.first(), QStringLiteral("2 × 2: 2 раза, ошибок 0, 1,5 секунды"));
}

void TestProgressWindow::savesReportAsOnePagePdf()
{
    m_fixture = std::make_unique<WindowFixture>();
    m_fixture->open();
    const QString pdf = m_fixture->dir.filePath(QStringLiteral("отчёт.pdf"));
    // An empty string means success; otherwise saveReport() returns a text. In both cases the
    // Status label tells the user the outcome.
    QCOMPARE(m_fixture->window->saveReport(pdf), QString());
    QVERIFY(m_fixture->label("Status").startsWith(QStringLiteral("Отчёт сохранён: ")));
    // The file is checked from outside, by the pdfinfo and pdftotext programs, which must be on
    // the path. The last argument "-" below sends the text to standard output, where run()
    // collects it.
    const QString info = run(QStringLiteral("pdfinfo"), {pdf});
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n"))), qPrintable(info));
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Page size:\\s+595"))), qPrintable(info)); // A4
    const QString text = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    for (const QString &expected :
         {QStringLiteral("Цифроход — Успехи"), QStringLiteral("Период: всё время (на 25.12.2026)"),
          QStringLiteral("Ответов: 19, верных: 11 (58 %)"), QStringLiteral("3 из 12"), QStringLiteral("4 из 4"),
          QStringLiteral("1,5 с"), QStringLiteral("24.12.2026 10:00"), QStringLiteral("Неправильно")})
        QVERIFY2(text.contains(expected), qPrintable(expected + QStringLiteral(" is not in:\n") + text));

    // Where it cannot be written, the window says why.
    QVERIFY(!m_fixture->window->saveReport(m_fixture->dir.filePath(QStringLiteral("no/such/report.pdf"))).isEmpty());
    QCOMPARE(m_fixture->label("Status"), QStringLiteral("Отчёт не сохранён: нет папки, в которой он должен лежать."));
}

void TestProgressWindow::exportsTheJournal()
{
    m_fixture = std::make_unique<WindowFixture>();
    m_fixture->open();
    const QString csv = m_fixture->dir.filePath(QStringLiteral("export.csv"));
    QCOMPARE(m_fixture->window->exportJournal(csv), QString());
    QFile file(csv);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    // The journal without its damaged line.
    QByteArray expected = knownJournal();
    // The export is written from the entries that could be read, so it must match the journal byte
    // for byte, header included, once the damaged line is taken out.
    expected.replace("2026-12-25 10:00:00,7,8,5\r\n", "");
    QCOMPARE(content, expected);
}

void TestProgressWindow::escClosesAndUnlocks()
{
    m_fixture = std::make_unique<WindowFixture>();
    m_fixture->open();
    // While the progress window is open the main one is locked; it must be usable again after the
    // window closes.
    QVERIFY(!m_fixture->main.isEnabled());
    QVERIFY(m_fixture->window->testAttribute(Qt::WA_DeleteOnClose));
    QCOMPARE(m_fixture->window->windowTitle(), QStringLiteral("Успехи"));
    QVERIFY(QTest::qWaitForWindowActive(m_fixture->window));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    // Closing deletes the window a little later, from the event loop, so the test waits until the
    // pointer has turned null.
    QTRY_VERIFY(!m_fixture->window);
    QVERIFY(m_fixture->main.isEnabled());
}

// The recorder's clock stands still at 18:00 in the fixture, yet the answer times must grow, so
// they are measured by real waiting and not by that clock.
void TestProgressWindow::questionTimeStartsAgainWhenEnabled()
{
    m_fixture = std::make_unique<WindowFixture>(QByteArray());
    JournalRecorder &recorder = *m_fixture->recorder;
    recorder.restartWhenEnabled(&m_fixture->main);
    recorder.questionShown();
    // While a child window keeps the main window disabled, the question waits.
    m_fixture->main.setEnabled(false);
    QTest::qWait(1500);
    // Enabling the widget starts the question's time again. If the 1.5 s of waiting counted, the
    // first answer would have 15 tenths or more instead of under 10.
    m_fixture->main.setEnabled(true);
    recorder.record(QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("56"), true, false, 0, 0);
    QTest::qWait(1500);
    recorder.record(QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("56"), true, false, 0, 0);
    const JournalReadout journal = readJournal(m_fixture->dir.filePath(QStringLiteral("journal.csv")));
    QCOMPARE(journal.entries.size(), 2);
    QVERIFY2(journal.entries.at(0).tenths < 10, qPrintable(QString::number(journal.entries.at(0).tenths)));
    // Without a new question the time runs on.
    QVERIFY2(journal.entries.at(1).tenths >= 15, qPrintable(QString::number(journal.entries.at(1).tenths)));
}

void TestProgressWindow::mainWindowRecordsAndOpensWithF3()
{
    Form3Fixture f(QByteArray("255,0,0,0,10\r\n"));
    QVERIFY(f.showActive());
    QVERIFY(!QFileInfo::exists(QStringLiteral("journal.csv")));
    // Ten answers, the first three wrong; the tenth ends the series.
    for (int i = 0; i < 10; ++i) {
        // The factors are read from the form each time, since every accepted answer brings a new
        // question.
        const int product = f.text("Text1")->text().toInt() * f.text("Text2")->text().toInt();
        QTest::keyClicks(f.text("Text3"), QString::number(i < 3 ? product + 1 : product));
        QTest::keyClick(f.text("Text3"), Qt::Key_Return);
        // The tenth answer opens the results window, which has to be closed with Return before the
        // form can be used again.
        if (i == 9) {
            QTRY_VERIFY(f.form->resultsWindow());
            QTest::keyClick(f.form->resultsWindow(), Qt::Key_Return);
            QTRY_VERIFY(!f.form->resultsWindow());
        }
    }
    const JournalReadout journal = readJournal(QStringLiteral("journal.csv"));
    QCOMPARE(journal.entries.size(), 10);
    QCOMPARE(journal.skipped, 0);
    QCOMPARE(
        std::count_if(journal.entries.begin(), journal.entries.end(), [](const JournalEntry &e) { return e.right; }),
        7);
    // Only the answer that finishes the series carries the mark and the counts; the ninth must
    // not.
    QVERIFY(!journal.entries.at(8).seriesEnd);
    QVERIFY(journal.entries.at(9).seriesEnd);
    QCOMPARE(journal.entries.at(9).seriesTests, 10);
    QCOMPARE(journal.entries.at(9).seriesErrors, 3);
    // The first answer was typed as the product plus one, and the journal must keep the number as
    // typed.
    QCOMPARE(journal.entries.at(0).entry,
             QString::number(journal.entries.at(0).factorA * journal.entries.at(0).factorB + 1));
    // The form's own recorder runs on the real clock, so the date is today's and not kToday.
    QCOMPARE(journal.entries.at(0).date, QDate::currentDate());

    QVERIFY(QTest::qWaitForWindowActive(f.form.get()));
    QTest::keyClick(f.text("Text3"), Qt::Key_F3);
    QTRY_VERIFY(f.form->progressWindow());
    auto *window = qobject_cast<ProgressWindow *>(f.form->progressWindow());
    QVERIFY(window);
    QVERIFY(!f.form->isEnabled());
    QCOMPARE(window->summary().answers, 10);
    QCOMPARE(window->summary().right, 7);
    QCOMPARE(window->summary().series.size(), 1);
    const JournalEntry &first = journal.entries.at(0);
    // At least one and not exactly one: the questions are not known beforehand, and the same pair
    // may have come up again among the three wrong answers.
    QCOMPARE(window->summary().fact(first.factorA, first.factorB).wrong >= 1, true);
    // The offscreen platform has no window manager to hand the new window the focus.
    QApplication::setActiveWindow(window);
    QVERIFY(QTest::qWaitForWindowActive(window));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTRY_VERIFY(!f.form->progressWindow());
    QVERIFY(f.form->isEnabled());
    // Once the window has closed, the focus must return to the entry field, so that the user can
    // type on without the mouse.
    QTRY_COMPARE(QApplication::focusWidget(), f.text("Text3"));
}

void TestProgressWindow::refusedEntryIsNotRecorded()
{
    Form3Fixture f(QByteArray("255,0,0,0,10\r\n"));
    QVERIFY(f.showActive());
    QTest::keyClicks(f.text("Text3"), QStringLiteral("0"));
    QTest::keyClick(f.text("Text3"), Qt::Key_Return);
    // The number of the test has not moved on: the entry "0" was refused and the same question
    // still stands.
    QCOMPARE(f.form->testNumber(), 1);
    // A line is written once the window has repainted: everything posted is delivered first.
    QCoreApplication::sendPostedEvents();
    QVERIFY(!QFileInfo::exists(QStringLiteral("journal.csv")));
    QTest::keyClicks(f.text("Text3"), QStringLiteral("99"));
    QTest::keyClick(f.text("Text3"), Qt::Key_Return);
    // The accepted answer's line also waits for the posted events, so they are delivered before
    // the file is read. One entry then proves that the refused one was not written late either.
    QCoreApplication::sendPostedEvents();
    QCOMPARE(readJournal(QStringLiteral("journal.csv")).entries.size(), 1);
}

void TestProgressWindow::answerJustGivenIsShown()
{
    // F3 straight after Enter, before the window has repainted: the answer is in the window.
    Form3Fixture f(QByteArray("255,0,0,0,10\r\n"));
    QVERIFY(f.showActive());
    QTest::keyClicks(f.text("Text3"), QStringLiteral("5"));
    QTest::keyClick(f.text("Text3"), Qt::Key_Return);
    // No posted events are delivered by the test between the two keys, so the line may not be in
    // the file yet; the window must count the answer all the same.
    QTest::keyClick(f.text("Text3"), Qt::Key_F3);
    QTRY_VERIFY(f.form->progressWindow());
    auto *window = qobject_cast<ProgressWindow *>(f.form->progressWindow());
    QVERIFY(window);
    QCOMPARE(window->summary().answers, 1);
    // 5 is a prime number, so it cannot be the product of two factors from 2 up, as in the grid.
    QCOMPARE(window->summary().right, 0);
}

// Widgets need a full QApplication, which this macro creates before it runs the tests.
QTEST_MAIN(TestProgressWindow)
#include "tst_progresswindow.moc"
