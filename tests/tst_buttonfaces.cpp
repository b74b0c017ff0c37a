// The coloured buttons of the three windows as they are drawn: the face in exactly the
// colour its window sets (the keypad's yellow, the check button's green, ...), a sunken look
// while pressed, a focus mark, and a disabled look that keeps the colour and the caption or
// picture readable.
#include "common/facebutton.h"
#include "form3fixture.h"
#include "quiz/form4.h"
#include "settings/form1.h"

#include <QImage>

#include <cmath>
#include <memory>

namespace {

const QColor kYellow(255, 255, 0);
const QColor kGreen(0, 255, 0);
const QColor kRed(255, 0, 0);
const QColor kMagenta(255, 0, 255);

QRect faceRect(const QPushButton *button)
{
    return button->rect().adjusted(FaceButton::kEdge, FaceButton::kEdge, -FaceButton::kEdge, -FaceButton::kEdge);
}

// Where the button shows its picture (the picture's own opaque pixels; its background is
// transparent and lets the face show) or its caption (the caption's box), centred in the
// face; held down, a pixel lower and to the right.
QRegion contentArea(const QPushButton *button, bool down = false)
{
    const QRect face = faceRect(button);
    const QPoint shift = down ? QPoint(1, 1) : QPoint();
    if (!button->icon().isNull()) {
        QRect target(QPoint(), button->iconSize());
        target.moveCenter(face.center());
        const QImage art = button->icon().pixmap(button->iconSize()).toImage().convertToFormat(QImage::Format_ARGB32);
        QRegion opaque;
        for (int y = 0; y < art.height(); ++y)
            for (int x = 0; x < art.width(); ++x)
                if (qAlpha(art.pixel(x, y)) > 0)
                    opaque += QRect(target.left() + x, target.top() + y, 1, 1);
        return opaque.translated(shift);
    }
    // A pixel of slack around the caption for antialiasing.
    return QRegion(button->fontMetrics().boundingRect(face, Qt::AlignCenter, button->text()).adjusted(-1, -1, 1, 1))
        .translated(shift);
}

int area(const QRegion &region)
{
    int pixels = 0;
    for (const QRect &r : region)
        pixels += r.width() * r.height();
    return pixels;
}

QImage picture(QPushButton *button)
{
    return button->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Of the face outside the content, the share of pixels that are exactly the colour.
double exactShare(const QImage &image, const QRect &face, const QRegion &content, const QColor &color)
{
    int all = 0;
    int exact = 0;
    for (int y = face.top(); y <= face.bottom(); ++y) {
        for (int x = face.left(); x <= face.right(); ++x) {
            if (content.contains(QPoint(x, y)))
                continue;
            ++all;
            exact += QColor(image.pixel(x, y)) == color;
        }
    }
    return all ? double(exact) / all : 0.0;
}

// The smallest rectangle around the face's pixels that are not the colour.
QRect drawnBounds(const QImage &image, const QRect &face, const QColor &color)
{
    QRect bounds;
    for (int y = face.top(); y <= face.bottom(); ++y)
        for (int x = face.left(); x <= face.right(); ++x)
            if (QColor(image.pixel(x, y)) != color)
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

// The relative luminance of a colour on an sRGB screen, from 0 (black) to 1 (white).
double luminance(const QColor &color)
{
    const auto linear = [](double channel) {
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) + 0.0722 * linear(color.blueF());
}

// How far two colours stand apart to the eye, from 1 (the same) to 21 (black on white).
double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

int pixelsOf(const QImage &image, const QRect &area, const QColor &color)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += QColor(image.pixel(x, y)) == color;
    return count;
}

} // namespace

class TestButtonFaces : public QObject
{
    Q_OBJECT

private slots:
    void faceIsItsColour_data();
    void faceIsItsColour();
    void pressedLooksSunken_data() { faceIsItsColour_data(); }
    void pressedLooksSunken();
    void focusMarkShows_data() { faceIsItsColour_data(); }
    void focusMarkShows();
    void disabledStaysReadable_data();
    void disabledStaysReadable();
    void disabledCaptionStandsOffItsFace();

private:
    // Opens the window that holds the button and returns the button.
    QPushButton *openButton(const QString &window, const QString &name);

    std::unique_ptr<Form3Fixture> m_fixture;
};

void TestButtonFaces::faceIsItsColour_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QColor>("color");
    const char *keypad[] = {"Command1", "Command3", "Command4", "Command5",  "Command6",
                            "Command7", "Command8", "Command9", "Command10", "Command11"};
    for (const char *name : keypad)
        QTest::newRow(qPrintable(QStringLiteral("keypad %1 is yellow").arg(QLatin1String(name))))
            << "Form3" << name << kYellow;
    QTest::newRow("the check button is green") << "Form3"
                                               << "Command2" << kGreen;
    QTest::newRow("ДА is green") << "Form4"
                                 << "Command1" << kGreen;
    QTest::newRow("НЕТ is red") << "Form4"
                                << "Command2" << kRed;
    QTest::newRow("the colour button is magenta") << "Form1"
                                                  << "Command1" << kMagenta;
}

