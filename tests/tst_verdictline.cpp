// The verdict box Text4 is written over in place at each check rather than set afresh. These
// tests run two main windows side by side on the same questions: in one the box is left as the
// check leaves it, in the other it is set afresh with QTextEdit::setPlainText after every check
// (as the box always was), and after every check the two must show the same pixels, the same
// text, cursor and selection, and tell assistive technology the same.

#include "form3fixture.h"

#include <QAccessible>
#include <QAccessibleTextInterface>
#include <QScrollBar>
#include <QTextCursor>

namespace {

// Everything of the verdict box that the pupil or assistive technology can tell apart.
struct VerdictBoxState
{
    QImage pixels;
    QString text;
    int cursorPosition = 0;
    int cursorAnchor = 0;
    int verticalScroll = 0;
    QString accessibleText;
    int accessibleCursor = 0;
    int accessibleSelections = 0;
};

VerdictBoxState stateOf(QTextEdit *box)
{
    VerdictBoxState state;
    state.pixels = box->grab().toImage();
    state.text = box->toPlainText();
    state.cursorPosition = box->textCursor().position();
    state.cursorAnchor = box->textCursor().anchor();
    state.verticalScroll = box->verticalScrollBar()->value();
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(box);
    if (QAccessibleTextInterface *text = accessible ? accessible->textInterface() : nullptr) {
        state.accessibleText = text->text(0, text->characterCount());
        state.accessibleCursor = text->cursorPosition();
        state.accessibleSelections = text->selectionCount();
    }
    return state;
}

// What the pupil may do to the box before a check.
enum class Touch { None, SelectToEnd, ClickInside, SelectAllKeys };

void touch(QTextEdit *box, Touch how)
{
    QWidget *viewport = box->viewport();
    switch (how) {
    case Touch::None:
        break;
    case Touch::SelectToEnd:
        QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(3, 8));
        QTest::mouseMove(viewport, QPoint(viewport->width() - 2, viewport->height() - 2));
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(viewport->width() - 2, viewport->height() - 2));
        break;
    case Touch::ClickInside:
        QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(viewport->width() / 2, 8));
        break;
    case Touch::SelectAllKeys:
        box->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        break;
    }
}

// Counts the paint events a widget gets.
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(QWidget *widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        count += event->type() == QEvent::Paint;
        return false;
    }
};

} // namespace

Q_DECLARE_METATYPE(Touch)

class TestVerdictLine : public QObject
{
    Q_OBJECT

private slots:
    void sameAsSetAfresh_data();
    void sameAsSetAfresh();
    void paintedAtEveryCheck();
};

void TestVerdictLine::sameAsSetAfresh_data()
{
    QTest::addColumn<QString>("answers"); // per check: w wrong, r right, i invalid (empty)
    QTest::addColumn<Touch>("before");    // done to both boxes before every check

    QTest::newRow("wrong answers") << "wwwwww" << Touch::None;
    QTest::newRow("right answers") << "rrrrrr" << Touch::None;
    QTest::newRow("invalid entries") << "iiii" << Touch::None;
    QTest::newRow("all kinds in turn") << "wrirwiiwrrww" << Touch::None;
    QTest::newRow("selected to the end by mouse") << "wrwiwr" << Touch::SelectToEnd;
    QTest::newRow("clicked inside") << "wrwiwr" << Touch::ClickInside;
    QTest::newRow("all selected by keys") << "wrwiwr" << Touch::SelectAllKeys;
}

void TestVerdictLine::sameAsSetAfresh()
{
    QFETCH(QString, answers);
    QFETCH(Touch, before);

    // The same seed: both windows ask the same questions.
    Form3Fixture kept(QByteArray("255,1,1,1,0\r\n"), 4711);
    Form3Fixture afresh(QByteArray("255,1,1,1,0\r\n"), 4711);
    QVERIFY(kept.showActive());
    QVERIFY(afresh.showActive());
    auto *keptBox = kept.control<QTextEdit>("Text4");
    auto *afreshBox = afresh.control<QTextEdit>("Text4");

    int touched = 0;
    for (const QChar answer : answers) {
        for (Form3Fixture *f : {&kept, &afresh}) {
            auto *box = f->control<QTextEdit>("Text4");
            touch(box, before);
            const QTextCursor cursor = box->textCursor();
            touched += cursor.position() != 0 || cursor.hasSelection();
            QLineEdit *entry = f->text("Text3");
            entry->setFocus(Qt::OtherFocusReason);
            if (answer == QLatin1Char('w'))
                QTest::keyClicks(entry, "99");
            else if (answer == QLatin1Char('r'))
                QTest::keyClicks(entry,
                                 QString::number(f->text("Text1")->text().toInt() * f->text("Text2")->text().toInt()));
            QTest::keyClick(entry, Qt::Key_Return);
        }
        afreshBox->setPlainText(afreshBox->toPlainText());
        QCoreApplication::processEvents();

        const VerdictBoxState got = stateOf(keptBox);
        const VerdictBoxState want = stateOf(afreshBox);
        QCOMPARE(got.text, want.text);
        QCOMPARE(got.cursorPosition, want.cursorPosition);
        QCOMPARE(got.cursorAnchor, want.cursorAnchor);
        QCOMPARE(got.verticalScroll, want.verticalScroll);
        QCOMPARE(got.accessibleText, want.accessibleText);
        QCOMPARE(got.accessibleCursor, want.accessibleCursor);
        QCOMPARE(got.accessibleSelections, want.accessibleSelections);
        QVERIFY2(got.pixels == want.pixels, qPrintable(QStringLiteral("the box differs after \"%1\"").arg(got.text)));
    }
    // The touch must have left the box with a cursor away from the start or a selection.
    if (before != Touch::None)
        QVERIFY(touched > 0);
}

// A check that leaves the same line (the same invalid entry twice) still paints the box
// again: what the pupil sees answers every press of Enter, as it always has.
void TestVerdictLine::paintedAtEveryCheck()
{
    Form3Fixture f(QByteArray("255,1,1,1,0\r\n"));
    QVERIFY(f.showActive());
    auto *box = f.control<QTextEdit>("Text4");
    QLineEdit *entry = f.text("Text3");
    QTest::keyClick(entry, Qt::Key_Return);
    QCoreApplication::processEvents();
    const QString line = f.verdictLine();
    PaintCounter paints(box->viewport());
    QTest::keyClick(entry, Qt::Key_Return);
    QCoreApplication::processEvents();
    QCOMPARE(f.verdictLine(), line);
    QVERIFY(paints.count > 0);
}

QTEST_MAIN(TestVerdictLine)
#include "tst_verdictline.moc"
