#include "form3fixture.h"

#include "progress/journal.h"
#include "quiz/form4.h"

#include <QTextEdit>

namespace {

const QString kStartPrompt = QStringLiteral("Введите ответ и нажмите проверку !");
const QString kInvalid = QStringLiteral("Вы ввели неверные данные!   Повторите ввод!");
const QString kRight = QStringLiteral("Молодец, Правильно ! Введите следующий ответ !");

QString rightAnswer(const Form3Fixture &f)
{
    return QString::number(f.text("Text1")->text().toInt() * f.text("Text2")->text().toInt());
}

QString wrongVerdict(const QString &a, const QString &b, const QString &product)
{
    return QStringLiteral("Неправильно !    ") + a + QStringLiteral(" x ") + b + QStringLiteral(" = ") + product
        + QStringLiteral("   Продолжайте !");
}

// What the counters should show during a run of checks, kept beside the window's own.
struct CycleModel
{
    int test = 1;
    int errors = 0;
    int seriesErrors = 0;    // wrong answers from test 1 of the cycle up to the end of its series
    bool seriesOver = false; // the series of this cycle has ended
    int resultsWindows = 0;
};

} // namespace

class TestDrill : public QObject
{
    Q_OBJECT

private slots:
    void wholeCycle_data();
    void wholeCycle();
    void entries_data();
    void entries();
    void rightAnswerIsRight();
    void cuesFollowTheirSwitches_data();
    void cuesFollowTheirSwitches();
    void resultsWindowCounts_data();
    void resultsWindowCounts();
    void resultsWindowLooks();
    void resultsWindowLabels_data();
    void resultsWindowLabels();
    void resultsWindowButtons();
    void resultsWindowEnterContinues();
    void resultsWindowEscEnds();
    void resultsWindowClosedOtherwise();
    void resultsWindowStaysRestored();
    void mainWindowTakesNoInputUnderResults();
    void focusAfterFirstResults();
    void enterOnButtons();
    void keysOnButtonsGoToAnswerBox_data();
    void keysOnButtonsGoToAnswerBox();
    void answerTypedOnButtonAfterFirstResults();
    void keypad_data();
    void keypad();
    void keypadAfterTyping_data();
    void keypadAfterTyping();
    void keypadKeepsFocus();
    void caretAtStartOnFocus_data();
    void caretAtStartOnFocus();
    void journalLinesInTheirOrder();
    void journalLineKeptWhenTheWindowGoes();

private:
    void checkByEnter(Form3Fixture &f, const QString &entry);
    void checkByClick(Form3Fixture &f, const QString &entry);
    Form4 *openResults(Form3Fixture &f) { return qobject_cast<Form4 *>(f.form->resultsWindow()); }
    void runSeries(Form3Fixture &f, int tests, int wrong);
    Form4 *resultsOfOneTest(Form3Fixture &f);
    void checkInCycle(Form3Fixture &f, int check, int testCount, CycleModel &model);
    void giveAnswerInTurn(Form3Fixture &f, int check, const QString &entry, QWidget *&holder);
    void expectSeriesResults(Form3Fixture &f, Form4 *results, const CycleModel &model, const char *where);
    void expectCountersMovedOn(Form3Fixture &f, CycleModel &model, const QString &verdict, const char *where);
};

void TestDrill::checkByEnter(Form3Fixture &f, const QString &entry)
{
    QTest::keyClicks(f.text("Text3"), entry);
    QTest::keyClick(f.text("Text3"), Qt::Key_Return);
}

void TestDrill::checkByClick(Form3Fixture &f, const QString &entry)
{
    f.text("Text3")->setText(entry);
    QTest::mouseClick(f.button("Command2"), Qt::LeftButton);
}

void TestDrill::runSeries(Form3Fixture &f, int tests, int wrong)
{
    for (int i = 0; i < tests; ++i) {
        const QString right = rightAnswer(f);
        checkByEnter(f, i < wrong ? QString::number(right.toInt() + 1) : right);
    }
}

// The results window after a series of one test, answered right; null when the main window
// did not come up or the results window did not open.
Form4 *TestDrill::resultsOfOneTest(Form3Fixture &f)
{
    if (!f.showActive())
        return nullptr;
    runSeries(f, 1, 0);
    return openResults(f);
}

void TestDrill::wholeCycle_data()
{
    QTest::addColumn<int>("testCount");
    QTest::addColumn<int>("checks");

    QTest::newRow("series of 10, into the second cycle") << 10 << 99 + 12;
    QTest::newRow("series of 99, into the second cycle") << 99 << 99 + 12;
    QTest::newRow("series of 1") << 1 << 99 + 3;
    QTest::newRow("0 never ends a series") << 0 << 2 * 99 + 1;
    QTest::newRow("100 never ends a series") << 100 << 2 * 99 + 1;
    QTest::newRow("-1 never ends a series") << -1 << 99 + 1;
}

void TestDrill::wholeCycle()
{
    QFETCH(int, testCount);
    QFETCH(int, checks);

    Form3Fixture f(QStringLiteral("255,1,1,1,%1\r\n").arg(testCount).toLatin1());
    QVERIFY(f.showActive());

    CycleModel model;
    for (int check = 1; check <= checks; ++check) {
        checkInCycle(f, check, testCount, model);
        if (QTest::currentTestFailed())
            return;
    }
    QCOMPARE(f.endProgramCalls, 0);
    const int expectedWindows = testCount >= 1 && testCount <= 99 ? 1 + (checks - testCount) / 99 : 0;
    QCOMPARE(model.resultsWindows, expectedWindows);
}

