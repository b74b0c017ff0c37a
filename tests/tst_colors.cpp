/*
 * Checks the colour code in common/colors.h without opening a window. A table of backgrounds pins
 * both the contrast of black on each and the caption colour chosen for it, so a wrong choice can
 * be told from a wrong measurement. The remaining tests pin the end points of contrast and
 * luminance, then recompute the luminance of each single-channel colour from the formula. The
 * tests share no state and can run in any order.
 */
#include "common/colors.h"

#include <QtTest>

#include <cmath>

// The contrast rule for the captions on the main window's background, and the colour
// conversions it starts from.
class TestColors : public QObject
{
    Q_OBJECT

private slots:
    void captionColor_data();
    void captionColor();
    void contrastIsSymmetric();
    void luminanceOfEveryChannelValue();
};

void TestColors::captionColor_data()
{
    QTest::addColumn<qint32>("background"); // 0x00BBGGRR, as the options file holds it
    QTest::addColumn<double>("contrast");   // of black on it
    QTest::addColumn<QColor>("caption");

    const QColor black(0, 0, 0), white(255, 255, 255);
    QTest::newRow("black") << qint32(0x000000) << 1.0 << white;
    // Blue sits in the high byte: 0x800000 is QColor(0, 0, 128), while 0x000080 below is maroon.
    QTest::newRow("navy") << qint32(0x800000) << 1.31 << white;
    QTest::newRow("blue") << qint32(0xFF0000) << 2.44 << white;
    QTest::newRow("dark green 0,100,0") << qint32(0x006400) << 2.82 << white;
    QTest::newRow("green 0,128,0") << qint32(0x008000) << 4.09 << white;
    QTest::newRow("maroon") << qint32(0x000080) << 1.92 << white;
    // This pair brackets the switch: one grey step moves the contrast from 4.49 to 4.56 and the
    // caption from white to black.
    QTest::newRow("grey 116: just below 4.5") << qint32(0x747474) << 4.49 << white;
    QTest::newRow("grey 117: just above 4.5") << qint32(0x757575) << 4.56 << black;
    QTest::newRow("the default red") << qint32(0x0000FF) << 5.25 << black;
    QTest::newRow("magenta") << qint32(0xFF00FF) << 6.70 << black;
    QTest::newRow("cyan") << qint32(0xFFFF00) << 16.75 << black;
    QTest::newRow("yellow") << qint32(0x00FFFF) << 19.56 << black;
    QTest::newRow("white") << qint32(0xFFFFFF) << 21.0 << black;
}

void TestColors::captionColor()
{
    QFETCH(qint32, background);
    QFETCH(double, contrast);
    QFETCH(QColor, caption);
    const QColor colour = colorFromBgr(background);
    const double measured = contrastRatio(colour, Qt::black);
    // The table holds two decimals, so rounding alone can put it 0.005 off.
    QVERIFY2(qAbs(measured - contrast) < 0.006, qPrintable(QString::number(measured, 'f', 4)));
    QCOMPARE(captionColorOn(colour), caption);
}

void TestColors::contrastIsSymmetric()
{
    QCOMPARE(contrastRatio(Qt::white, Qt::black), contrastRatio(Qt::black, Qt::white));
    QCOMPARE(contrastRatio(QColor(255, 0, 0), QColor(255, 0, 0)), 1.0);
    // QCOMPARE's tolerance for doubles is relative, so against 0.0 it accepts only zero.
    QCOMPARE(relativeLuminance(Qt::black), 0.0);
    QCOMPARE(relativeLuminance(Qt::white), 1.0);
}

// The luminance comes from a table of each channel value's linear light: every entry against
// the formula it stands for, in each of the three channels.
void TestColors::luminanceOfEveryChannelValue()
{
    for (int value = 0; value < 256; ++value) {
        const double c = value / 255.0;
        // The branches meet between 10 (10 / 255 = 0.0392, linear) and 11 (0.0431, power).
        const double linear = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        const double weights[3] = {0.2126, 0.7152, 0.0722};
        // With the other two channels at 0, the luminance is one weight times the linear value.
        const QColor colours[3] = {QColor(value, 0, 0), QColor(0, value, 0), QColor(0, 0, value)};
        for (int channel = 0; channel < 3; ++channel) {
            const double luminance = relativeLuminance(colours[channel]);
            const double expected = weights[channel] * linear;
            const QString shown = QStringLiteral("channel %1, value %2: %3 against %4")
                                      .arg(channel)
                                      .arg(value)
                                      .arg(luminance, 0, 'g', 17)
                                      .arg(expected, 0, 'g', 17);
            // The tolerance scales with the expected value, so dark entries are held as tightly as
            // bright ones, and value 0 must give exactly 0.
            QVERIFY2(std::abs(luminance - expected) <= 1e-14 * expected, qPrintable(shown));
        }
    }
}

QTEST_GUILESS_MAIN(TestColors)
#include "tst_colors.moc"
