// The drill's counting without a window: the verdicts, the counters over whole cycles of 99
// tests, the series end, the restart and the focus rule, for many series lengths.
#include "core/answercheck.h"
#include "core/drillengine.h"

#include <QtTest>

namespace {

// Each call hands back a fresh engine whose series has already begun, so no count carries over
// from one test to another. Seed 7 stands in for tests that do not care which question they get.
DrillEngine startedEngine(quint64 seed = 7)
{
    // A clock that stands still: the draw must not depend on it.
    DrillEngine engine(QuestionGenerator([] { return 43210.5f; }, RandomGenerator(seed)));
    engine.start();
    return engine;
}

// Works from the factors on show at this moment, so it has to be called before check() draws the
// next question: with 7 and 8 it gives "56", plain digits without a leading zero.
QString rightAnswer(const DrillEngine &engine)
{
    return QString::number(engine.factorA().toInt() * engine.factorB().toInt());
}

} // namespace

// Makes the enum known to Qt's metatype system, so that it can be a column type in entries_data().
// The macro has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(DrillEngine::Verdict)

class TestDrillEngine : public QObject
{
    Q_OBJECT

private slots:
    void start();
    void productOfFactors_data();
    void productOfFactors();
    void entries_data();
    void entries();
    void invalidKeepsEverything_data();
    void invalidKeepsEverything();
    void wholeCycles_data();
    void wholeCycles();
};

void TestDrillEngine::start()
{
    const DrillEngine engine = startedEngine();
    QCOMPARE(engine.testNumber(), qint16(1));
    QCOMPARE(engine.errorCount(), qint16(0));
    QVERIFY(!engine.resultsShown());
    // Both anchors are needed: without them a factor such as "12" would pass because of its 2.
    QVERIFY(QRegularExpression(QStringLiteral("^[2-8]$")).match(engine.factorA()).hasMatch());
    QVERIFY(QRegularExpression(QStringLiteral("^[2-8]$")).match(engine.factorB()).hasMatch());
}

void TestDrillEngine::productOfFactors_data()
{
    // All four columns are text. productText() reads the factors by the rules of the named locale,
    // and the last column is the exact text it has to return.
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("product");

    QTest::newRow("7 x 8") << "7"
                           << "8"
                           << "C"
                           << "56";
    QTest::newRow("8 x 7") << "8"
                           << "7"
                           << "C"
                           << "56";
    QTest::newRow("2 x 2") << "2"
                           << "2"
                           << "C"
                           << "4";
    QTest::newRow("blanks around a factor") << " 3"
                                            << "6 "
                                            << "C"
                                            << "18";
    // 2.5 x 4 is a whole number and has to come out as "10", with no decimal part left over from
    // the factor.
    QTest::newRow("a decimal point in C") << "2.5"
                                          << "4"
                                          << "C"
                                          << "10";
    QTest::newRow("a decimal comma in Russian") << "2,5"
                                                << "4"
                                                << "ru_RU"
                                                << "10";
    // The Russian locale separates decimals with a comma, so "2.5" cannot be read there and counts
    // 0; 0 x 4 gives "0". The row above holds the same factor written in the Russian way.
    QTest::newRow("a point is no number in Russian") << "2.5"
                                                     << "4"
                                                     << "ru_RU"
                                                     << "0";
    QTest::newRow("a factor that is no number counts 0") << "x"
                                                         << "4"
                                                         << "C"
                                                         << "0";
}

void TestDrillEngine::productOfFactors()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, locale);
    QFETCH(QString, product);
    QCOMPARE(productText(first, second, QLocale(locale)), product);
}

void TestDrillEngine::entries_data()
{
    // How an entry is written, with %1 for the right product.
    QTest::addColumn<QString>("entry");
    QTest::addColumn<DrillEngine::Verdict>("verdict");
    QTest::newRow("the product is right") << "%1" << DrillEngine::Verdict::Right;
    // For a product of 56 this types "056": the same value, yet wrong. The answer is compared as
    // text, not as a number.
    QTest::newRow("a leading zero is wrong") << "0%1" << DrillEngine::Verdict::Wrong;
    QTest::newRow("a leading blank is wrong") << " %1" << DrillEngine::Verdict::Wrong;
    QTest::newRow("a trailing letter is wrong") << "%1a" << DrillEngine::Verdict::Wrong;
    QTest::newRow("a trailing point is wrong") << "%1." << DrillEngine::Verdict::Wrong;
    // The smallest product is 2 x 2 = 4 and the largest 8 x 8 = 64, so neither 1 nor 99 can be
    // right for any question, though both lie within the accepted range.
    QTest::newRow("1 is valid and wrong") << "1" << DrillEngine::Verdict::Wrong;
    QTest::newRow("99 is valid and wrong") << "99" << DrillEngine::Verdict::Wrong;
}