// One check of the whole cycle: every third and every seventh answer is wrong; the checks
// take turns at how the answer is given.
void TestDrill::checkInCycle(Form3Fixture &f, int check, int testCount, CycleModel &model)
{
    const QString a = f.text("Text1")->text();
    const QString b = f.text("Text2")->text();
    const QString right = rightAnswer(f);
    const bool wrong = check % 3 == 0 || check % 7 == 0;
    const QString entry = wrong ? QString::number(right.toInt() + 1 + check % 5) : right;
    const qsizetype playedBefore = f.cues.played().size();
    QWidget *holder = nullptr;
    giveAnswerInTurn(f, check, entry, holder);
    if (QTest::currentTestFailed())
        return;
    const QString context = QStringLiteral("check %1").arg(check);
    const QByteArray contextText = context.toLocal8Bit();
    const char *where = contextText.constData();

    if (wrong) {
        ++model.errors;
        if (!model.seriesOver)
            ++model.seriesErrors;
    }
    QCOMPARE(f.cues.played().size(), playedBefore + 1);
    QVERIFY2(f.cues.played().last() == (wrong ? QStringLiteral("bum.wav") : QStringLiteral("Good.wav")), where);
    QVERIFY2(f.text("Text3")->text().isEmpty(), where);

    const bool seriesEnds = model.test == testCount;
    Form4 *results = openResults(f);
    QVERIFY2(bool(results) == seriesEnds, where);
    if (seriesEnds) {
        ++model.resultsWindows;
        model.seriesOver = true;
        expectSeriesResults(f, results, model, where);
        if (QTest::currentTestFailed())
            return;
    }
    expectCountersMovedOn(f, model, wrong ? wrongVerdict(a, b, right) : kRight, where);
    if (QTest::currentTestFailed())
        return;

    if (results) {
        QTest::keyClick(results->focusWidget(), Qt::Key_Return);
        QTRY_VERIFY(!f.form->resultsWindow());
        QVERIFY(f.form->isEnabled());
        QCOMPARE(f.label("Label7")->text(), QString::number(model.test));
    }
    // Until the first results window of the run a check puts the focus into the answer
    // box; from the check that opens it on, in this cycle and the ones after the restart,
    // the focus stays on the control that held it.
    QWidget *focus = model.resultsWindows > 0 ? holder : f.text("Text3");
    QVERIFY2(f.form->focusWidget() == focus,
             qPrintable(context + QStringLiteral(": the focus is on ")
                        + (f.form->focusWidget() ? f.form->focusWidget()->objectName() : QStringLiteral("nothing"))));
    if (!results)
        QVERIFY2(QApplication::focusWidget() == focus, where);
}

// Gives the answer one of three ways, by the check's number: typed and checked by a click on
// the check button (which the click focuses), typed and Enter in the answer box, or typed and
// Enter after a click into a factor box. `holder` is the control that had the focus.
void TestDrill::giveAnswerInTurn(Form3Fixture &f, int check, const QString &entry, QWidget *&holder)
{
    if (check % 2 == 0) {
        checkByClick(f, entry);
        holder = f.button("Command2");
        return;
    }
    QTest::mouseClick(f.text("Text3"), Qt::LeftButton);
    QTest::keyClicks(f.text("Text3"), entry);
    holder = check % 4 == 1 ? static_cast<QWidget *>(f.text("Text3")) : f.text("Text1");
    if (holder != f.text("Text3"))
        QTest::mouseClick(holder, Qt::LeftButton);
    QCOMPARE(QApplication::focusWidget(), holder);
    QTest::keyClick(holder, Qt::Key_Return);
}

// The results window of the series that this check ended.
void TestDrill::expectSeriesResults(Form3Fixture &f, Form4 *results, const CycleModel &model, const char *where)
{
    QVERIFY2(!f.form->isEnabled(), where);
    QCOMPARE(results->findChild<QLabel *>(QStringLiteral("Label2"))->text(), QString::number(model.test));
    // The series counts its errors from test 1 of the cycle, this answer included.
    QCOMPARE(results->findChild<QLabel *>(QStringLiteral("Label5"))->text(), QString::number(model.seriesErrors));
    QCOMPARE(results->findChild<QLabel *>(QStringLiteral("Label8"))->text(),
             QString::number(model.test - model.seriesErrors));
    QVERIFY(f.form->resultsShown());
}

// The counters after a check: the next test, or test 1 with no errors after test 99, which
// shows the start prompt instead of the verdict.
void TestDrill::expectCountersMovedOn(Form3Fixture &f, CycleModel &model, const QString &verdict, const char *where)
{
    if (model.test == 99) {
        model.test = 1;
        model.errors = 0;
        model.seriesErrors = 0;
        model.seriesOver = false;
        QVERIFY2(f.verdictLine() == kStartPrompt, where);
    } else {
        ++model.test;
        QVERIFY2(f.verdictLine() == verdict, qPrintable(f.verdictLine()));
    }
    QVERIFY2(f.label("Label7")->text() == QString::number(model.test), where);
    QVERIFY2(f.label("Label8")->text() == QString::number(model.errors), where);
    // Until its series ends, the error count is the series' own.
    if (!model.seriesOver)
        QVERIFY2(f.label("Label8")->text() == QString::number(model.seriesErrors), where);
    QCOMPARE(f.form->testNumber(), qint16(model.test));
}