QPushButton *TestButtonFaces::openButton(const QString &window, const QString &name)
{
    // A series of one test, so that a single check opens the results window.
    m_fixture = std::make_unique<Form3Fixture>(QByteArray("255,0,0,0,1\r\n"));
    if (!m_fixture->showActive())
        return nullptr;
    QWidget *holder = m_fixture->form.get();
    if (window == QLatin1String("Form4")) {
        QTest::keyClicks(m_fixture->text("Text3"), QStringLiteral("5"));
        QTest::keyClick(m_fixture->text("Text3"), Qt::Key_Return);
        holder = m_fixture->form->resultsWindow();
    } else if (window == QLatin1String("Form1")) {
        QTest::mouseClick(m_fixture->control("Image1"), Qt::LeftButton);
        holder = m_fixture->form->settingsWindow();
    }
    if (!holder)
        return nullptr;
    QApplication::setActiveWindow(holder);
    auto *button = holder->findChild<QPushButton *>(name);
    if (button)
        button->clearFocus();
    return button;
}

void TestButtonFaces::faceIsItsColour()
{
    QFETCH(QString, window);
    QFETCH(QString, name);
    QFETCH(QColor, color);
    QPushButton *button = openButton(window, name);
    QVERIFY(button);
    QVERIFY(button->isEnabled());
    QCOMPARE(button->palette().color(QPalette::Button), color);

    const QImage image = picture(button);
    const QRect face = faceRect(button);
    const QRegion content = contentArea(button);
    // The caption or picture leaves most of the face to its colour.
    QVERIFY2(area(content & face) < face.width() * face.height() * 3 / 4, "content fills the face");
    const double share = exactShare(image, face, content, color);
    QVERIFY2(share >= 0.99,
             qPrintable(QStringLiteral("only %1 % of the face is %2").arg(share * 100, 0, 'f', 1).arg(color.name())));
    // And the caption or picture is there.
    QVERIFY(content.intersects(drawnBounds(image, face, color)));
    // A raised edge: light in the top-left corner, dark in the bottom-right one.
    QCOMPARE(QColor(image.pixel(0, 0)), QColor(Qt::white));
    QCOMPARE(QColor(image.pixel(image.width() - 1, image.height() - 1)), QColor(Qt::black));
}

void TestButtonFaces::pressedLooksSunken()
{
    QFETCH(QString, window);
    QFETCH(QString, name);
    QFETCH(QColor, color);
    QPushButton *button = openButton(window, name);
    QVERIFY(button);
    const QRect face = faceRect(button);
    const QImage up = picture(button);
    button->setDown(true);
    const QImage down = picture(button);
    button->setDown(false);

    QVERIFY(up != down);
    QCOMPARE(QColor(down.pixel(0, 0)), QColor(Qt::black));
    QCOMPARE(QColor(down.pixel(down.width() - 1, down.height() - 1)), QColor(Qt::white));
    QVERIFY(exactShare(down, face, contentArea(button, true), color) >= 0.99);
    // The caption or picture moves a pixel down and to the right (a picture larger than the
    // face is cut by the edge, so only its top-left corner shows the move).
    QCOMPARE(drawnBounds(down, face, color).topLeft(), drawnBounds(up, face, color).topLeft() + QPoint(1, 1));
}

void TestButtonFaces::focusMarkShows()
{
    QFETCH(QString, window);
    QFETCH(QString, name);
    QFETCH(QColor, color);
    QPushButton *button = openButton(window, name);
    QVERIFY(button);
    // The mark runs just inside the edge; where the picture reaches that far, it is drawn
    // over it, so only the pixels outside the picture tell.
    const QRect mark = button->rect().adjusted(FaceButton::kEdge + 1, FaceButton::kEdge + 1, -FaceButton::kEdge - 2,
                                               -FaceButton::kEdge - 2);
    const QRegion outline = QRegion(mark.adjusted(0, 0, 1, 1)) - QRegion(mark.adjusted(1, 1, 0, 0));
    const QRegion counted = outline - contentArea(button);
    QVERIFY(area(counted) > 20);
    const auto blackIn = [&counted](const QImage &image) {
        int black = 0;
        for (const QRect &r : counted)
            black += pixelsOf(image, r, Qt::black);
        return black;
    };
    QCOMPARE(blackIn(picture(button)), 0);

    button->setFocus(Qt::TabFocusReason);
    QVERIFY(button->hasFocus());
    // Dotted: about every other pixel of the line is black.
    const QImage focused = picture(button);
    const int black = blackIn(focused);
    QVERIFY2(black >= area(counted) / 3, qPrintable(QStringLiteral("%1 of %2").arg(black).arg(area(counted))));
    QVERIFY(black < area(counted));
    // Between the dots and around the content the face keeps its colour.
    QVERIFY(exactShare(focused, faceRect(button), contentArea(button) + outline, color) >= 0.99);
}

