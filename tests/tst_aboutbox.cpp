#include "settingsfixture.h"

#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QTextLayout>

namespace {

// How many lines a line of text takes when laid out in a width, in the label's font.
int laidOutLines(const QString &text, const QFont &font, qreal width)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    int lines = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        ++lines;
    }
    layout.endLayout();
    return lines;
}

struct AboutBoxSeen
{
    bool found = false;
    QStringList lines;
    QFont font;
    int labelWidth = 0;
    int labelHeight = 0;
    int lineSpacing = 0;
    bool wordWrap = false;
    QRect boxGeometry;
    QRect labelInBox; // the label's rectangle within the box
    QRect boxRect;
    QRect screen;
};

} // namespace

// The about message as the box lays it out: each of its ten lines whole, on one line of
// the box, at 100 % on a 1024 x 768 screen and at 150 and 200 % on a 1920 x 1080 one (the
// test runs once at each, QT_SCALE_FACTOR and the offscreen screen set in CMake).
class TestAboutBox : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void eachLineWhole_data();
    void eachLineWhole();
};

void TestAboutBox::initTestCase()
{
    // As in the program.
    QApplication::setStyle(QStringLiteral("Fusion"));
    qInfo("scale %s, screen %dx%d logical", qPrintable(qEnvironmentVariable("QT_SCALE_FACTOR")),
          QGuiApplication::primaryScreen()->availableGeometry().width(),
          QGuiApplication::primaryScreen()->availableGeometry().height());
}

void TestAboutBox::eachLineWhole_data()
{
    QTest::addColumn<bool>("byKey"); // F1, or a click on the child's head
    QTest::newRow("the child's head") << false;
    QTest::newRow("F1") << true;
}

void TestAboutBox::eachLineWhole()
{
    QFETCH(bool, byKey);
    SettingsFixture f(QByteArray("255,1,1,1,99"));
    QVERIFY(f.openSettings());
    AboutBoxSeen seen;
    ModalWatcher watcher({[&seen](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        auto *label = box ? box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label")) : nullptr;
        if (label) {
            seen.found = true;
            seen.lines = label->text().split(QLatin1Char('\n'));
            seen.font = label->font();
            seen.labelWidth = label->contentsRect().width();
            seen.labelHeight = label->contentsRect().height();
            seen.lineSpacing = label->fontMetrics().lineSpacing();
            seen.wordWrap = label->wordWrap();
            seen.boxGeometry = box->frameGeometry();
            seen.labelInBox = QRect(label->mapTo(box, QPoint(0, 0)), label->size());
            seen.boxRect = box->rect();
            seen.screen = box->screen()->availableGeometry();
        }
        modal->close();
    }});
    if (byKey)
        QTest::keyClick(f.settings, Qt::Key_F1);
    else
        QTest::mouseClick(f.setting("Image2"), Qt::LeftButton);
    QCOMPARE(watcher.seen(), 1);
    QVERIFY(seen.found);
    QCOMPARE(seen.lines.size(), 10);
    qInfo("label %d x %d, line spacing %d, wrap %d, box %d x %d", seen.labelWidth, seen.labelHeight, seen.lineSpacing,
          seen.wordWrap, seen.boxGeometry.width(), seen.boxGeometry.height());
    // The box and its text on the screen, whatever its width.
    QVERIFY2(seen.screen.contains(seen.boxGeometry),
             qPrintable(QStringLiteral("the box at %1,%2 %3 x %4")
                            .arg(seen.boxGeometry.x())
                            .arg(seen.boxGeometry.y())
                            .arg(seen.boxGeometry.width())
                            .arg(seen.boxGeometry.height())));
    QVERIFY2(seen.boxRect.contains(seen.labelInBox),
             qPrintable(QStringLiteral("the text is %1 px wide in a box of %2")
                            .arg(seen.labelInBox.width())
                            .arg(seen.boxRect.width())));
    // A screen narrower than the longest line (400 pixels at 200 % on an 800-pixel screen)
    // cannot show the lines whole; there the box wraps them within the screen.
    if (qEnvironmentVariableIntValue("TSIFROKHOD_NARROW_SCREEN"))
        return;
    for (const QString &line : seen.lines) {
        const int lines = laidOutLines(line, seen.font, seen.labelWidth);
        QVERIFY2(lines <= 1,
                 qPrintable(QStringLiteral("«%1» takes %2 lines in %3 px").arg(line).arg(lines).arg(seen.labelWidth)));
    }
    // The label holds ten lines, not more.
    QVERIFY2(seen.labelHeight < 11 * seen.lineSpacing,
             qPrintable(QStringLiteral("%1 px high, %2 px a line").arg(seen.labelHeight).arg(seen.lineSpacing)));
}

QTEST_MAIN(TestAboutBox)
#include "tst_aboutbox.moc"
