// The main window repaints only what a check changes and draws some of it from pictures made
// once (the frames of the answer and factor boxes). These tests hold what is on the screen
// after every check, as the repaints leave it, against the whole window painted afresh with
// the boxes drawn by the application's style itself: they must be the same pixels.

#include "form3fixture.h"

#include "common/cachedpanelstyle.h"

#include <QScreen>
#include <QStyleHints>
#include <QWindow>

namespace {

// The window as its repaints have left it on the screen.
QImage onScreen(QWidget *window)
{
    return window->screen()->grabWindow(window->winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

// Where two pictures of the same size differ, for a failure message.
QString differences(const QImage &got, const QImage &want)
{
    if (got.size() != want.size())
        return QStringLiteral("sizes %1x%2 and %3x%4")
            .arg(got.width())
            .arg(got.height())
            .arg(want.width())
            .arg(want.height());
    int count = 0;
    QRect area;
    for (int y = 0; y < got.height(); ++y) {
        for (int x = 0; x < got.width(); ++x) {
            if (got.pixel(x, y) != want.pixel(x, y)) {
                ++count;
                area |= QRect(x, y, 1, 1);
            }
        }
    }
    return QStringLiteral("%1 pixels differ, within %2,%3 %4x%5")
        .arg(count)
        .arg(area.x())
        .arg(area.y())
        .arg(area.width())
        .arg(area.height());
}

// The window painted afresh, all of it, with every box drawn by the application's style; the
// boxes get their own style back afterwards.
QImage paintedAfresh(QWidget *window)
{
    QList<QPair<QLineEdit *, CachedPanelStyle *>> boxes;
    for (QLineEdit *box : window->findChildren<QLineEdit *>()) {
        if (auto *style = qobject_cast<CachedPanelStyle *>(box->style())) {
            boxes.append({box, style});
            box->setStyle(nullptr);
            box->setAttribute(Qt::WA_OpaquePaintEvent, false);
        }
    }
    window->repaint();
    QImage picture = onScreen(window);
    for (const auto &[box, style] : boxes)
        style->apply(box);
    window->repaint();
    return picture;
}

} // namespace

class TestRepaint : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void sameAsPaintedAfresh_data();
    void sameAsPaintedAfresh();
    void boxesInEveryLook_data();
    void boxesInEveryLook();
    void labelRepaintedInPart_data();
    void labelRepaintedInPart();
};

void TestRepaint::initTestCase()
{
    // A caret that does not blink stands still between two pictures.
    QGuiApplication::styleHints()->setCursorFlashTime(0);
}

void TestRepaint::sameAsPaintedAfresh_data()
{
    QTest::addColumn<QByteArray>("optionFile");
    QTest::addColumn<QString>("answers"); // per check: w wrong, r right, i invalid (empty), 7 a digit
    QTest::addColumn<QString>("focus");   // where the keys go: the answer box or another control

    QTest::newRow("wrong answers") << QByteArray("16777215,1,1,1,0\r\n") << "wwwww"
                                   << "Text3";
    QTest::newRow("right answers") << QByteArray("16777215,1,1,1,0\r\n") << "rrrrr"
                                   << "Text3";
    QTest::newRow("all kinds, a digit left in the box") << QByteArray("16777215,1,1,1,0\r\n") << "wri7wirr7w"
                                                        << "Text3";
    QTest::newRow("dark background") << QByteArray("8388608,1,1,1,0\r\n") << "wriwr7"
                                     << "Text3";
    QTest::newRow("coloured background") << QByteArray("65280,1,1,1,0\r\n") << "wrwr"
                                         << "Text3";
    QTest::newRow("focus on a factor box") << QByteArray("16777215,1,1,1,0\r\n") << "wrw"
                                           << "Text1";
    QTest::newRow("focus on the check button") << QByteArray("16777215,1,1,1,0\r\n") << "wr7w"
                                               << "Command2";
    QTest::newRow("series of three ends") << QByteArray("16777215,1,1,1,3\r\n") << "wrw"
                                          << "Text3";
}

void TestRepaint::sameAsPaintedAfresh()
{
    QFETCH(QByteArray, optionFile);
    QFETCH(QString, answers);
    QFETCH(QString, focus);

    Form3Fixture f(optionFile);
    QVERIFY(f.showActive());
    QLineEdit *entry = f.text("Text3");
    auto *target = f.control(focus.toLatin1().constData());
    QVERIFY(target);
    QCOMPARE(onScreen(f.form.get()), paintedAfresh(f.form.get()));

    for (const QChar answer : answers) {
        if (!f.form->isActiveWindow())
            break; // the results window has the keys now
        target->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        if (answer == QLatin1Char('w'))
            QTest::keyClicks(entry, "99");
        else if (answer == QLatin1Char('r'))
            QTest::keyClicks(entry, QString::number(f.text("Text1")->text().toInt() * f.text("Text2")->text().toInt()));
        if (answer.isDigit()) {
            QTest::keyClick(entry, answer.toLatin1());
        } else {
            QTest::keyClick(target, Qt::Key_Return);
        }
        QCoreApplication::processEvents();
        const QImage shown = onScreen(f.form.get());
        const QImage afresh = paintedAfresh(f.form.get());
        QVERIFY2(
            shown == afresh,
            qPrintable(
                QStringLiteral("after \"%1\" (%2): %3").arg(answer).arg(f.verdictLine(), differences(shown, afresh))));
    }
}

void TestRepaint::boxesInEveryLook_data()
{
    QTest::addColumn<bool>("focused");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<QColor>("background");

    QTest::newRow("focused") << true << true << false << QColor(Qt::white);
    QTest::newRow("not focused") << false << true << false << QColor(Qt::white);
    QTest::newRow("read-only, focused") << true << true << true << QColor(Qt::white);
    QTest::newRow("disabled") << false << false << false << QColor(Qt::white);
    QTest::newRow("on black") << true << true << false << QColor(Qt::black);
    QTest::newRow("on navy, not focused") << false << true << false << QColor(0, 0, 128);
}

// Boxes of other sizes and in every state, each beside one drawn by the style itself.
void TestRepaint::boxesInEveryLook()
{
    QFETCH(bool, focused);
    QFETCH(bool, enabled);
    QFETCH(bool, readOnly);
    QFETCH(QColor, background);

    QWidget window;
    window.setAutoFillBackground(true);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, background);
    window.setPalette(palette);
    window.resize(300, 120);
    auto *style = new CachedPanelStyle(&window);
    QList<QLineEdit *> boxes;
    const QRect places[] = {{5, 5, 37, 37}, {50, 5, 21, 37}, {80, 5, 150, 25}, {5, 60, 12, 12}, {40, 60, 200, 50}};
    for (const QRect &place : places) {
        auto *box = new QLineEdit(QStringLiteral("42"), &window);
        box->setGeometry(place);
        box->setEnabled(enabled);
        box->setReadOnly(readOnly);
        style->apply(box);
        boxes.append(box);
    }
    window.show();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));

    for (QLineEdit *box : boxes) {
        if (focused && enabled)
            box->setFocus(Qt::OtherFocusReason);
        QCoreApplication::processEvents();
        const QImage shown = onScreen(&window);
        const QImage afresh = paintedAfresh(&window);
        QVERIFY2(shown == afresh, qPrintable(differences(shown, afresh)));
        // A picture of the window taken the other way, not through its screen.
        QCOMPARE(window.grab().toImage(), [&] {
            box->setStyle(nullptr);
            box->setAttribute(Qt::WA_OpaquePaintEvent, false);
            QImage picture = window.grab().toImage();
            style->apply(box);
            return picture;
        }());
    }
}

