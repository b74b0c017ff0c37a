// Captions drawn from a face loaded at another size: pixel for pixel what QPainter and QLabel
// draw in the caption's own font, measured as QFontMetrics measures it, and nothing drawn
// where the face cannot draw the caption that way.
#include "common/fonts.h"
#include "common/sharedface.h"
#include "common/sharedfacelabel.h"

#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QtTest>

namespace {

// The tests paint in black on this opaque red, so a pixel that drawing has touched, even a
// half-shaded glyph edge, differs from it. inkedPixels relies on that.
const QColor kBackground(255, 0, 0);

// The font whose face is shared. The other fonts are compared with it: 12 pt and bold, so a 24 pt
// bold font of the same family may use the face and a 12 pt regular one may not.
QFont source()
{
    return windowFont(kSansSerif, 12, true);
}

// Takes the size in logical pixels and allocates device pixels: 20 x 28 at ratio 1.5 becomes an
// image of 30 x 42. With the ratio set on the image, painters keep working in logical coordinates.
QImage blank(const QSize &size, qreal ratio)
{
    QImage image((QSizeF(size) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(kBackground);
    return image;
}

// Walks device pixels, since width() and height() of an image ignore its pixel ratio. The result
// is a guard against blank images, not a measure of the text.
int inkedPixels(const QImage &image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixelColor(x, y) != kBackground;
    return count;
}

} // namespace

class TestSharedFace : public QObject
{
    Q_OBJECT

private slots:
    void drawsAsQPainter_data();
    void drawsAsQPainter();
    void refusesWhatItCannotDraw_data();
    void refusesWhatItCannotDraw();
    void onlyTheSourcesFamilyAndWeight_data();
    void onlyTheSourcesFamilyAndWeight();
    void measuresAsQFontMetrics_data();
    void measuresAsQFontMetrics();
    void labelLooksAsQLabel_data();
    void labelLooksAsQLabel();
};

void TestSharedFace::drawsAsQPainter_data()
{
    QTest::addColumn<qreal>("points");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("flags");
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<qreal>("ratio");

    const int left = Qt::AlignLeft | Qt::AlignVCenter;
    // TextShowMnemonic alone must not make the face refuse. These captions hold no ampersand, so
    // the flag changes nothing in them; the refusal test has the caption where it does.
    const int centre = Qt::AlignCenter | Qt::TextShowMnemonic;
    const QString check = QStringLiteral("Проверка");
    const QString errors = QStringLiteral("Ошибок:");
    // Six captions at three ratios give 18 rows. The ratio of 1.5 matters because whole logical
    // positions can then fall between device pixels.
    for (const qreal ratio : {1.0, 1.5, 2.0}) {
        const QByteArray at = " at " + QByteArray::number(ratio * 100) + " %";
        QTest::newRow("X, 13.5 pt, left" + at) << 13.5 << QStringLiteral("X") << left << QRect(0, 0, 17, 25) << ratio;
        QTest::newRow("=, 24 pt, left" + at) << 24.0 << QStringLiteral("=") << left << QRect(0, 0, 17, 33) << ratio;
        QTest::newRow("check caption, 8.25 pt, centred" + at)
            << 8.25 << check << centre << QRect(2, 2, 69, 21) << ratio;
        QTest::newRow("error caption, 11.25 pt, wrapped" + at)
            << 11.25 << errors << (left | int(Qt::TextWordWrap)) << QRect(0, 0, 65, 17) << ratio;
        QTest::newRow("error caption, 18 pt, right and bottom" + at)
            << 18.0 << errors << int(Qt::AlignRight | Qt::AlignBottom) << QRect(3, 1, 120, 40) << ratio;
        // A 40 pixel box is too narrow for this caption, but without TextWordWrap that is no
        // ground for refusal: the face has to cut the text where QPainter cuts it.
        QTest::newRow("check caption, 12 pt, clipped by a narrow box" + at)
            << 12.0 << check << centre << QRect(1, 1, 40, 12) << ratio;
    }
}

void TestSharedFace::drawsAsQPainter()
{
    QFETCH(qreal, points);
    QFETCH(QString, text);
    QFETCH(int, flags);
    QFETCH(QRect, rect);
    QFETCH(qreal, ratio);

    const QFont font = windowFont(kSansSerif, points, true);
    // QRect::right() is x + width - 1, so adding 4 leaves three spare pixels beyond the box. For
    // QRect(3, 1, 120, 40) right() is 122 and the image is 126 wide. Ink spilled past the box
    // therefore shows in the comparison.
    const QSize size(rect.right() + 4, rect.bottom() + 4);

    QImage byQt = blank(size, ratio);
    {
        // The painter lives in its own block so that painting has ended before the image is read.
        QPainter painter(&byQt);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(rect, flags, text);
    }
    QImage byFace = blank(size, ratio);
    {
        // The face gets the image's own DPI, because the pixel size of a font given in points
        // depends on it. The painter below is given no font, as the face already carries it.
        const SharedFace face(source(), font, byFace.logicalDpiY());
        QVERIFY(!face.isNull());
        QPainter painter(&byFace);
        painter.setPen(Qt::black);
        QVERIFY(face.drawText(painter, rect, flags, text));
    }
    // Two blank images would also be equal, so the reference must hold some ink for the comparison
    // to mean anything.
    QVERIFY(inkedPixels(byQt) > 0);
    // The comparison has no tolerance: a single edge pixel of another shade fails the row.
    QCOMPARE(byFace, byQt);
}

void TestSharedFace::refusesWhatItCannotDraw_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("flags");
    QTest::addColumn<QRect>("rect");

    const int left = Qt::AlignLeft | Qt::AlignVCenter;
    QTest::newRow("empty") << QString() << left << QRect(0, 0, 60, 20);
    QTest::newRow("a mnemonic") << QStringLiteral("&Да") << int(left | Qt::TextShowMnemonic) << QRect(0, 0, 60, 20);
    QTest::newRow("two lines") << QStringLiteral("Тест\n№") << left << QRect(0, 0, 60, 40);
    QTest::newRow("two words") << QStringLiteral("Тест №") << left << QRect(0, 0, 60, 20);
    // QPainter would look for this character in a fallback font, which a single loaded face cannot
    // do.
    QTest::newRow("a character the face lacks") << QStringLiteral("中") << left << QRect(0, 0, 60, 20);
    // The same word at the same size is drawn in the 65 pixel box of drawsAsQPainter. At 20 pixels
    // with wrapping it has to be refused.
    QTest::newRow("wrapped and wider than its box")
        << QStringLiteral("Ошибок:") << int(left | Qt::TextWordWrap) << QRect(0, 0, 20, 40);
}

void TestSharedFace::refusesWhatItCannotDraw()
{
    QFETCH(QString, text);
    QFETCH(int, flags);
    QFETCH(QRect, rect);

    QImage image = blank(rect.size(), 1);
    const SharedFace face(source(), windowFont(kSansSerif, 11.25, true), image.logicalDpiY());
    // The face itself is usable here, so the refusal below comes from the text, the flags or the
    // box.
    QVERIFY(!face.isNull());
    QPainter painter(&image);
    painter.setPen(Qt::black);
    QVERIFY(!face.drawText(painter, rect, flags, text));
    painter.end();
    // A refusal must leave the image untouched, so that a caller can draw the caption another way
    // on the same spot.
    QCOMPARE(inkedPixels(image), 0);
}

void TestSharedFace::onlyTheSourcesFamilyAndWeight_data()
{
    QTest::addColumn<QFont>("font");
    QTest::addColumn<bool>("shared");

    QTest::newRow("another size") << windowFont(kSansSerif, 24, true) << true;
    QTest::newRow("the source's own size") << windowFont(kSansSerif, 12, true) << true;
    QTest::newRow("not bold") << windowFont(kSansSerif, 12, false) << false;
    QTest::newRow("italic") << windowFont(kSansSerif, 13.5, true, true) << false;
    QTest::newRow("underlined") << windowFont(kSansSerif, 13.5, true, false, true) << false;
    QFont serif = windowFont(kSansSerif, 13.5, true);
    // Changing the family on a finished font keeps its size and weight, so the family alone
    // decides this row.
    serif.setFamily(QStringLiteral("DejaVu Serif"));
    QTest::newRow("another family") << serif << false;
}

void TestSharedFace::onlyTheSourcesFamilyAndWeight()
{
    QFETCH(QFont, font);
    QFETCH(bool, shared);
    QCOMPARE(!SharedFace(source(), font, 96).isNull(), shared);
}

void TestSharedFace::measuresAsQFontMetrics_data()
{
    QTest::addColumn<qreal>("points");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");

    QTest::newRow("error caption, 11.25 pt") << 11.25 << QStringLiteral("Ошибок:") << 65;
    QTest::newRow("check caption, 8.25 pt") << 8.25 << QStringLiteral("Проверка") << 69;
    QTest::newRow("sign, 24 pt") << 24.0 << QStringLiteral("=") << 30;
}

void TestSharedFace::measuresAsQFontMetrics()
{
    QFETCH(qreal, points);
    QFETCH(QString, text);
    QFETCH(int, width);

    const QFont font = windowFont(kSansSerif, points, true);
    // The one-pixel image serves just to ask for the DPI of an image, the same source the drawing
    // tests use.
    const SharedFace face(source(), font, QImage(1, 1, QImage::Format_RGB32).logicalDpiY());
    const int expected = QFontMetrics(font).boundingRect(QRect(0, 0, width, 2000), Qt::TextWordWrap, text).height();
    QVERIFY(expected > 0);
    QCOMPARE(face.lineHeight(text, width), expected);
    // No word fits in one pixel, and the answer is then -1 instead of a height.
    QCOMPARE(face.lineHeight(text, 1), -1);
}

void TestSharedFace::labelLooksAsQLabel_data()
{
    QTest::addColumn<qreal>("points");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("wrapped");
    QTest::addColumn<bool>("enabled");

    QTest::newRow("sign") << 13.5 << QStringLiteral("X") << false << true;
    QTest::newRow("wrapped caption") << 11.25 << QStringLiteral("Ошибок:") << true << true;
    QTest::newRow("disabled caption") << 11.25 << QStringLiteral("Ошибок:") << true << false;
    // The face refuses two words, so this row checks that the label still looks right when the
    // text is not drawn from it.
    QTest::newRow("two words, drawn by QLabel") << 11.25 << QStringLiteral("Тест №") << true << true;
}

void TestSharedFace::labelLooksAsQLabel()
{
    QFETCH(qreal, points);
    QFETCH(QString, caption);
    QFETCH(bool, wrapped);
    QFETCH(bool, enabled);

    QWidget window;
    window.setAutoFillBackground(true);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, kBackground);
    palette.setColor(QPalette::WindowText, Qt::black);
    window.setPalette(palette);
    auto *plain = new QLabel(caption, &window);
    auto *shared = new SharedFaceLabel(caption, &window);
    // The face is handed over before the font, wrapping and size are set, so the label has to
    // follow these later changes.
    shared->drawFromFace(source());
    for (QLabel *label : {plain, static_cast<QLabel *>(shared)}) {
        label->setFont(windowFont(kSansSerif, points, true));
        label->setWordWrap(wrapped);
        label->setEnabled(enabled);
        label->setGeometry(0, 0, 65, 40);
    }
    // The loop put both labels at the same place. The first covers rows 0 to 39, so moving the
    // second to 50 keeps the two grabs apart.
    shared->move(0, 50);
    QCOMPARE(shared->heightForWidth(65), plain->heightForWidth(65));

    // Both on the window's background, as the main window shows them.
    const QImage byQLabel = window.grab(plain->geometry()).toImage();
    QVERIFY(inkedPixels(byQLabel) > 0);
    QCOMPARE(window.grab(shared->geometry()).toImage(), byQLabel);
}

QTEST_MAIN(TestSharedFace)
#include "tst_sharedface.moc"