// The generator's seed for a first question of 2 x 4 = 8, whose product has one digit, so
// that "08" or " 8" is a right number written differently.
constexpr quint64 kSeedForEight = 71;

void TestDrill::entries_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<quint64>("seed");
    QTest::addColumn<QString>("product"); // of the first question, where the row depends on it

    const quint64 seed = 2002;
    QTest::newRow("empty") << "" << false << seed << "";
    QTest::newRow("0") << "0" << false << seed << "";
    QTest::newRow("00") << "00" << false << seed << "";
    QTest::newRow("-5") << "-5" << false << seed << "";
    QTest::newRow("a5") << "a5" << false << seed << "";
    QTest::newRow("blanks only") << "  " << false << seed << "";
    QTest::newRow("lone point") << "." << false << seed << "";
    QTest::newRow("1 is valid") << "1" << true << seed << "";
    QTest::newRow("99 is valid") << "99" << true << seed << "";
    QTest::newRow("5a is judged as text") << "5a" << true << seed << "";
    QTest::newRow("1. is judged as text") << "1." << true << seed << "";
    // The right number, written otherwise: only a comparison as text calls these wrong.
    QTest::newRow("leading zero is wrong") << "08" << true << kSeedForEight << "8";
    QTest::newRow("leading blank is wrong") << " 8" << true << kSeedForEight << "8";
    QTest::newRow("trailing blank is wrong") << "8 " << true << kSeedForEight << "8";
    QTest::newRow("plus sign is wrong") << "+8" << true << kSeedForEight << "8";
    QTest::newRow("trailing point is wrong") << "8." << true << kSeedForEight << "8";
    QTest::newRow("letter after the right digit is wrong") << "8a" << true << kSeedForEight << "8";
    QTest::newRow("Cyrillic after the right digit is wrong") << QString::fromUtf8("8д") << true << kSeedForEight << "8";
}

void TestDrill::entries()
{
    QFETCH(QString, entry);
    QFETCH(bool, valid);
    QFETCH(quint64, seed);
    QFETCH(QString, product);

    Form3Fixture f(QByteArray(), seed);
    QVERIFY(f.showActive());
    if (!product.isEmpty())
        QCOMPARE(rightAnswer(f), product);
    QTest::keyClick(f.text("Text3"), Qt::Key_Tab); // the focus elsewhere: an invalid entry brings it back
    QVERIFY(QApplication::focusWidget() != f.text("Text3"));
    const QString a = f.text("Text1")->text();
    const QString b = f.text("Text2")->text();
    const QString right = rightAnswer(f);
    QVERIFY(entry != right);

    typeText(f.text("Text3"), entry);
    QCOMPARE(f.text("Text3")->text(), entry);
    QTest::keyClick(f.text("Text3"), Qt::Key_Enter);

    QCOMPARE(f.text("Text3")->text(), QString());
    QCOMPARE(f.cues.played(), QStringList{"hello.wav"} + (valid ? QStringList{"bum.wav"} : QStringList{}));
    if (valid) {
        QCOMPARE(f.verdictLine(), wrongVerdict(a, b, right));
        QCOMPARE(f.label("Label7")->text(), QStringLiteral("2"));
        QCOMPARE(f.label("Label8")->text(), QStringLiteral("1"));
        QCOMPARE(f.form->answer(), entry);
        QCOMPARE(f.form->product(), right);
    } else {
        QCOMPARE(f.verdictLine(), kInvalid);
        QCOMPARE(f.label("Label7")->text(), QStringLiteral("1"));
        QCOMPARE(f.label("Label8")->text(), QStringLiteral("0"));
        QCOMPARE(f.form->testNumber(), qint16(1));
        QCOMPARE(f.text("Text1")->text(), a);
        QCOMPARE(f.text("Text2")->text(), b);
        QCOMPARE(f.form->product(), QString());
    }
    QCOMPARE(QApplication::focusWidget(), f.text("Text3"));
}

void TestDrill::rightAnswerIsRight()
{
    for (quint64 seed = 1; seed <= 10; ++seed) {
        Form3Fixture f(QByteArray(), seed);
        QVERIFY(f.showActive());
        const QString right = rightAnswer(f);
        checkByEnter(f, right);
        QCOMPARE(f.verdictLine(), kRight);
        QCOMPARE(f.label("Label8")->text(), QStringLiteral("0"));
        QCOMPARE(f.label("Label7")->text(), QStringLiteral("2"));
        QCOMPARE(f.cues.played().last(), QStringLiteral("Good.wav"));
        QCOMPARE(f.form->product(), right);
    }
}