void TestRepaint::labelRepaintedInPart_data()
{
    QTest::addColumn<QString>("label");
    for (const char *name : {"Label1", "Label2", "Label6", "Label5", "Label7", "Label3", "Label8"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

// A label repainted in strips, as when a neighbour that overlaps it changes: the window
// beneath is painted again in the strip, so a caption that drew nothing there would show a gap.
void TestRepaint::labelRepaintedInPart()
{
    QFETCH(QString, label);

    Form3Fixture f(QByteArray("16777215,1,1,1,0\r\n"));
    QVERIFY(f.showActive());
    QTest::keyClicks(f.text("Text3"), "99");
    QTest::keyClick(f.text("Text3"), Qt::Key_Return);
    QCoreApplication::processEvents();
    QLabel *caption = f.label(label.toLatin1().constData());
    QVERIFY(caption);
    QVERIFY(!caption->text().isEmpty());
    const int w = caption->width();
    const int h = caption->height();
    const QRect strips[] = {{0, 0, 2, h}, {w - 2, 0, 2, h}, {w / 2, 0, 1, h}, {0, h / 2, w, 1}, {w / 3, h / 3, 3, 3}};
    for (const QRect &strip : strips) {
        caption->update(strip);
        QCoreApplication::processEvents();
        const QImage shown = onScreen(f.form.get());
        const QImage afresh = paintedAfresh(f.form.get());
        QVERIFY2(shown == afresh,
                 qPrintable(QStringLiteral("%1, strip %2,%3 %4x%5: %6")
                                .arg(label)
                                .arg(strip.x())
                                .arg(strip.y())
                                .arg(strip.width())
                                .arg(strip.height())
                                .arg(differences(shown, afresh))));
    }
}

QTEST_MAIN(TestRepaint)
#include "tst_repaint.moc"
