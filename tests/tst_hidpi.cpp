#include "form3fixture.h"

#include "common/clickablepicture.h"
#include "common/handcursor.h"
#include "common/pictures.h"

#include <QPointer>
#include <QScreen>
#include <QWindow>

// The pictures, the keypad digits, the window icon and the hand pointer on screens of
// different device pixel ratios. The same test runs at 100 %, 150 % and 200 %
// (QT_SCALE_FACTOR, set for each run in CMake) and once with two screens of ratio 1 and 2.
// Whatever the ratio, the screen must show the artwork drawn for it pixel for pixel: at
// 100 % the 32 x 32 files exactly as before, at 200 % the 64 x 64 files, never a blow-up.

namespace {

// Pixels only: a pixmap keeps no colour in its clear pixels, and its ratio is compared apart.
QImage premultiplied(const QImage &image)
{
    QImage pixels = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    pixels.setDevicePixelRatio(1.0);
    return pixels;
}

QImage resource(const QString &name, bool twice)
{
    return premultiplied(QImage(QStringLiteral(":/pictures/%1%2.png").arg(name, twice ? "@2x" : "")));
}

// The artwork a picture should show as at a ratio, in device pixels: the 1x file at 1, the
// 2x file at 2, the 2x file smoothly scaled to the screen's pixels in between.
QImage expectedArt(const QString &name, qreal ratio)
{
    if (ratio <= 1.0)
        return resource(name, false);
    QImage twice = resource(name, true);
    if (ratio == 2.0)
        return twice;
    const int side = qRound(32 * ratio);
    return premultiplied(twice.scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

// Each pixel of a 32 x 32 picture doubled: what a blurred-free but coarse blow-up would show.
QImage blownUp(const QString &name)
{
    return resource(name, false).scaled(64, 64, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

// The artwork's opaque pixels that fall inside an image of the given size when its top-left
// corner stands at the offset.
int opaquePixels(const QImage &art, QPoint offset = QPoint(0, 0), QSize within = QSize())
{
    const QRect inside(QPoint(0, 0), within.isValid() ? within : art.size());
    int count = 0;
    for (int y = 0; y < art.height(); ++y) {
        for (int x = 0; x < art.width(); ++x)
            count += qAlpha(art.pixel(x, y)) == 255 && inside.contains(offset + QPoint(x, y));
    }
    return count;
}

// How many of the artwork's opaque pixels differ in the screen image when the artwork's
// top-left corner stands at the offset.
int mismatches(const QImage &screen, const QImage &art, QPoint offset)
{
    int count = 0;
    for (int y = 0; y < art.height(); ++y) {
        for (int x = 0; x < art.width(); ++x) {
            const QRgb want = art.pixel(x, y);
            const QPoint at = offset + QPoint(x, y);
            if (qAlpha(want) == 255 && screen.valid(at) && screen.pixel(at) != want)
                ++count;
        }
    }
    return count;
}

// Looks for the artwork in the part of a window's image (device pixels) where a widget
// stands: the fewest opaque pixels that differ at any placement inside the widget. Only the
// pixels inside the window count, for a picture that the window's edge cuts off.
int bestMatch(const QImage &windowImage, const QRect &widgetRect, const QImage &art)
{
    int best = opaquePixels(art);
    for (int y = widgetRect.top(); y + art.height() <= widgetRect.bottom() + 1; ++y) {
        for (int x = widgetRect.left(); x + art.width() <= widgetRect.right() + 1; ++x)
            best = qMin(best, mismatches(windowImage, art, QPoint(x, y)));
    }
    return best;
}

// The window as the screen shows it, and where a control of it lies there, in device pixels.
QImage shown(QWidget *window)
{
    return premultiplied(window->grab().toImage());
}

QRect deviceRect(QWidget *control)
{
    const qreal ratio = control->devicePixelRatioF();
    const QRect logical(control->mapTo(control->window(), QPoint(0, 0)), control->size());
    return QRectF(QPointF(logical.topLeft()) * ratio, QSizeF(logical.size()) * ratio).toAlignedRect();
}

void expectArtShown(QWidget *control, const QString &name)
{
    const qreal ratio = control->devicePixelRatioF();
    const QImage art = expectedArt(name, ratio);
    QVERIFY2(opaquePixels(art) > 100, qPrintable(name));
    const QImage window = shown(control->window());
    const QRect place = deviceRect(control);
    // Most of the picture is on show, so that the comparison below means something.
    QVERIFY2(opaquePixels(art, place.topLeft(), window.size()) > opaquePixels(art) * 9 / 10, qPrintable(name));
    const int wrong = bestMatch(window, place, art);
    QVERIFY2(wrong == 0,
             qPrintable(QStringLiteral("%1 at ratio %2: %3 of its %4 opaque pixels are not drawn as the "
                                       "artwork for this ratio")
                            .arg(name)
                            .arg(ratio)
                            .arg(wrong)
                            .arg(opaquePixels(art))));
    if (ratio == 2.0) {
        // The comparison tells the fine artwork from a blow-up of the coarse one.
        QVERIFY(mismatches(blownUp(name), art, QPoint(0, 0)) > 50);
    }
}

// The ratio this run was started for.
qreal requestedRatio()
{
    bool ok = false;
    const qreal factor = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble(&ok);
    return ok ? factor : 1.0;
}

} // namespace

class TestHiDpi : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void keypadDigits_data();
    void keypadDigits();
    void mainWindowPicture();
    void settingsPictures_data();
    void settingsPictures();
    void windowIcon();
    void handPointer();
    void handPointerOverControls_data();
    void handPointerOverControls();
    void pictureFollowsScreen();
};

void TestHiDpi::initTestCase()
{
    QApplication::setStyle(QStringLiteral("Fusion"));
    // The run really has the ratio it was started for.
    if (QGuiApplication::screens().size() == 1)
        QCOMPARE(QGuiApplication::primaryScreen()->devicePixelRatio(), requestedRatio());
}

void TestHiDpi::keypadDigits_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("picture");
    const char *buttons[] = {"Command11", "Command1", "Command3", "Command4", "Command5",
                             "Command6",  "Command7", "Command8", "Command9", "Command10"};
    for (int digit = 0; digit < 10; ++digit)
        QTest::addRow("digit %d", digit) << buttons[digit] << QStringLiteral("digit%1").arg(digit);
}

void TestHiDpi::keypadDigits()
{
    QFETCH(QString, button);
    QFETCH(QString, picture);
    Form3Fixture f;
    QVERIFY(f.showActive());
    expectArtShown(f.button(button.toLatin1().constData()), picture);
}

void TestHiDpi::mainWindowPicture()
{
    Form3Fixture f;
    QVERIFY(f.showActive());
    auto *settings = f.control<ClickablePicture>("Image1");
    expectArtShown(settings, QStringLiteral("settings"));
    // The picture keeps its size of 32 x 32 in the window's own units.
    QCOMPARE(settings->pixmap().deviceIndependentSize(), QSizeF(32, 32));
}

void TestHiDpi::settingsPictures_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("picture");
    QTest::newRow("about: the pupil's head") << "Image2"
                                             << "head";
    QTest::newRow("exit: the door") << "Image1"
                                    << "exit";
}

void TestHiDpi::settingsPictures()
{
    QFETCH(QString, name);
    QFETCH(QString, picture);
    Form3Fixture f;
    QVERIFY(f.showActive());
    QTest::mouseClick(f.control("Image1"), Qt::LeftButton);
    QPointer<QWidget> settings = f.form->settingsWindow();
    QVERIFY(settings);
    QVERIFY(QTest::qWaitForWindowExposed(settings.data()));
    auto *control = settings->findChild<ClickablePicture *>(name);
    QVERIFY(control);
    expectArtShown(control, picture);
    QCOMPARE(control->pixmap().deviceIndependentSize(), QSizeF(32, 32));
}

void TestHiDpi::windowIcon()
{
    Form3Fixture f;
    const QIcon icon = f.form->windowIcon();
    const qreal ratio = qApp->devicePixelRatio();
    // At 100 % the window system is offered the 32 x 32 icon alone, as before; at 200 % the
    // 64 x 64 one too, and at 150 % one of 48 x 48 besides.
    QList<QSize> sizes{QSize(32, 32)};
    if (ratio > 1.0)
        sizes.append(QSize(64, 64));
    if (ratio > 1.0 && ratio != 2.0)
        sizes.append(QSize(qRound(32 * ratio), qRound(32 * ratio)));
    QCOMPARE(icon.availableSizes(), sizes);
    QCOMPARE(premultiplied(icon.pixmap(QSize(32, 32), 1.0).toImage()), resource(QStringLiteral("calculator"), false));
    if (ratio > 1.0) {
        const QPixmap fine = icon.pixmap(QSize(32, 32), ratio);
        QCOMPARE(fine.devicePixelRatio(), ratio);
        QCOMPARE(premultiplied(fine.toImage()), expectedArt(QStringLiteral("calculator"), ratio));
    }
}

void TestHiDpi::handPointer()
{
    const qreal ratio = qApp->devicePixelRatio();
    const QCursor hand = handCursor();
    QCOMPARE(hand.shape(), Qt::BitmapCursor);
    const QImage image = premultiplied(hand.pixmap().toImage());
    QCOMPARE(hand.pixmap().devicePixelRatio(), ratio);
    QCOMPARE(hand.pixmap().deviceIndependentSize(), QSizeF(32, 32));
    if (ratio <= 1.0) {
        QCOMPARE(image, resource(QStringLiteral("hand"), false));
        QCOMPARE(hand.hotSpot(), QPoint(7, 1));
    } else if (ratio == 2.0) {
        QCOMPARE(image, resource(QStringLiteral("hand"), true));
        // Qt's X11 code passes the hot spot on as it stands, in the pixmap's own pixels.
        QCOMPARE(hand.hotSpot(), QPoint(14, 2));
    }
    // Whatever the ratio: black, white and clear only, and the hot spot on the top edge of
    // the fingertip, a black outline pixel with nothing above it.
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            QVERIFY2(p == 0 || p == qRgba(0, 0, 0, 255) || p == qRgba(255, 255, 255, 255),
                     qPrintable(QStringLiteral("pixel %1,%2 is #%3").arg(x).arg(y).arg(p, 8, 16, QLatin1Char('0'))));
        }
    }
    const QPoint tip = hand.hotSpot();
    QCOMPARE(image.pixel(tip), qRgba(0, 0, 0, 255));
    QCOMPARE(image.pixel(tip - QPoint(0, 1)), QRgb(0));
    QCOMPARE(image.pixel(tip + QPoint(0, qRound(3 * ratio))), qRgba(255, 255, 255, 255));
}