void TestDrill::cuesFollowTheirSwitches_data()
{
    QTest::addColumn<QByteArray>("optionFile");
    QTest::addColumn<QStringList>("played"); // after one right and one wrong answer

    QTest::newRow("all on") << QByteArray("255,1,1,1,99\r\n") << QStringList{"hello.wav", "Good.wav", "bum.wav"};
    QTest::newRow("wrong cue off") << QByteArray("255,1,0,1,99\r\n") << QStringList{"hello.wav", "Good.wav"};
    QTest::newRow("right cue off") << QByteArray("255,0,1,0,99\r\n") << QStringList{"bum.wav"};
    QTest::newRow("2 and -1 are off") << QByteArray("255,1,2,-1,99\r\n") << QStringList{"hello.wav"};
}

void TestDrill::cuesFollowTheirSwitches()
{
    QFETCH(QByteArray, optionFile);
    QFETCH(QStringList, played);
    Form3Fixture f(optionFile);
    checkByEnter(f, rightAnswer(f));
    checkByEnter(f, QStringLiteral("1"));
    QCOMPARE(f.cues.played(), played);
}

void TestDrill::resultsWindowCounts_data()
{
    QTest::addColumn<int>("wrong");
    QTest::addColumn<QString>("right");

    QTest::newRow("three wrong") << 3 << "7";
    QTest::newRow("all right") << 0 << "10";
    QTest::newRow("all wrong") << 10 << "0";
}

void TestDrill::resultsWindowCounts()
{
    QFETCH(int, wrong);
    QFETCH(QString, right);
    Form3Fixture f(QByteArray("255,1,1,1,10\r\n"));
    QVERIFY(f.showActive());
    runSeries(f, 10, wrong);
    Form4 *results = openResults(f);
    QVERIFY(results);
    QVERIFY(results->isVisible());
    QCOMPARE(results->findChild<QLabel *>(QStringLiteral("Label2"))->text(), QStringLiteral("10"));
    QCOMPARE(results->findChild<QLabel *>(QStringLiteral("Label5"))->text(), QString::number(wrong));
    QCOMPARE(results->findChild<QLabel *>(QStringLiteral("Label8"))->text(), right);
    // Behind it the drill has moved on already.
    QCOMPARE(f.label("Label7")->text(), QStringLiteral("11"));
}

void TestDrill::resultsWindowLooks()
{
    Form3Fixture f(QByteArray("255,1,1,1,1\r\n"));
    Form4 *results = resultsOfOneTest(f);
    QVERIFY(results);
    QCOMPARE(results->windowTitle(), QStringLiteral("Результат теста"));
    QCOMPARE(results->size(), QSize(254, 192));
    QCOMPARE(results->minimumSize(), results->maximumSize());
    QVERIFY(!results->parentWidget());
    const Qt::WindowFlags flags = results->windowFlags();
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Dialog);
    // It belongs to the main window for the window manager, which keeps it in front.
    QCOMPARE(results->windowHandle()->transientParent(), f.form->windowHandle());
    QVERIFY(!(flags
              & (Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint
                 | Qt::WindowSystemMenuHint)));
    QVERIFY(flags & Qt::WindowTitleHint);

    // Centred over the main window.
    QVERIFY(QTest::qWaitForWindowExposed(results));
    const QPoint offset = results->frameGeometry().center() - f.form->frameGeometry().center();
    QVERIFY2(offset.manhattanLength() <= 3, qPrintable(QStringLiteral("%1,%2").arg(offset.x()).arg(offset.y())));
}

void TestDrill::resultsWindowLabels_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<QColor>("color"); // of the text; invalid where the label keeps the default

    // After a series of one test, answered right.
    QTest::newRow("Label1") << QStringLiteral("Вы прошли :  ") << QRect(8, 24, 93, 25) << QColor();
    QTest::newRow("Label2") << QStringLiteral("1") << QRect(100, 24, 29, 25) << QColor(0, 0, 255);
    QTest::newRow("Label4") << QStringLiteral("тестов,") << QRect(136, 24, 57, 29) << QColor();
    QTest::newRow("Label3") << QStringLiteral("из них:") << QRect(192, 24, 57, 29) << QColor();
    QTest::newRow("Label5") << QStringLiteral("0") << QRect(100, 50, 33, 27) << QColor(255, 0, 0);
    QTest::newRow("Label6") << QStringLiteral("неправильно !") << QRect(136, 52, 117, 21) << QColor();
    QTest::newRow("Label8") << QStringLiteral("1") << QRect(102, 77, 29, 29) << QColor(0, 255, 0);
    QTest::newRow("Label9") << QStringLiteral("правильно !") << QRect(136, 78, 101, 29) << QColor();
    QTest::newRow("Label7") << QStringLiteral("Желаете продолжить ?") << QRect(40, 124, 185, 21) << QColor(0, 0, 255);
}

void TestDrill::resultsWindowLabels()
{
    QFETCH(QString, caption);
    QFETCH(QRect, rect);
    QFETCH(QColor, color);
    Form3Fixture f(QByteArray("255,1,1,1,1\r\n"));
    Form4 *results = resultsOfOneTest(f);
    QVERIFY(results);

    const QString name = QString::fromLatin1(QTest::currentDataTag());
    auto *label = results->findChild<QLabel *>(name);
    QVERIFY2(label, qPrintable(name));
    QCOMPARE(label->text(), caption);
    QCOMPARE(label->geometry(), rect);
    if (color.isValid())
        QCOMPARE(label->palette().color(QPalette::WindowText), color);
    // Every caption fits its box.
    QVERIFY2(label->fontMetrics().horizontalAdvance(label->text()) <= label->width(), qPrintable(name));
}

