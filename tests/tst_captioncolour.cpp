#include "settingsfixture.h"

#include <QImage>
#include <QLabel>

namespace {

// The labels that stand straight on the main window's background.
const char *const kCaptions[] = {"Label1", "Label2", "Label6", "Label5", "Label7", "Label3", "Label8"};

// How a label's caption came out in a picture of the whole window: the pixel farthest from
// the background, and how many pixels are within a few steps of a given colour.
struct Ink
{
    QColor farthest;
    int near = 0;
};

int distance(const QColor &a, const QColor &b)
{
    return qMax(qAbs(a.red() - b.red()), qMax(qAbs(a.green() - b.green()), qAbs(a.blue() - b.blue())));
}

Ink inkOf(const QImage &picture, const QRect &rect, const QColor &background, const QColor &expected)
{
    Ink ink;
    ink.farthest = background;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QColor pixel = picture.pixelColor(x, y);
            if (distance(pixel, background) > distance(ink.farthest, background))
                ink.farthest = pixel;
            if (distance(pixel, expected) <= 8)
                ++ink.near;
        }
    }
    return ink;
}

// Every caption of the window, as drawn, in the expected colour on the background.
void expectCaptionsDrawn(Form3 *form, const QColor &background, const QColor &expected)
{
    const QImage picture = form->grab().toImage();
    QCOMPARE(picture.pixelColor(2, 2), background);
    for (const char *name : kCaptions) {
        auto *label = form->findChild<QLabel *>(QLatin1String(name));
        QVERIFY(label);
        QCOMPARE(label->palette().color(QPalette::WindowText), expected);
        const Ink ink = inkOf(picture, label->geometry(), background, expected);
        QVERIFY2(distance(ink.farthest, expected) <= 8,
                 qPrintable(QStringLiteral("%1 on %2 is drawn in %3, not %4")
                                .arg(QLatin1String(name), background.name(), ink.farthest.name(), expected.name())));
        // The caption's strokes themselves, not a stray pixel.
        QVERIFY2(ink.near >= 5,
                 qPrintable(QStringLiteral("%1: %2 pixels of %3").arg(name).arg(ink.near).arg(expected.name())));
    }
}

} // namespace

// The captions on the main window's background: black as tabled, white where the pupil's
// colour would hide black, at the start and as soon as the colour is chosen in the settings.
class TestCaptionColour : public QObject
{
    Q_OBJECT

private slots:
    void atStart_data();
    void atStart();
    void chosenInSettings();
};

void TestCaptionColour::atStart_data()
{
    QTest::addColumn<QByteArray>("optionFile");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<QColor>("caption");
    const QColor black(0, 0, 0), white(255, 255, 255);
    QTest::newRow("black") << QByteArray("0,0,1,1,99\r\n") << black << white;
    QTest::newRow("navy") << QByteArray("8388608,0,1,1,99\r\n") << QColor(0, 0, 128) << white;
    QTest::newRow("dark green") << QByteArray("25600,0,1,1,99\r\n") << QColor(0, 100, 0) << white;
    QTest::newRow("the default red") << QByteArray() << QColor(255, 0, 0) << black;
    QTest::newRow("white") << QByteArray("16777215,0,1,1,99\r\n") << white << black;
}

void TestCaptionColour::atStart()
{
    QFETCH(QByteArray, optionFile);
    QFETCH(QColor, background);
    QFETCH(QColor, caption);
    Form3Fixture f(optionFile);
    QVERIFY(f.showActive());
    expectCaptionsDrawn(f.form.get(), background, caption);
}

void TestCaptionColour::chosenInSettings()
{
    SettingsFixture f(QByteArray("255,0,1,1,99\r\n"));
    QVERIFY(f.openSettings());
    const struct
    {
        const char *html;
        QColor background;
        QColor caption;
    } choices[] = {
        {"#000000", QColor(0, 0, 0), QColor(255, 255, 255)},
        {"#ffffff", QColor(255, 255, 255), QColor(0, 0, 0)},
        {"#000080", QColor(0, 0, 128), QColor(255, 255, 255)},
        {"#ff0000", QColor(255, 0, 0), QColor(0, 0, 0)},
    };
    for (const auto &choice : choices) {
        ColourVisit visit;
        ModalWatcher watcher({colourAnswer(QLatin1String(choice.html), &visit)});
        QTest::mouseClick(f.setting("Command1"), Qt::LeftButton);
        QVERIFY(visit.found);
        // Drawn so while the settings window is still open.
        QVERIFY(f.settings);
        expectCaptionsDrawn(f.form.get(), choice.background, choice.caption);
    }
    f.leave();
    QVERIFY(f.settingsGone());
    expectCaptionsDrawn(f.form.get(), QColor(255, 0, 0), QColor(0, 0, 0));
}

QTEST_MAIN(TestCaptionColour)
#include "tst_captioncolour.moc"