void TestHiDpi::handPointerOverControls_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("check button") << "Command2";
    QTest::newRow("keypad 1") << "Command1";
    QTest::newRow("keypad 0") << "Command11";
    QTest::newRow("settings picture") << "Image1";
}

// Every control with the hand carries the one pointer checked above.

void TestHiDpi::handPointerOverControls()
{
    QFETCH(QString, name);
    Form3Fixture f;
    const QCursor cursor = f.control(name.toLatin1().constData())->cursor();
    const QCursor expected = handCursor();
    QCOMPARE(cursor.shape(), Qt::BitmapCursor);
    QCOMPARE(cursor.hotSpot(), expected.hotSpot());
    QCOMPARE(cursor.pixmap().devicePixelRatio(), expected.pixmap().devicePixelRatio());
    QCOMPARE(premultiplied(cursor.pixmap().toImage()), premultiplied(expected.pixmap().toImage()));
}

void TestHiDpi::pictureFollowsScreen()
{
    QScreen *ordinary = nullptr;
    QScreen *fine = nullptr;
    for (QScreen *screen : QGuiApplication::screens()) {
        if (screen->devicePixelRatio() == 1.0)
            ordinary = screen;
        else if (screen->devicePixelRatio() == 2.0)
            fine = screen;
    }
    if (!ordinary || !fine)
        QSKIP("needs a screen at 100 % and one at 200 % (the run with the two-screen configuration)");
    Form3Fixture f;
    f.form->setScreen(ordinary);
    QVERIFY(f.showActive());
    QCOMPARE(f.form->screen(), ordinary);
    auto *settings = f.control<ClickablePicture>("Image1");
    QCOMPARE(settings->pixmap().devicePixelRatio(), 1.0);
    expectArtShown(settings, QStringLiteral("settings"));
    expectArtShown(f.button("Command1"), QStringLiteral("digit1"));

    f.form->windowHandle()->setScreen(fine);
    QTRY_COMPARE(settings->pixmap().devicePixelRatio(), 2.0);
    QCOMPARE(settings->devicePixelRatioF(), 2.0);
    expectArtShown(settings, QStringLiteral("settings"));
    // The keypad's icons hold both files and follow by themselves.
    expectArtShown(f.button("Command1"), QStringLiteral("digit1"));

    f.form->windowHandle()->setScreen(ordinary);
    QTRY_COMPARE(settings->pixmap().devicePixelRatio(), 1.0);
    expectArtShown(settings, QStringLiteral("settings"));
}

QTEST_MAIN(TestHiDpi)
#include "tst_hidpi.moc"