void TestDrill::resultsWindowButtons()
{
    Form3Fixture f(QByteArray("255,1,1,1,1\r\n"));
    Form4 *results = resultsOfOneTest(f);
    QVERIFY(results);
    auto *yes = results->findChild<QPushButton *>(QStringLiteral("Command1"));
    auto *no = results->findChild<QPushButton *>(QStringLiteral("Command2"));
    QCOMPARE(yes->text(), QStringLiteral("ДА"));
    QCOMPARE(no->text(), QStringLiteral("НЕТ"));
    QCOMPARE(yes->geometry(), QRect(26, 160, 71, 25));
    QCOMPARE(no->geometry(), QRect(148, 160, 75, 25));
    QCOMPARE(yes->palette().color(QPalette::Button), QColor(0, 255, 0));
    QCOMPARE(no->palette().color(QPalette::Button), QColor(255, 0, 0));
    QCOMPARE(yes->toolTip(), QStringLiteral("Продолжить"));
    QCOMPARE(no->toolTip(), QStringLiteral("Выход из программы"));
    QVERIFY(yes->font().italic() && yes->font().bold());
    QCOMPARE(yes->cursor().hotSpot(), QPoint(7, 1));
    QCOMPARE(results->focusWidget(), yes);
}

void TestDrill::resultsWindowEnterContinues()
{
    Form3Fixture f(QByteArray("255,1,1,1,10\r\n"));
    QVERIFY(f.showActive());
    runSeries(f, 10, 2);
    Form4 *results = openResults(f);
    QVERIFY(results);
    QVERIFY(!f.form->isEnabled());
    QTest::keyClick(results->focusWidget(), Qt::Key_Enter);
    QTRY_VERIFY(!f.form->resultsWindow());
    QVERIFY(f.form->isEnabled());
    QCOMPARE(f.endProgramCalls, 0);
    // Nothing changed behind it, and the answer box takes keys again.
    QCOMPARE(f.label("Label7")->text(), QStringLiteral("11"));
    QCOMPARE(f.label("Label8")->text(), QStringLiteral("2"));
    QCOMPARE(f.form->focusWidget(), f.text("Text3"));
    QTest::keyClicks(f.text("Text3"), QStringLiteral("12"));
    QCOMPARE(f.text("Text3")->text(), QStringLiteral("12"));

    // A click on "ДА" does the same at the next series end.
    f.text("Text3")->clear();
    runSeries(f, 99, 0);
    results = openResults(f);
    QVERIFY(results);
    QTest::mouseClick(results->findChild<QPushButton *>(QStringLiteral("Command1")), Qt::LeftButton);
    QTRY_VERIFY(!f.form->resultsWindow());
    QVERIFY(f.form->isEnabled());
}

void TestDrill::resultsWindowEscEnds()
{
    Form3Fixture f(QByteArray("255,1,1,1,10\r\n"));
    QVERIFY(f.showActive());
    runSeries(f, 10, 0);
    Form4 *results = openResults(f);
    QVERIFY(results);
    QTest::keyClick(results->focusWidget(), Qt::Key_Escape);
    QCOMPARE(f.endProgramCalls, 1);
    // Nothing is written at the end.
    QCOMPARE(f.optionFileContent(), QByteArray("255,1,1,1,10\r\n"));

    Form3Fixture g(QByteArray("255,1,1,1,10\r\n"));
    QVERIFY(g.showActive());
    runSeries(g, 10, 0);
    QTest::mouseClick(openResults(g)->findChild<QPushButton *>(QStringLiteral("Command2")), Qt::LeftButton);
    QCOMPARE(g.endProgramCalls, 1);
}

void TestDrill::resultsWindowClosedOtherwise()
{
    // A close by the window manager counts as "ДА".
    Form3Fixture f(QByteArray("255,1,1,1,10\r\n"));
    QVERIFY(f.showActive());
    runSeries(f, 10, 0);
    QVERIFY(openResults(f)->close());
    QTRY_VERIFY(!f.form->resultsWindow());
    QVERIFY(f.form->isEnabled());
    QCOMPARE(f.endProgramCalls, 0);
}

void TestDrill::resultsWindowStaysRestored()
{
    // Minimised, it would leave the pupil with a disabled main window and nothing to answer.
    Form3Fixture f(QByteArray("255,1,1,1,1\r\n"));
    Form4 *results = resultsOfOneTest(f);
    QVERIFY(results);
    results->showMinimized();
    QTRY_VERIFY(!results->isMinimized());
    QVERIFY(results->isVisible());
    QVERIFY(!f.form->isEnabled());
}

void TestDrill::mainWindowTakesNoInputUnderResults()
{
    Form3Fixture f(QByteArray("255,1,1,1,10\r\n"));
    QVERIFY(f.showActive());
    runSeries(f, 10, 0);
    QVERIFY(openResults(f));
    const QString verdict = f.verdictLine();
    QTest::mouseClick(f.button("Command1"), Qt::LeftButton);
    QTest::keyClicks(f.text("Text3"), QStringLiteral("5"));
    QTest::keyClick(f.text("Text3"), Qt::Key_Return);
    QTest::mouseClick(f.button("Command2"), Qt::LeftButton);
    QCOMPARE(f.text("Text3")->text(), QString());
    QCOMPARE(f.label("Label7")->text(), QStringLiteral("11"));
    QCOMPARE(f.verdictLine(), verdict);
    // Its close box waits for the answer too.
    QVERIFY(!f.form->close());
    QVERIFY(f.form->isVisible());
}