void TestButtonFaces::disabledStaysReadable_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QColor>("color");
    QTest::newRow("the check button") << "Command2" << kGreen;
    QTest::newRow("keypad 5") << "Command6" << kYellow;
    QTest::newRow("keypad 0") << "Command11" << kYellow;
}

void TestButtonFaces::disabledStaysReadable()
{
    QFETCH(QString, name);
    QFETCH(QColor, color);
    QPushButton *button = openButton(QStringLiteral("Form3"), name);
    QVERIFY(button);
    const QRect face = faceRect(button);
    const QRegion content = contentArea(button);
    const QRect contentBox = content.boundingRect() & face;
    const QImage enabled = picture(button);

    // The settings window disables the main window while it is open.
    QTest::mouseClick(m_fixture->control("Image1"), Qt::LeftButton);
    QVERIFY(m_fixture->form->settingsWindow());
    QVERIFY(!button->isEnabled());
    const QImage disabled = picture(button);

    QVERIFY(disabled != enabled);
    QVERIFY(exactShare(disabled, face, content, color) >= 0.99);
    // What the face shows is still clearly there: as many pixels stand out from the face as
    // when enabled, give or take the antialiasing, and the darkest of them is dark.
    int standOutEnabled = 0;
    int standOutDisabled = 0;
    int darkest = 255;
    for (int y = contentBox.top(); y <= contentBox.bottom(); ++y) {
        for (int x = contentBox.left(); x <= contentBox.right(); ++x) {
            standOutEnabled += QColor(enabled.pixel(x, y)) != color;
            const QColor pixel(disabled.pixel(x, y));
            if (pixel != color) {
                ++standOutDisabled;
                darkest = qMin(darkest, qGray(pixel.rgb()));
            }
        }
    }
    QVERIFY2(
        standOutDisabled * 10 >= standOutEnabled * 8,
        qPrintable(QStringLiteral("%1 pixels stand out, %2 when enabled").arg(standOutDisabled).arg(standOutEnabled)));
    QVERIFY2(darkest <= 140, qPrintable(QStringLiteral("the darkest pixel has grey level %1").arg(darkest)));
}

// The engraved caption of a disabled button, judged against that button's own face: dark grey
// that stands off the face as a caption must, with a light line showing below and to the
// right of its strokes. A grey level alone would not tell: on the green face, whose own grey
// level is 127, the edges of a white caption are darker than 140 too.
void TestButtonFaces::disabledCaptionStandsOffItsFace()
{
    QPushButton *button = openButton(QStringLiteral("Form3"), QStringLiteral("Command2"));
    QVERIFY(button);
    QVERIFY(!button->text().isEmpty());
    const QColor face = button->palette().color(QPalette::Button);
    QCOMPARE(face, kGreen);
    const QRect box = contentArea(button).boundingRect() & faceRect(button);
    const QImage enabled = picture(button);
    QTest::mouseClick(m_fixture->control("Image1"), Qt::LeftButton);
    QVERIFY(!button->isEnabled());
    const QImage disabled = picture(button);

    // A pixel of the caption itself is darker than the face by at least 3 : 1; one of the line
    // is lighter than the face by at least 1.2 : 1 (white on this green gives 1.37 : 1).
    const double faceLuminance = luminance(face);
    const auto isCaption = [&](const QColor &pixel) {
        return luminance(pixel) < faceLuminance && contrast(pixel, face) >= 3;
    };
    const auto isLine = [&](const QColor &pixel) {
        return luminance(pixel) > faceLuminance && contrast(pixel, face) >= 1.2;
    };
    int enabledCaption = 0, caption = 0, line = 0, lineUnderCaption = 0;
    double strongest = 1;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x) {
            enabledCaption += isCaption(QColor(enabled.pixel(x, y)));
            const QColor pixel(disabled.pixel(x, y));
            if (luminance(pixel) < faceLuminance)
                strongest = qMax(strongest, contrast(pixel, face));
            caption += isCaption(pixel);
            if (isLine(pixel)) {
                ++line;
                lineUnderCaption += isCaption(QColor(disabled.pixel(x - 1, y - 1)));
            }
        }
    }
    const QString counts = QStringLiteral("%1 caption pixels (%2 when enabled), strongest %3 : 1; %4 of the line, %5 "
                                          "of them under the caption")
                               .arg(caption)
                               .arg(enabledCaption)
                               .arg(strongest, 0, 'f', 2)
                               .arg(line)
                               .arg(lineUnderCaption);
    QVERIFY2(strongest >= 4.5, qPrintable(counts));
    QVERIFY2(caption * 10 >= enabledCaption * 6, qPrintable(counts));
    QVERIFY2(line * 10 >= caption, qPrintable(counts));
    QVERIFY2(lineUnderCaption * 10 >= line * 9, qPrintable(counts));
}

QTEST_MAIN(TestButtonFaces)
#include "tst_buttonfaces.moc"
