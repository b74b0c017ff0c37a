#include "core/questiongenerator.h"
#include "timezone.h"

#include <QtTest>

#include <array>

class TestQuestionGenerator : public QObject
{
    Q_OBJECT

private slots:
    void everyPairEquallyLikely_data();
    void everyPairEquallyLikely();
    void reseedMixesTheClock();
    void attemptsAverage();
    void timeOfDayIsLocal_data();
    void timeOfDayIsLocal();
};

void TestQuestionGenerator::everyPairEquallyLikely_data()
{
    QTest::addColumn<bool>("frozenClock");
    QTest::newRow("clock ticking") << false;
    // Many questions within one tick of the clock: they must not repeat.
    QTest::newRow("clock standing still") << true;
}

void TestQuestionGenerator::everyPairEquallyLikely()
{
    QFETCH(bool, frozenClock);
    float now = 43200.0f;
    QuestionGenerator generator([&now, frozenClock] { return frozenClock ? now : (now += 0.001f); },
                                RandomGenerator(20021225));

    constexpr int kDraws = 49 * 4000;
    std::array<std::array<int, 10>, 10> pairs{};
    std::array<int, 10> first{}, second{};
    for (int i = 0; i < kDraws; ++i) {
        const Factors f = generator.draw();
        QVERIFY2(f.a >= 2 && f.a <= 8 && f.b >= 2 && f.b <= 8, qPrintable(QStringLiteral("%1 x %2").arg(f.a).arg(f.b)));
        ++pairs[f.a][f.b];
        ++first[f.a];
        ++second[f.b];
    }

    // Chi-square over the 49 pairs (48 degrees of freedom): 99.99 % of fair samples stay
    // below 95; a skew of a few per cent between pairs would exceed it. The seed is fixed,
    // so the test gives the same answer every run.
    const double expectedPair = kDraws / 49.0;
    double chiSquare = 0;
    for (int a = 2; a <= 8; ++a) {
        for (int b = 2; b <= 8; ++b) {
            const double d = pairs[a][b] - expectedPair;
            chiSquare += d * d / expectedPair;
        }
    }
    QVERIFY2(chiSquare < 95.0, qPrintable(QString::number(chiSquare)));

    for (int v = 2; v <= 8; ++v) {
        QVERIFY2(qAbs(first[v] - kDraws / 7.0) < kDraws / 7.0 * 0.03, qPrintable(QString::number(first[v])));
        QVERIFY2(qAbs(second[v] - kDraws / 7.0) < kDraws / 7.0 * 0.03, qPrintable(QString::number(second[v])));
    }
    // 3 x 5 as often as 5 x 3.
    QVERIFY(qAbs(pairs[3][5] - pairs[5][3]) < expectedPair * 0.15);
}

void TestQuestionGenerator::reseedMixesTheClock()
{
    // The same reading twice does not restart the sequence.
    RandomGenerator random(1);
    random.reseed(100.5f);
    const double a = random.nextFraction();
    random.reseed(100.5f);
    const double b = random.nextFraction();
    QVERIFY(a != b);

    // The reading does take part: two generators in the same state part ways on
    // different readings.
    RandomGenerator x(7), y(7);
    x.reseed(1.0f);
    y.reseed(2.0f);
    QVERIFY(x.nextFraction() != y.nextFraction());

    // Fractions stay within [0, 1).
    RandomGenerator z(3);
    for (int i = 0; i < 100000; ++i) {
        const double f = z.nextFraction();
        QVERIFY(f >= 0.0 && f < 1.0);
    }
}

void TestQuestionGenerator::attemptsAverage()
{
    // Each attempt reseeds from the clock: count the readings.
    int readings = 0;
    QuestionGenerator generator(
        [&readings] {
            ++readings;
            return 1.0f;
        },
        RandomGenerator(99));
    constexpr int kDraws = 20000;
    int attempts = 0;
    for (int i = 0; i < kDraws; ++i) {
        generator.draw();
        attempts += generator.attemptsOfLastDraw();
    }
    QCOMPARE(readings, attempts);
    // 81/49 = 1.653 attempts per question on average.
    QVERIFY2(qAbs(double(attempts) / kDraws - 81.0 / 49.0) < 0.03,
             qPrintable(QString::number(double(attempts) / kDraws)));
}

void TestQuestionGenerator::timeOfDayIsLocal_data()
{
    QTest::addColumn<QByteArray>("zone"); // a POSIX TZ value: no zone files needed
    QTest::newRow("UTC") << QByteArray("UTC0");
    QTest::newRow("half an hour off the hour") << QByteArray("IST-5:30");
    QTest::newRow("west of Greenwich") << QByteArray("EST5");
}

void TestQuestionGenerator::timeOfDayIsLocal()
{
    QFETCH(QByteArray, zone);
    const TimeZoneForTest inZone(zone);
    const int before = QTime::currentTime().msecsSinceStartOfDay();
    const float seconds = secondsSinceMidnight();
    const int after = QTime::currentTime().msecsSinceStartOfDay();
    if (after < before)
        QSKIP("midnight came between the readings");
    // A float holds the seconds of a day to within 8 ms.
    QVERIFY2(seconds >= before / 1000.0f - 0.01f && seconds <= after / 1000.0f + 0.01f,
             qPrintable(QStringLiteral("%1 s, local time between %2 and %3 ms").arg(seconds).arg(before).arg(after)));
}

QTEST_GUILESS_MAIN(TestQuestionGenerator)
#include "tst_questiongenerator.moc"