void TestDrill::focusAfterFirstResults()
{
    Form3Fixture f(QByteArray("255,1,1,1,2\r\n"));
    QVERIFY(f.showActive());
    // Before the first results window a valid check puts the focus into the answer box.
    f.button("Command2")->setFocus();
    checkByClick(f, rightAnswer(f));
    QCOMPARE(f.form->focusWidget(), f.text("Text3"));

    // The check that opens the first results window already leaves the focus where it
    // was, and "ДА" brings it back there.
    f.button("Command2")->setFocus();
    checkByClick(f, rightAnswer(f));
    QVERIFY(openResults(f));
    QTest::keyClick(openResults(f)->focusWidget(), Qt::Key_Return);
    QTRY_VERIFY(!f.form->resultsWindow());
    QCOMPARE(f.form->focusWidget(), f.button("Command2"));
    QVERIFY(f.form->isEnabled());

    // From now on a valid check leaves the focus where it is...
    QTest::mouseClick(f.button("Command1"), Qt::LeftButton); // the keypad enters "1" without taking the focus
    QTest::mouseClick(f.button("Command2"), Qt::LeftButton);
    QCOMPARE(f.label("Label7")->text(), QStringLiteral("4"));
    QCOMPARE(f.form->focusWidget(), f.button("Command2"));
    // ...and an invalid one still brings it into the answer box.
    QTest::mouseClick(f.button("Command2"), Qt::LeftButton);
    QCOMPARE(f.verdictLine(), kInvalid);
    QCOMPARE(f.form->focusWidget(), f.text("Text3"));
}

void TestDrill::enterOnButtons()
{
    Form3Fixture f;
    QVERIFY(f.showActive());
    // Enter on a focused digit button enters its digit, as a click would; it runs no check.
    f.button("Command5")->setFocus();
    QTest::keyClick(f.button("Command5"), Qt::Key_Return);
    QCOMPARE(f.text("Text3")->text(), QStringLiteral("4"));
    QTest::keyClick(f.button("Command5"), Qt::Key_Space);
    QCOMPARE(f.text("Text3")->text(), QStringLiteral("44"));
    QCOMPARE(f.label("Label7")->text(), QStringLiteral("1"));
    QCOMPARE(f.verdictLine(), kStartPrompt);

    // Enter on the check button runs the check once.
    f.text("Text3")->setText(rightAnswer(f));
    f.button("Command2")->setFocus();
    QTest::keyClick(f.button("Command2"), Qt::Key_Return);
    QCOMPARE(f.label("Label7")->text(), QStringLiteral("2"));
    QCOMPARE(f.verdictLine(), kRight);
    QTest::keyClick(f.text("Text3"), Qt::Key_Tab);
    QTest::keyClick(f.button("Command2"), Qt::Key_Space);
    QCOMPARE(f.verdictLine(), kInvalid);
    QCOMPARE(f.label("Label7")->text(), QStringLiteral("2"));

    // Enter in a read-only box runs the check, as in any box that is not a button.
    f.text("Text1")->setFocus();
    f.text("Text3")->setText(rightAnswer(f));
    QTest::keyClick(f.text("Text1"), Qt::Key_Return);
    QCOMPARE(f.label("Label7")->text(), QStringLiteral("3"));
}

namespace {

// Keys typed on a button, one a character: digits as QTest types them, "<" for Backspace,
// "k" before a digit for the numeric keypad's, "c" before a key for Ctrl with it.
void typeOnButton(QWidget *button, const QString &keys)
{
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    for (const QChar key : keys) {
        if (key == u'k') {
            modifiers |= Qt::KeypadModifier;
            continue;
        }
        if (key == u'c') {
            modifiers |= Qt::ControlModifier;
            continue;
        }
        if (key == u'<')
            QTest::keyClick(button, Qt::Key_Backspace, modifiers);
        else
            QTest::keyClick(button, key.toLatin1(), modifiers);
        modifiers = Qt::NoModifier;
    }
}

} // namespace

void TestDrill::keysOnButtonsGoToAnswerBox_data()
{
    QTest::addColumn<QString>("button"); // holds the focus
    QTest::addColumn<QString>("before"); // in the answer box, put there by the keypad
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("after");

    QTest::newRow("5, 6 on the check button") << "Command2"
                                              << ""
                                              << "56"
                                              << "56";
    QTest::newRow("5, 6 on the keypad's 1") << "Command1"
                                            << ""
                                            << "56"
                                            << "56";
    QTest::newRow("the numeric keypad's digits on the keypad's 0") << "Command11"
                                                                   << ""
                                                                   << "k4k8"
                                                                   << "48";
    QTest::newRow("a digit after the keypad's 4") << "Command5"
                                                  << "4"
                                                  << "2"
                                                  << "42";
    QTest::newRow("a full box refuses a third") << "Command2"
                                                << "12"
                                                << "345"
                                                << "12";
    QTest::newRow("Backspace mends a full box") << "Command2"
                                                << "12"
                                                << "<4"
                                                << "14";
    QTest::newRow("Backspace twice empties it") << "Command9"
                                                << "12"
                                                << "<<"
                                                << "";
    QTest::newRow("Backspace on an empty box") << "Command2"
                                               << ""
                                               << "<7"
                                               << "7";
    QTest::newRow("letters stay the button's") << "Command2"
                                               << ""
                                               << "ab"
                                               << "";
    QTest::newRow("Ctrl with a digit stays the button's") << "Command3"
                                                          << ""
                                                          << "c5"
                                                          << "";
    QTest::newRow("Ctrl+Backspace stays the button's") << "Command2"
                                                       << "12"
                                                       << "c<"
                                                       << "12";
}