void TestDrillEngine::entries()
{
    QFETCH(QString, entry);
    QFETCH(DrillEngine::Verdict, verdict);
    // Every seed gives another question; the verdict holds for each.
    for (quint64 seed = 1; seed <= 40; ++seed) {
        // A new engine for each seed makes this entry the first check of its series, which is why
        // the test number must be 2 afterwards and the error count 0 or 1.
        DrillEngine engine = startedEngine(seed);
        // The factors and the product are copied now, because the wrong-answer line and product()
        // still speak of this question after check() has moved on.
        const QString a = engine.factorA();
        const QString b = engine.factorB();
        const QString product = rightAnswer(engine);
        // Entries without a %1 skip arg(), which would warn about the missing place marker.
        const QString typed = entry.contains(QLatin1String("%1")) ? entry.arg(product) : entry;
        const auto outcome = engine.check(typed, 99);
        const QByteArray where = QStringLiteral("%1 x %2, entry \"%3\"").arg(a, b, typed).toUtf8();
        QVERIFY2(outcome.verdict == verdict, where);
        // product() and answer() belong to the question just judged, not to the new one.
        QCOMPARE(engine.product(), product);
        QCOMPARE(engine.answer(), typed);
        QCOMPARE(engine.testNumber(), qint16(2));
        if (verdict == DrillEngine::Verdict::Right) {
            QCOMPARE(outcome.verdictLine, QStringLiteral("Молодец, Правильно ! Введите следующий ответ !"));
            QCOMPARE(engine.errorCount(), qint16(0));
        } else {
            QCOMPARE(outcome.verdictLine,
                     QStringLiteral("Неправильно !    %1 x %2 = %3   Продолжайте !").arg(a, b, product));
            QCOMPARE(engine.errorCount(), qint16(1));
        }
    }
}

void TestDrillEngine::invalidKeepsEverything_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("afterResults"); // a results window has been shown already
    // Each entry runs twice, on a fresh engine and after an ended series. The suffix keeps the row
    // names apart, as in "0" and "0, after a series".
    for (const bool after : {false, true}) {
        const char *when = after ? ", after a series" : "";
        QTest::newRow(qPrintable(QStringLiteral("empty%1").arg(QLatin1String(when)))) << "" << after;
        QTest::newRow(qPrintable(QStringLiteral("0%1").arg(QLatin1String(when)))) << "0" << after;
        QTest::newRow(qPrintable(QStringLiteral("00%1").arg(QLatin1String(when)))) << "00" << after;
        QTest::newRow(qPrintable(QStringLiteral("-5%1").arg(QLatin1String(when)))) << "-5" << after;
        // A number has to come first: "a5" is refused, while a product with a letter behind it is
        // accepted and judged wrong in entries_data().
        QTest::newRow(qPrintable(QStringLiteral("a5%1").arg(QLatin1String(when)))) << "a5" << after;
        QTest::newRow(qPrintable(QStringLiteral("100%1").arg(QLatin1String(when)))) << "100" << after;
        QTest::newRow(qPrintable(QStringLiteral("blanks%1").arg(QLatin1String(when)))) << "  " << after;
    }
}