void TestDrill::keysOnButtonsGoToAnswerBox()
{
    QFETCH(QString, button);
    QFETCH(QString, before);
    QFETCH(QString, keys);
    QFETCH(QString, after);
    Form3Fixture f;
    QVERIFY(f.showActive());
    for (const QChar digit : before)
        f.form->AppendDigit(digit);
    QPushButton *focused = f.button(qPrintable(button));
    focused->setFocus(Qt::TabFocusReason);
    QCOMPARE(QApplication::focusWidget(), focused);
    typeOnButton(focused, keys);
    QCOMPARE(f.text("Text3")->text(), after);
    // The focus stays on the button; nothing was checked or clicked.
    QCOMPARE(QApplication::focusWidget(), focused);
    QCOMPARE(f.label("Label7")->text(), QStringLiteral("1"));
    QCOMPARE(f.verdictLine(), kStartPrompt);
}

// After the first results window a check leaves the focus on the check button: the answer
// typed next goes into the answer box and is judged, not lost.
void TestDrill::answerTypedOnButtonAfterFirstResults()
{
    Form3Fixture f(QByteArray("255,1,1,1,1\r\n"));
    QVERIFY(f.showActive());
    checkByEnter(f, rightAnswer(f));
    QVERIFY(openResults(f));
    QTest::keyClick(openResults(f)->focusWidget(), Qt::Key_Return);
    QTRY_VERIFY(!f.form->resultsWindow());

    QPushButton *check = f.button("Command2");
    for (const bool right : {true, false, true}) {
        const QString label7 = f.label("Label7")->text();
        QTest::mouseClick(f.button("Command1"), Qt::LeftButton);
        QTest::mouseClick(check, Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), check);
        const QString a = f.text("Text1")->text();
        const QString b = f.text("Text2")->text();
        const QString product = rightAnswer(f);
        // A digit typed by mistake, taken back, then the answer.
        typeOnButton(check, QStringLiteral("9<") + (right ? product : QStringLiteral("99")));
        QCOMPARE(f.text("Text3")->text(), right ? product : QStringLiteral("99"));
        QTest::keyClick(check, Qt::Key_Return);
        QCOMPARE(f.verdictLine(), right ? kRight : wrongVerdict(a, b, product));
        QCOMPARE(f.label("Label7")->text(), QString::number(label7.toInt() + 2));
        QCOMPARE(QApplication::focusWidget(), check);
    }
}

void TestDrill::keypad_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("digits"); // clicked in turn
    QTest::addColumn<QString>("after");

    QTest::newRow("empty, 4") << ""
                              << "4"
                              << "4";
    QTest::newRow("4, 2") << "4"
                          << "2"
                          << "42";
    QTest::newRow("42, 7") << "42"
                           << "7"
                           << "7";
    QTest::newRow("9, 9") << "9"
                          << "9"
                          << "99";
    QTest::newRow("99, 1") << "99"
                           << "1"
                           << "1";
    QTest::newRow("10, 5") << "10"
                           << "5"
                           << "5";
    QTest::newRow("0, 5") << "0"
                          << "5"
                          << "05";
    QTest::newRow("05, 3") << "05"
                           << "3"
                           << "05";
    QTest::newRow("00, 0") << "00"
                           << "0"
                           << "00";
    QTest::newRow("5, 6, 3") << ""
                             << "563"
                             << "3";
    QTest::newRow("0 then 5 then more") << ""
                                        << "0578"
                                        << "05";
    QTest::newRow("zeros") << ""
                           << "000"
                           << "00";
    QTest::newRow("every digit") << ""
                                 << "1234567890"
                                 << "90";
}

void TestDrill::keypad()
{
    QFETCH(QString, before);
    QFETCH(QString, digits);
    QFETCH(QString, after);
    const QHash<QChar, const char *> buttons{
        {u'1', "Command1"}, {u'2', "Command3"}, {u'3', "Command4"}, {u'4', "Command5"},  {u'5', "Command6"},
        {u'6', "Command7"}, {u'7', "Command8"}, {u'8', "Command9"}, {u'9', "Command10"}, {u'0', "Command11"}};
    Form3Fixture f;
    QVERIFY(f.showActive());
    f.text("Text3")->setText(before);
    for (const QChar digit : digits)
        QTest::mouseClick(f.button(buttons.value(digit)), Qt::LeftButton);
    QCOMPARE(f.text("Text3")->text(), after);
    // The keypad never runs the check.
    QCOMPARE(f.label("Label7")->text(), QStringLiteral("1"));
}

void TestDrill::keypadAfterTyping_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("after"); // after a click on "6"

    QTest::newRow("typed 5") << "5"
                             << "56";
    QTest::newRow("typed 12") << "12"
                              << "6";
    QTest::newRow("typed blank and 5") << " 5"
                                       << " 5";
    QTest::newRow("typed letter") << "a"
                                  << "6";
    QTest::newRow("typed Cyrillic letter") << QString::fromUtf8("д") << "6";
    QTest::newRow("typed lone minus") << "-"
                                      << "6";
    QTest::newRow("typed lone point") << "."
                                      << "6";
    QTest::newRow("typed blanks") << "  "
                                  << "6";
    QTest::newRow("typed 5a") << "5a"
                              << "6";
    QTest::newRow("typed emoji") << QString::fromUtf8("😀") << "6";
}

void TestDrill::keypadAfterTyping()
{
    QFETCH(QString, typed);
    QFETCH(QString, after);
    Form3Fixture f;
    QVERIFY(f.showActive());
    typeText(f.text("Text3"), typed);
    QCOMPARE(f.text("Text3")->text(), typed);
    QTest::mouseClick(f.button("Command7"), Qt::LeftButton);
    QCOMPARE(f.text("Text3")->text(), after);
    // Typing goes on after a click.
    f.text("Text3")->clear();
    QTest::mouseClick(f.button("Command6"), Qt::LeftButton);
    QTest::keyClicks(f.text("Text3"), QStringLiteral("6"));
    QCOMPARE(f.text("Text3")->text(), QStringLiteral("56"));
}

void TestDrill::keypadKeepsFocus()
{
    Form3Fixture f;
    QVERIFY(f.showActive());
    QCOMPARE(QApplication::focusWidget(), f.text("Text3"));
    QTest::mouseClick(f.button("Command1"), Qt::LeftButton);
    QTest::mouseClick(f.button("Command11"), Qt::LeftButton);
    QCOMPARE(QApplication::focusWidget(), f.text("Text3"));
    QCOMPARE(f.text("Text3")->text(), QStringLiteral("10"));
    // The pupil can go on typing: the keypad did not select the text.
    QCOMPARE(f.text("Text3")->selectedText(), QString());
}

void TestDrill::caretAtStartOnFocus_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("by Tab") << "tab";
    QTest::newRow("by Backtab") << "backtab";
    QTest::newRow("by a click") << "click";
}

void TestDrill::caretAtStartOnFocus()
{
    QFETCH(QString, how);
    Form3Fixture f;
    QVERIFY(f.showActive());
    QLineEdit *box = f.text("Text3");
    QTest::keyClicks(box, QStringLiteral("42"));
    QCOMPARE(box->cursorPosition(), 2);
    if (how == QLatin1String("tab")) {
        f.control("Text4")->setFocus(); // last in the tab order: Tab wraps round to the answer box
        QTest::keyClick(f.control("Text4"), Qt::Key_Tab);
    } else if (how == QLatin1String("backtab")) {
        f.button("Command2")->setFocus();
        QTest::keyClick(f.button("Command2"), Qt::Key_Backtab);
    } else {
        f.button("Command2")->setFocus();
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() - 4, box->height() / 2));
    }
    QCOMPARE(QApplication::focusWidget(), box);
    QCOMPARE(box->text(), QStringLiteral("42"));
    QCOMPARE(box->cursorPosition(), 0);
    QVERIFY(!box->hasSelectedText());
}

void TestDrill::journalLinesInTheirOrder()
{
    // Three answers given before the window has had a moment to repaint: the file is left
    // alone until then, and then holds every answer, in the order given.
    Form3Fixture f;
    QVERIFY(f.showActive());
    QList<QStringList> given;
    for (const QString &entry : {rightAnswer(f), QStringLiteral("1"), QStringLiteral("07")}) {
        given.append({f.text("Text1")->text(), f.text("Text2")->text(), entry});
        checkByEnter(f, entry);
    }
    QVERIFY(!QFile::exists(f.dir.filePath(QStringLiteral("journal.csv"))));
    QTRY_COMPARE(readJournal(f.dir.filePath(QStringLiteral("journal.csv"))).entries.size(), 3);
    const QList<JournalEntry> lines = readJournal(f.dir.filePath(QStringLiteral("journal.csv"))).entries;
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(QString::number(lines[i].factorA), given[i][0]);
        QCOMPARE(QString::number(lines[i].factorB), given[i][1]);
        QCOMPARE(lines[i].entry, given[i][2]);
        QCOMPARE(lines[i].right, i == 0);
    }
}

void TestDrill::journalLineKeptWhenTheWindowGoes()
{
    // The program may end straight after an answer (Esc in the results window): the answer
    // still reaches the file.
    Form3Fixture f;
    QVERIFY(f.showActive());
    const QString a = f.text("Text1")->text();
    const QString b = f.text("Text2")->text();
    checkByEnter(f, QStringLiteral("5"));
    f.form.reset();
    const JournalReadout journal = readJournal(f.dir.filePath(QStringLiteral("journal.csv")));
    QCOMPARE(journal.entries.size(), 1);
    QCOMPARE(QString::number(journal.entries[0].factorA), a);
    QCOMPARE(QString::number(journal.entries[0].factorB), b);
    QCOMPARE(journal.entries[0].entry, QStringLiteral("5"));
}

QTEST_MAIN(TestDrill)
#include "tst_drill.moc"