void TestDrillEngine::invalidKeepsEverything()
{
    QFETCH(QString, entry);
    QFETCH(bool, afterResults);
    DrillEngine engine = startedEngine();
    if (afterResults) {
        // A series of one test ends at its first check. The entry 1 is valid but wrong, so the
        // engine then stands at test 2 with one error.
        QVERIFY(engine.check(QStringLiteral("1"), 1).seriesEnded);
        QVERIFY(engine.resultsShown());
    }
    const qint16 test = engine.testNumber();
    const qint16 errors = engine.errorCount();
    const QString a = engine.factorA();
    const QString b = engine.factorB();
    // The series length is set to the current test number, 1 or 2, so a judged entry would end the
    // series right here.
    const auto outcome = engine.check(entry, qint16(test));
    QVERIFY(outcome.verdict == DrillEngine::Verdict::Invalid);
    QCOMPARE(outcome.verdictLine, QStringLiteral("Вы ввели неверные данные!   Повторите ввод!"));
    QVERIFY(!outcome.seriesEnded); // not even at the test that would end the series
    QVERIFY(!outcome.restarted);
    QVERIFY(outcome.focusAnswerBox); // always, even after a results window
    QCOMPARE(engine.testNumber(), test);
    QCOMPARE(engine.errorCount(), errors);
    QCOMPARE(engine.factorA(), a);
    QCOMPARE(engine.factorB(), b);
}

void TestDrillEngine::wholeCycles_data()
{
    QTest::addColumn<int>("testCount");
    QTest::addColumn<int>("checks");
    // 230 checks are two cycles of 99 and 32 more. The series ends at checks 10, 109 and 208, once
    // in each cycle.
    QTest::newRow("series of 10, into the third cycle") << 10 << 230;
    QTest::newRow("series of 99") << 99 << 200;
    QTest::newRow("series of 1") << 1 << 120;
    QTest::newRow("series of 50") << 50 << 160;
    // The test number runs from 1 to 99, so a length of 0, 100 or -1 is never met. 120 checks
    // still carry each of these rows over the restart.
    QTest::newRow("0 never ends a series") << 0 << 120;
    QTest::newRow("100 never ends a series") << 100 << 120;
    QTest::newRow("-1 never ends a series") << -1 << 120;
}

void TestDrillEngine::wholeCycles()
{
    QFETCH(int, testCount);
    QFETCH(int, checks);
    DrillEngine engine = startedEngine();
    // A small model of the counters runs beside the engine: the test on show, the errors so far,
    // and whether results have been shown. It is compared after each check.
    int test = 1;
    int errors = 0;
    bool shown = false;
    for (int check = 1; check <= checks; ++check) {
        // Wrong at every third check, right otherwise.
        const bool wrong = check % 3 == 0;
        const auto outcome = engine.check(wrong ? QStringLiteral("1") : rightAnswer(engine), qint16(testCount));
        const QByteArray where = QByteArray("check ") + QByteArray::number(check);
        errors += wrong;
        // Taken before the model moves on, because the series ends at the test just answered. It
        // must be an equality: with "at least", a series of 10 would end again at test 11.
        const bool ends = test == testCount;
        QVERIFY2(outcome.seriesEnded == ends, where);
        if (ends) {
            // The results include the test just judged: a series of 10 reports 10 tests and 3
            // errors, from the third, sixth and ninth checks.
            QCOMPARE(outcome.seriesTests, qint16(test));
            QCOMPARE(outcome.seriesErrors, qint16(errors));
            shown = true;
        }
        // The restart depends on test 99 alone, whatever the series length; with a length of 99
        // the series end and the restart fall on the same check.
        QVERIFY2(outcome.restarted == (test == 99), where);
        if (test == 99) {
            // Zero, because the increment below brings it to 1, the first test of the new cycle.
            test = 0;
            errors = 0;
            // The start prompt replaces the verdict here. Check 99 is a wrong one, so even a wrong
            // answer goes without its usual line.
            QCOMPARE(outcome.verdictLine, QStringLiteral("Введите ответ и нажмите проверку !"));
        }
        ++test;
        QVERIFY2(engine.testNumber() == test, where);
        QVERIFY2(engine.errorCount() == errors, where);
        // Each judged test adds at most one error, so at test 2 there can be one error but not
        // two.
        QVERIFY2(engine.errorCount() < engine.testNumber(), where);
        // Once set, the flag survives the restart, and from then on check() no longer asks for the
        // focus in the answer box.
        QCOMPARE(engine.resultsShown(), shown);
        QVERIFY2(outcome.focusAnswerBox == !shown, where);
    }
}

// A core application is enough, as no widget is used. The moc include has to follow because the
// Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestDrillEngine)
#include "tst_drillengine.moc"
