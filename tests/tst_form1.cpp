/*
 * Drives the settings window as a user would, with keys, clicks and drags, and compares its
 * controls, the options in memory and the bytes of the option file with what is expected. Each
 * test starts its own fixture from one option line and opens the settings over the main window;
 * the tests of behaviour then act and, where saving matters, leave. Changes reach the options at
 * once but the file on leaving, so checks of saved content come after leave() and settingsGone().
 * Slots ending in _data fill the table for the slot of the same name. The later tests, from
 * geometry() on, check the look, the tab order and the accessible texts.
 */
#include "settingsfixture.h"

#include "common/fonts.h"

#include "common/clickablepicture.h"
#include "settings/form1.h"

#include <QAccessible>
#include <QCheckBox>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPointer>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTimer>
#include <QTranslator>
#include <QUrl>
#include <QWindow>

#include <functional>

// Lets the cursor shape be a column type in cursorsAndTips_data().
Q_DECLARE_METATYPE(Qt::CursorShape)

namespace {

// Sees every event of the application while it lives, before its receiver does.
class EventWatcher : public QObject
{
public:
    // Installed on the application object, the filter sees events for widgets the test holds no
    // pointer to, such as a child window that does not exist yet. Whatever the callback captures
    // by reference must outlive the watcher.
    explicit EventWatcher(std::function<void(QObject *, QEvent *)> seen)
        : m_seen(std::move(seen))
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~EventWatcher() override { QCoreApplication::instance()->removeEventFilter(this); }

    bool eventFilter(QObject *object, QEvent *event) override
    {
        m_seen(object, event);
        // False lets the event go on to its receiver. With true the watched window would not get
        // its own show event, and the test would change what it observes.
        return false;
    }

private:
    std::function<void(QObject *, QEvent *)> m_seen;
};

const QString kStartPrompt = QStringLiteral("Введите ответ и нажмите проверку !");

// One Cyrillic letter is enough, so mixed text passes. Empty text and text in Latin letters alone,
// such as "OK", give false.
bool isRussian(const QString &text)
{
    for (const QChar c : text) {
        if (c.script() == QChar::Script_Cyrillic)
            return true;
    }
    return false;
}

// Where the slider's handle stands now, as the style draws it.
QRect handleRect(const QSlider *slider)
{
    // Filled in by hand, because the slider's own initStyleOption() is protected. A field left out
    // could make the style place the handle somewhere else than on the screen.
    QStyleOptionSlider option;
    option.initFrom(slider);
    option.orientation = slider->orientation();
    option.minimum = slider->minimum();
    option.maximum = slider->maximum();
    option.tickPosition = slider->tickPosition();
    option.tickInterval = slider->tickInterval();
    // Right for a horizontal slider: a right-to-left layout turns the scale round, inverted
    // appearance turns it round too, and both together cancel out.
    option.upsideDown = slider->invertedAppearance() != (slider->layoutDirection() == Qt::RightToLeft);
    option.direction = slider->layoutDirection();
    option.sliderPosition = slider->sliderPosition();
    option.sliderValue = slider->value();
    option.singleStep = slider->singleStep();
    option.pageStep = slider->pageStep();
    // initFrom() knows nothing of the orientation, and a style may look for it in the state flags
    // instead of the orientation field.
    option.state |= QStyle::State_Horizontal;
    // The rectangle is in the slider's own coordinates, so its centre can go straight into a mouse
    // event.
    return slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider);
}

QString captionOf(const QWidget *widget)
{
    // The window is asked first, since its caption is its title. A widget of none of these kinds
    // gives an empty text, which fails against each caption in the table.
    if (widget->isWindow())
        return widget->windowTitle();
    if (auto *box = qobject_cast<const QGroupBox *>(widget))
        return box->title();
    if (auto *button = qobject_cast<const QAbstractButton *>(widget))
        return button->text();
    if (auto *label = qobject_cast<const QLabel *>(widget))
        return label->text();
    return QString();
}

} // namespace

// QTest runs the slots in the order they are declared, with initTestCase() once before them. No
// test relies on what another left behind, apart from the style and the translation set there.
class TestForm1 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void leaveUntouched_data();
    void leaveUntouched();
    void testCountShownAndSaved_data();
    void testCountShownAndSaved();
    void sliderKeys_data();
    void sliderKeys();
    void sliderDragged_data();
    void sliderDragged();
    void sliderSetThroughAccessibility_data();
    void sliderSetThroughAccessibility();
    void switchesShown_data();
    void switchesShown();
    void switchClicks_data();
    void switchClicks();
    void mainWindowUsesNewSwitch_data();
    void mainWindowUsesNewSwitch();
    void mainWindowLockedWhileOpen();
    void childShownOverLockedMainWindow_data();
    void childShownOverLockedMainWindow();
    void enterAndEscape_data();
    void enterAndEscape();
    void closedLikeExit_data();
    void closedLikeExit();
    void staysRestored();
    void colourDialog_data();
    void colourDialog();
    void colourDialogStartsBlackInEachOpening();
    void aboutMessage();
    void mailLink_data();
    void mailLink();
    void readOnlyOptionFile();

    void geometry_data();
    void geometry();
    void windowFrame();
    void colours_data();
    void colours();
    void fonts_data();
    void fonts();
    void cursorsAndTips_data();
    void cursorsAndTips();
    void captions_data();
    void captions();
    void sliderAndScale();
    void tabOrder();
    void accessibleNames();
    void pictures_data();
    void pictures();

private:
    // A member, because the application does not take ownership of an installed translator: a
    // local one would be gone before the first dialog opened.
    QTranslator m_qtTranslator;
};

void TestForm1::initTestCase()
{
    // As in the program: the Fusion style, and Qt's own dialogs in Russian.
    QApplication::setStyle(QStringLiteral("Fusion"));
    // If the translation cannot be loaded, the whole run stops here. colourDialog() relies on it
    // for the Russian text of the cancel button.
    QVERIFY(m_qtTranslator.load(QLocale(QLocale::Russian), QStringLiteral("qtbase"), QStringLiteral("_"),
                                QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
    QApplication::installTranslator(&m_qtTranslator);
}

void TestForm1::leaveUntouched_data()
{
    // The first column is the line as it stands in the file, the second the same settings as the
    // program holds them, where two of the switches change places.
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<Options>("options");

    QTest::newRow("all on, 10 tests") << QByteArray("255,1,1,1,10") << Options{255, 1, 1, 1, 10};
    QTest::newRow("all on, 99 tests") << QByteArray("255,1,1,1,99") << Options{255, 1, 1, 1, 99};
    // The file has the wrong-answer switch third and the right-answer switch fourth; Options has
    // them the other way round. So 2,-1,1 in the file becomes 2, 1, -1 here. Values other than 0
    // and 1 must survive a visit in which nobody touches them.
    QTest::newRow("unusual switches written back") << QByteArray("255,2,-1,1,99") << Options{255, 2, 1, -1, 99};
    // 16777215 is 0xffffff, all three colour bytes full. In the file the 1 stands third, for wrong
    // answers, so it is the fourth member of Options.
    QTest::newRow("white, start and right cues off")
        << QByteArray("16777215,0,1,0,20") << Options{16777215, 0, 0, 1, 20};
}

void TestForm1::leaveUntouched()
{
    QFETCH(QByteArray, line);
    QFETCH(Options, options);
    // The file has no line end, so a saved file shows itself by its CR LF.
    SettingsFixture f(line);
    QVERIFY(f.openSettings());
    f.leave();
    QVERIFY(f.settingsGone());
    // The added line end proves that the file was written even though nothing had been changed.
    QCOMPARE(f.optionFileContent(), line + "\r\n");
    QCOMPARE(f.options, options);
    QVERIFY(f.form->isEnabled());
}

void TestForm1::testCountShownAndSaved_data()
{
    QTest::addColumn<int>("count");    // in the file
    QTest::addColumn<int>("position"); // the slider's
    QTest::addColumn<int>("saved");

    // The position times ten gives the count, except at the right end, where position 10 means 99
    // and not 100.
    const int counts[] = {10, 20, 30, 40, 50, 60, 70, 80, 90, 99};
    for (int i = 0; i < 10; ++i)
        QTest::addRow("%d at position %d", counts[i], i + 1) << counts[i] << i + 1 << counts[i];
    // A count below 10 is not on the scale and is taken as a slider position: 5 becomes position 5
    // and is saved as 50. A 10 in the file is a real count and stands at position 1.
    QTest::newRow("5 taken as position 5") << 5 << 5 << 50;
    QTest::newRow("1 taken as position 1") << 1 << 1 << 10;
    // Counts between the marks are not rounded to a neighbour: 15 goes to the right end and is
    // saved as 99, not as 10 or 20.
    QTest::newRow("15 beyond the right end") << 15 << 10 << 99;
    QTest::newRow("11 beyond the right end") << 11 << 10 << 99;
    QTest::newRow("100 beyond the right end") << 100 << 10 << 99;
    // Zero and negative counts go to the left end, so merely opening and leaving the settings
    // turns them into 10.
    QTest::newRow("0 before the left end") << 0 << 1 << 10;
    QTest::newRow("-3 before the left end") << -3 << 1 << 10;
}

void TestForm1::testCountShownAndSaved()
{
    QFETCH(int, count);
    QFETCH(int, position);
    QFETCH(int, saved);
    SettingsFixture f(QByteArray("255,1,1,1,") + QByteArray::number(count));
    QVERIFY(f.openSettings());
    QCOMPARE(f.slider()->value(), position);
    // While the settings are open the options hold the count the slider shows, never its
    // position.
    QCOMPARE(int(f.options.TestCount), saved);
    f.leave();
    QVERIFY(f.settingsGone());
    // Leaving must not convert the count a second time; the options hold the same number as
    // before.
    QCOMPARE(int(f.options.TestCount), saved);
    QCOMPARE(f.optionFileContent(), QByteArray("255,1,1,1,") + QByteArray::number(saved) + "\r\n");
}

void TestForm1::sliderKeys_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("saved");

    QTest::newRow("Home: left end saves 10") << 99 << QList<int>{Qt::Key_Home} << 1 << 10;
    QTest::newRow("End: right end saves 99") << 10 << QList<int>{Qt::Key_End} << 10 << 99;
    // Home goes to position 1 and four steps to the right lead to 5, which is saved as 50.
    QTest::newRow("fifth position saves 50")
        << 99 << QList<int>{Qt::Key_Home, Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Right} << 5 << 50;
    QTest::newRow("one step left from the right end saves 90") << 99 << QList<int>{Qt::Key_Left} << 9 << 90;
    // 90 is position 9, so a single step adds nine tests here instead of ten.
    QTest::newRow("one step right from 90 saves 99") << 90 << QList<int>{Qt::Key_Right} << 10 << 99;
    // 20 is position 2. The first step reaches the left end and the other two must change nothing.
    QTest::newRow("no step past the left end") << 20 << QList<int>{Qt::Key_Left, Qt::Key_Left, Qt::Key_Left} << 1 << 10;
    // Starting at position 3, the keys lead to 10, then 1, then 2, so what is saved comes from the
    // last position and not from those passed on the way.
    QTest::newRow("there and back") << 30 << QList<int>{Qt::Key_End, Qt::Key_Home, Qt::Key_Right} << 2 << 20;
}

void TestForm1::sliderKeys()
{
    QFETCH(int, count);
    QFETCH(QList<int>, keys);
    QFETCH(int, position);
    QFETCH(int, saved);
    SettingsFixture f(QByteArray("255,1,1,1,") + QByteArray::number(count));
    QVERIFY(f.openSettings());
    // The slider is the last stop of the tab order.
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // The focus starts on Check1, and four tabs pass Check2, Check3 and Command1 before they reach
    // the slider. Without this check the keys below could go to another control.
    QCOMPARE(QApplication::focusWidget(), f.slider());
    for (const int key : keys)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
    QCOMPARE(f.slider()->value(), position);
    // The options follow the slider at once, before the window is left.
    QCOMPARE(int(f.options.TestCount), saved);
    f.leave();
    QVERIFY(f.settingsGone());
    QCOMPARE(f.optionFileContent(), QByteArray("255,1,1,1,") + QByteArray::number(saved) + "\r\n");
}

void TestForm1::sliderDragged_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("toRight");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("saved");

    QTest::newRow("dragged to the right end saves 99") << 10 << true << 10 << 99;
    QTest::newRow("dragged to the left end saves 10") << 99 << false << 1 << 10;
}

void TestForm1::sliderDragged()
{
    QFETCH(int, count);
    QFETCH(bool, toRight);
    QFETCH(int, position);
    QFETCH(int, saved);
    SettingsFixture f(QByteArray("255,1,1,1,") + QByteArray::number(count));
    QVERIFY(f.openSettings());
    QSlider *slider = f.slider();
    // The press has to land on the handle itself: beside it, the slider would take the click as
    // one on its groove and no drag would begin.
    const QPoint grip = handleRect(slider).center();
    QVERIFY(slider->rect().contains(grip));
    // The drag ends 40 pixels outside the slider, so the handle is pushed fully against the end
    // wherever it was gripped.
    const QPoint end(toRight ? slider->width() + 40 : -40, grip.y());
    QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, grip);
    // A stop half way gives the slider a movement in between, as in a real drag, instead of one
    // jump.
    QTest::mouseMove(slider, (grip + end) / 2);
    QTest::mouseMove(slider, end);
    QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, end);
    QCOMPARE(slider->value(), position);
    f.leave();
    QVERIFY(f.settingsGone());
    QCOMPARE(f.optionFileContent(), QByteArray("255,1,1,1,") + QByteArray::number(saved) + "\r\n");
}

void TestForm1::sliderSetThroughAccessibility_data()
{
    QTest::addColumn<int>("count"); // in the file
    QTest::addColumn<int>("set");   // the number of tests assistive technology asks for
    QTest::addColumn<int>("position");

    QTest::newRow("99 from 40: the right end") << 40 << 99 << 10;
    // This row tells a count from a position. Taken as a position, 10 would send the slider to the
    // right end; as a number of tests it belongs to the left end, position 1.
    QTest::newRow("10 from 40: the left end") << 40 << 10 << 1;
    QTest::newRow("99 from 10: across the whole scale") << 10 << 99 << 10;
    QTest::newRow("10 from 99: across the whole scale") << 99 << 10 << 1;
}

// A screen reader sets a number of tests through the slider's value; the ends of the scale
// must be reachable that way too, and what it set is what is saved.
void TestForm1::sliderSetThroughAccessibility()
{
    QFETCH(int, count);
    QFETCH(int, set);
    QFETCH(int, position);
    SettingsFixture f(QByteArray("255,1,1,1,") + QByteArray::number(count));
    QVERIFY(f.openSettings());
    // Qt keeps this interface in its own cache and owns it, so the test must not delete it.
    QAccessibleInterface *slider = QAccessible::queryAccessibleInterface(f.slider());
    QVERIFY(slider);
    QAccessibleValueInterface *value = slider->valueInterface();
    QVERIFY(value);
    // Assistive technology hears the number of tests, not the position: for 40 the slider's own
    // value is 4, while this one must be 40.
    QCOMPARE(value->currentValue().toInt(), count);
    // The number has to be turned into a position and back again: 99 moves the slider to 10, and
    // reading the value afterwards must give 99 once more.
    value->setCurrentValue(set);
    QCOMPARE(f.slider()->value(), position);
    QCOMPARE(value->currentValue().toInt(), set);
    f.leave();
    QVERIFY(f.settingsGone());
    QCOMPARE(f.optionFileContent(), QByteArray("255,1,1,1,") + QByteArray::number(set) + "\r\n");
}

void TestForm1::switchesShown_data()
{
    // The boxes follow the order of the file: the second number is Check1, the third Check2, the
    // fourth Check3.
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("atStart"); // Check1
    QTest::addColumn<bool>("onWrong"); // Check2
    QTest::addColumn<bool>("onRight"); // Check3

    QTest::newRow("all on") << QByteArray("255,1,1,1,99") << true << true << true;
    QTest::newRow("all off") << QByteArray("255,0,0,0,99") << false << false << false;
    QTest::newRow("start cue only") << QByteArray("255,1,0,0,99") << true << false << false;
    // This row and the next would swap their results if the third and fourth numbers were mixed
    // up; with equal values such a mistake would not show.
    QTest::newRow("wrong-answer cue only, third in the file") << QByteArray("255,0,1,0,99") << false << true << false;
    QTest::newRow("right-answer cue only, fourth in the file") << QByteArray("255,0,0,1,99") << false << false << true;
    // A box is checked for exactly 1. Other values that are not zero show as off, although they
    // stay in the file as long as the box is not clicked.
    QTest::newRow("2 and -1 are off") << QByteArray("255,2,-1,2,99") << false << false << false;
}

void TestForm1::switchesShown()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, atStart);
    QFETCH(bool, onWrong);
    QFETCH(bool, onRight);
    SettingsFixture f(line);
    QVERIFY(f.openSettings());
    QCOMPARE(f.checkBox("Check1")->isChecked(), atStart);
    QCOMPARE(f.checkBox("Check2")->isChecked(), onWrong);
    QCOMPARE(f.checkBox("Check3")->isChecked(), onRight);
}

void TestForm1::switchClicks_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<QByteArray>("saved");

    QTest::newRow("wrong-answer cue off writes 0 third")
        << QByteArray("255,1,1,1,99") << QStringList{"Check2"} << QByteArray("255,1,0,1,99\r\n");
    QTest::newRow("start cue off") << QByteArray("255,1,1,1,99") << QStringList{"Check1"}
                                   << QByteArray("255,0,1,1,99\r\n");
    QTest::newRow("right-answer cue off writes 0 fourth")
        << QByteArray("255,1,1,1,99") << QStringList{"Check3"} << QByteArray("255,1,1,0,99\r\n");
    // A 2 shows as unchecked, so the first click checks the box and writes 1.
    QTest::newRow("checking a 2 makes it 1")
        << QByteArray("255,2,1,1,99") << QStringList{"Check1"} << QByteArray("255,1,1,1,99\r\n");
    QTest::newRow("checking a -1 makes it 1")
        << QByteArray("255,1,-1,1,99") << QStringList{"Check2"} << QByteArray("255,1,1,1,99\r\n");
    // The first click writes 1 and the second writes 0. The earlier 2 does not come back, though
    // the box looks as it did at the start.
    QTest::newRow("a 2 clicked on and off is 0")
        << QByteArray("255,1,1,2,99") << QStringList{"Check3", "Check3"} << QByteArray("255,1,1,0,99\r\n");
    // A click changes the number of its own box; the neighbours must not be tidied up to 0 or 1
    // along with it.
    QTest::newRow("others keep their 2") << QByteArray("255,2,2,2,99") << QStringList{"Check2"}
                                         << QByteArray("255,2,1,2,99\r\n");
    QTest::newRow("all three off") << QByteArray("255,1,1,1,99") << QStringList{"Check1", "Check2", "Check3"}
                                   << QByteArray("255,0,0,0,99\r\n");
}

void TestForm1::switchClicks()
{
    QFETCH(QByteArray, line);
    QFETCH(QStringList, clicks);
    QFETCH(QByteArray, saved);
    SettingsFixture f(line);
    QVERIFY(f.openSettings());
    for (const QString &name : clicks) {
        QCheckBox *box = f.checkBox(name.toLatin1().constData());
        const bool before = box->isChecked();
        QTest::mouseClick(box, Qt::LeftButton);
        // Checked after each click, so that a click which missed its box is reported here and not
        // as a puzzling line in the file. For a box clicked twice, two misses would otherwise
        // leave it looking right.
        QCOMPARE(box->isChecked(), !before);
    }
    f.leave();
    QVERIFY(f.settingsGone());
    QCOMPARE(f.optionFileContent(), saved);
}

void TestForm1::mainWindowUsesNewSwitch_data()
{
    // The empty name stands for no click and serves as the counterpart: it shows that the cue does
    // sound when its switch is left alone.
    QTest::addColumn<QString>("click"); // the box clicked, or none
    QTest::addColumn<bool>("right");    // the answer given afterwards
    QTest::addColumn<QStringList>("played");

    QTest::newRow("wrong-answer cue switched off") << "Check2" << false << QStringList{};
    QTest::newRow("wrong-answer cue left on") << "" << false << QStringList{"bum.wav"};
    QTest::newRow("right-answer cue switched off") << "Check3" << true << QStringList{};
    QTest::newRow("right-answer cue left on") << "" << true << QStringList{"Good.wav"};
    // Guards against one switch silencing the others: with the start cue off, a wrong answer must
    // still be heard.
    QTest::newRow("start cue off leaves the wrong-answer cue") << "Check1" << false << QStringList{"bum.wav"};
}

void TestForm1::mainWindowUsesNewSwitch()
{
    QFETCH(QString, click);
    QFETCH(bool, right);
    QFETCH(QStringList, played);
    SettingsFixture f(QByteArray("255,1,1,1,99"));
    QVERIFY(f.openSettings());
    if (!click.isEmpty())
        QTest::mouseClick(f.checkBox(click.toLatin1().constData()), Qt::LeftButton);
    f.leave();
    QVERIFY(f.settingsGone());

    // Drops whatever has been played up to this point, the start cue included, so that the list
    // holds nothing but the cue for the answer below.
    f.cues.log.clear();
    const int product = f.text("Text1")->text().toInt() * f.text("Text2")->text().toInt();
    // The factors run from 2 to 8, so 1 is always wrong.
    QTest::keyClicks(f.text("Text3"), right ? QString::number(product) : QStringLiteral("1"));
    QTest::mouseClick(f.button("Command2"), Qt::LeftButton);
    QCOMPARE(f.cues.played(), played);
}

void TestForm1::childShownOverLockedMainWindow_data()
{
    QTest::addColumn<QString>("child");

    QTest::newRow("settings, by the picture") << QStringLiteral("Form1");
    QTest::newRow("results, at the end of a series") << QStringLiteral("Form4");
    QTest::newRow("progress, by F3") << QStringLiteral("ProgressWindow");
}

// Every child window is opened in the same way: the main window is disabled before the
// child first shows, so no key or click can reach the main window while the child is up.
void TestForm1::childShownOverLockedMainWindow()
{
    QFETCH(QString, child);
    // A series of one test lets a single answer bring up the results window. The other two rows
    // are not affected by it.
    SettingsFixture f(QByteArray("255,1,1,1,1\r\n"));
    QVERIFY(f.showActive());

    int shows = 0;
    // Starts as true, so the test fails if no show event of the child is ever seen.
    bool mainEnabledAtShow = true;
    EventWatcher watcher([&](QObject *object, QEvent *event) {
        // The state is read inside the show event. Looked at afterwards, a main window disabled
        // too late would seem no different from one disabled in time.
        if (event->type() == QEvent::Show && object->objectName() == child && object->isWidgetType()) {
            ++shows;
            mainEnabledAtShow = f.form->isEnabled();
        }
    });
    QWidget *answer = f.text("Text3");
    if (child == QLatin1String("Form1")) {
        QTest::mouseClick(f.control("Image1"), Qt::LeftButton);
    } else if (child == QLatin1String("Form4")) {
        // The product is typed and confirmed with Return, which judges the first and last test of
        // this series.
        const int product = f.text("Text1")->text().toInt() * f.text("Text2")->text().toInt();
        QTest::keyClicks(answer, QString::number(product));
        QTest::keyClick(answer, Qt::Key_Return);
    } else {
        QTest::keyClick(answer, Qt::Key_F3);
    }
    // Exactly one: a child shown twice would have overwritten the state noted at its first
    // appearance.
    QCOMPARE(shows, 1);
    QVERIFY(!mainEnabledAtShow);
    QVERIFY(!f.form->isEnabled());
}

void TestForm1::mainWindowLockedWhileOpen()
{
    SettingsFixture f(QByteArray("255,1,1,1,99"));
    QVERIFY(f.openSettings());
    QVERIFY(!f.form->isEnabled());
    QLineEdit *answer = f.text("Text3");
    // Four ways into the main window are tried while it is locked: a keypad button, typing, the
    // check button and the picture that opens the settings. None of them may leave a trace.
    QTest::mouseClick(f.button("Command1"), Qt::LeftButton); // keypad "1"
    QTest::keyClicks(answer, QStringLiteral("7"));
    QTest::mouseClick(f.button("Command2"), Qt::LeftButton);
    QTest::mouseClick(f.control("Image1"), Qt::LeftButton);
    QCOMPARE(answer->text(), QString());
    QCOMPARE(f.form->testNumber(), qint16(1));
    QCOMPARE(f.verdictLine(), kStartPrompt);
    // The click on the picture must neither open another settings window nor make the main window
    // forget the one it has.
    QCOMPARE(f.form->settingsWindow(), static_cast<QWidget *>(f.settings.data()));
    // Counted over all top-level windows as well, because settingsWindow() names one window and
    // would not reveal a second.
    int settingsWindows = 0;
    for (QWidget *window : QApplication::topLevelWidgets())
        settingsWindows += qobject_cast<Form1 *>(window) != nullptr;
    QCOMPARE(settingsWindows, 1);

    f.leave();
    QVERIFY(f.settingsGone());
    QVERIFY(f.form->isEnabled());
    // The focus is back in the answer box, and typing goes there again.
    QTRY_COMPARE(QApplication::focusWidget(), answer);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("7"));
    QCOMPARE(answer->text(), QStringLiteral("7"));
    // The keypad adds its digit behind what was typed, so "7" becomes "71"; this shows that the
    // buttons work again as well as the keys.
    QTest::mouseClick(f.button("Command1"), Qt::LeftButton);
    QCOMPARE(answer->text(), QStringLiteral("71"));
}

void TestForm1::enterAndEscape_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");

    // Enter is the key on the number pad and Return the one on the main keyboard; Qt reports them
    // separately, so both are tried. Five controls and three keys make 15 rows.
    const struct
    {
        const char *name;
        Qt::Key key;
    } keys[] = {{"Enter", Qt::Key_Enter}, {"Return", Qt::Key_Return}, {"Esc", Qt::Key_Escape}};
    for (const char *control : {"Check1", "Check2", "Check3", "Command1", "Slider1"}) {
        for (const auto &key : keys)
            QTest::addRow("%s on %s", key.name, control) << control << int(key.key);
    }
}

void TestForm1::enterAndEscape()
{
    QFETCH(QString, focus);
    QFETCH(int, key);
    // One switch is off and the slider stands in the middle, so a toggle or a move would show.
    // With no line end in the file, even an unchanged save would be noticed.
    const QByteArray line("255,1,0,1,50");
    SettingsFixture f(line);
    QVERIFY(f.openSettings());
    QWidget *control = f.setting(focus.toLatin1().constData());
    control->setFocus(Qt::TabFocusReason);
    // A control that refused the focus would make the key press below prove nothing.
    QCOMPARE(QApplication::focusWidget(), control);

    // Set up before the key is pressed, because a modal dialog would have to be caught while it is
    // open.
    ModalWatcher watcher;
    QTest::keyClick(control, Qt::Key(key));
    f.settle();
    QVERIFY(f.settings);
    QVERIFY(f.settings->isVisible());
    QCOMPARE(watcher.seen(), 0); // not even the colour dialog
    QVERIFY(!f.form->isEnabled());
    QCOMPARE(f.checkBox("Check1")->isChecked(), true);
    QCOMPARE(f.checkBox("Check2")->isChecked(), false);
    // 50 tests is position 5; a key that moved the slider would show here.
    QCOMPARE(f.slider()->value(), 5);
    QCOMPARE(f.optionFileContent(), line);
}

void TestForm1::closedLikeExit_data()
{
    QTest::addColumn<bool>("byWindowSystem");

    QTest::newRow("Alt+F4: closed by the window system") << true;
    QTest::newRow("closed by the program") << false;
}

void TestForm1::closedLikeExit()
{
    QFETCH(bool, byWindowSystem);
    SettingsFixture f(QByteArray("255,1,1,1,20"));
    QVERIFY(f.openSettings());
    // Two changes are made first, so that the file can show that closing saves them just as the
    // exit picture does.
    QTest::mouseClick(f.checkBox("Check2"), Qt::LeftButton);
    f.slider()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(f.slider(), Qt::Key_End);
    // The first way closes the native window, as a request from the desktop would; the second
    // calls the widget directly. Both must end in the same saving.
    if (byWindowSystem)
        QVERIFY(f.settings->windowHandle()->close());
    else
        QVERIFY(f.settings->close());
    QVERIFY(f.settingsGone());
    QCOMPARE(f.optionFileContent(), QByteArray("255,1,0,1,99\r\n"));
    // Check2 is the third number in the file but the fourth member here. The extra parentheses
    // keep the commas within the braces from splitting the macro's arguments.
    QCOMPARE(f.options, (Options{255, 1, 1, 0, 99}));
    QVERIFY(f.form->isEnabled());
    QTRY_COMPARE(QApplication::focusWidget(), f.text("Text3"));
}

void TestForm1::staysRestored()
{
    // Minimised, the settings would leave the main window disabled with nothing to click.
    SettingsFixture f(QByteArray("255,1,1,1,20"));
    QVERIFY(f.openSettings());
    f.settings->showMinimized();
    // Waited for, because the window may be brought back after showMinimized() has returned, once
    // events are handled.
    QTRY_VERIFY(!f.settings->isMinimized());
    QVERIFY(f.settings->isVisible());
    QVERIFY(!f.form->isEnabled());
}

void TestForm1::colourDialog_data()
{
    // The lists of choices and of starting colours run side by side, one entry for each opening of
    // the dialog within the same settings window.
    QTest::addColumn<QStringList>("choices"); // one per opening; empty: cancelled
    QTest::addColumn<QList<QColor>>("startedAt");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<int>("saved"); // 0x00BBGGRR

    const QColor black(0, 0, 0), red(255, 0, 0), picked(0x12, 0xab, 0x34);
    // The bytes are stored in reverse order: #12ab34 has red 12, green ab and blue 34, and becomes
    // 0x34ab12.
    QTest::newRow("confirmed") << QStringList{"#12ab34"} << QList<QColor>{black} << picked << 0x34ab12;
    // Red is the 255 from the file. The dialog starts at black all the same, and cancelling must
    // not turn that black into the background.
    QTest::newRow("cancelled at first changes nothing") << QStringList{""} << QList<QColor>{black} << red << 255;
    // The second opening starts at the colour confirmed in the first, and cancelling it keeps that
    // colour.
    QTest::newRow("confirmed, then cancelled")
        << QStringList{"#12ab34", ""} << QList<QColor>{black, picked} << picked << 0x34ab12;
    QTest::newRow("confirmed twice") << QStringList{"#12ab34", "#0000ff"} << QList<QColor>{black, picked}
                                     << QColor(0, 0, 255) << 0xff0000;
    // A cancelled dialog leaves no mark: the second opening starts at black again.
    QTest::newRow("cancelled, then confirmed")
        << QStringList{"", "#ffffff"} << QList<QColor>{black, black} << QColor(255, 255, 255) << 0xffffff;
    // Black is also the starting colour, so this row shows that confirming it unchanged counts as
    // a choice and is saved as 0.
    QTest::newRow("black confirmed") << QStringList{"#000000"} << QList<QColor>{black} << black << 0;
}

void TestForm1::colourDialog()
{
    QFETCH(QStringList, choices);
    QFETCH(QList<QColor>, startedAt);
    QFETCH(QColor, background);
    QFETCH(int, saved);
    SettingsFixture f(QByteArray("255,1,1,1,99"));
    QVERIFY(f.openSettings());
    QCOMPARE(f.form->palette().color(QPalette::Window), QColor(255, 0, 0));

    // Given its full size beforehand, because the watchers get pointers to its elements, which
    // would be lost if the list grew.
    QList<ColourVisit> visits(choices.size());
    for (qsizetype i = 0; i < choices.size(); ++i) {
        // The answer has to be in place before the click, since the dialog is dealt with while the
        // click is still being handled. Each opening gets a watcher of its own, so the count is 1
        // each time.
        ModalWatcher watcher({colourAnswer(choices[i], &visits[i])});
        QTest::mouseClick(f.setting("Command1"), Qt::LeftButton);
        QCOMPARE(watcher.seen(), 1);
        QVERIFY(visits[i].found);
        QCOMPARE(visits[i].startedAt, startedAt[i]);
        // Qt's own buttons speak Russian (its Russian translation keeps "OK" as it is).
        QVERIFY2(isRussian(visits[i].cancelText), qPrintable(visits[i].cancelText));
        QVERIFY(!visits[i].okText.isEmpty());
        QVERIFY(f.settings);
        QVERIFY(!f.form->isEnabled());
    }
    // The main window takes the colour at once.
    QCOMPARE(f.form->palette().color(QPalette::Window), background);
    // The options hold the new colour while the window is still open; the file follows on leaving.
    QCOMPARE(f.options.BackgroundColor, qint32(saved));
    f.leave();
    QVERIFY(f.settingsGone());
    // The file keeps the colour as a decimal number: 0x34ab12 is written as 3451666.
    QCOMPARE(f.optionFileContent(), QByteArray::number(saved) + ",1,1,1,99\r\n");
    QCOMPARE(f.form->palette().color(QPalette::Window), background);
}

void TestForm1::colourDialogStartsBlackInEachOpening()
{
    SettingsFixture f(QByteArray("255,1,1,1,99"));
    QVERIFY(f.openSettings());
    // Both visits are declared outside the blocks, because they are compared after their watchers
    // are gone. The blocks end the first watcher before the second is set up.
    ColourVisit first, second;
    {
        ModalWatcher watcher({colourAnswer(QStringLiteral("#12ab34"), &first)});
        QTest::mouseClick(f.setting("Command1"), Qt::LeftButton);
        QCOMPARE(watcher.seen(), 1);
    }
    f.leave();
    QVERIFY(f.settingsGone());

    // Opened again, the dialog starts at black, not at the main window's colour.
    QTest::mouseClick(f.control("Image1"), Qt::LeftButton);
    // The first settings window no longer exists, so the fixture has to be pointed at the new one
    // before its controls are used or it is left again.
    f.settings = qobject_cast<Form1 *>(f.form->settingsWindow());
    QVERIFY(f.settings);
    {
        ModalWatcher watcher({colourAnswer(QString(), &second)});
        QTest::mouseClick(f.setting("Command1"), Qt::LeftButton);
        QCOMPARE(watcher.seen(), 1);
    }
    QCOMPARE(first.startedAt, QColor(0, 0, 0));
    // The last confirmed colour is remembered within one opening of the settings, not beyond it;
    // the main window still wears #12ab34.
    QCOMPARE(second.startedAt, QColor(0, 0, 0));
    QCOMPARE(f.form->palette().color(QPalette::Window), QColor(0x12, 0xab, 0x34));
    f.leave();
    QVERIFY(f.settingsGone());
    QCOMPARE(f.optionFileContent(), QByteArray("3451666,1,1,1,99\r\n"));
}

void TestForm1::aboutMessage()
{
    const QString expected =
        QStringLiteral("Цифроход (ver.3.0)\n"
                       "\n"
                       "Данная  программа  случайным  образом генерирует тесты на проверку\n"
                       "таблицы умножения  и  выводит  итоговый  результат.\n"
                       "\n"
                       "Руководство:\n"
                       "Введите ответ с помощью мышки или клавиатуры и нажмите Проверку или Enter.\n"
                       "\n"
                       "Автор:\n"
                       "Команда «Цифрохода», 2002, ")
        + QStringLiteral(TSIFROKHOD_CONTACT);

    // The message box is gone once its button is clicked, so all that is to be compared is copied
    // into this record while it is open.
    struct Shown
    {
        QString text, title;
        bool okButton = false;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        qsizetype buttons = 0;
        Qt::TextFormat format = Qt::AutoText;
    };
    QList<Shown> shown;
    const auto answer = [&shown](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        // An unexpected kind of dialog is closed without a record. The test then fails on the
        // number of messages instead of hanging in a dialog nobody answers.
        if (!box || box->buttons().isEmpty()) {
            modal->close();
            return;
        }
        // Recorded before the click below, which ends the dialog.
        shown.append({box->text(), box->windowTitle(),
                      box->standardButton(box->buttons().constFirst()) == QMessageBox::Ok, box->icon(),
                      box->buttons().size(), box->textFormat()});
        QTest::mouseClick(box->buttons().constFirst(), Qt::LeftButton);
    };

    SettingsFixture f(QByteArray("255,1,1,1,99"));
    QVERIFY(f.openSettings());
    // Two answers for two clicks: the message must come again each time and say the same, so
    // nothing may be used up by the first showing.
    ModalWatcher watcher({answer, answer});
    QTest::mouseClick(f.setting("Image2"), Qt::LeftButton);
    QTest::mouseClick(f.setting("Image2"), Qt::LeftButton);
    QCOMPARE(watcher.seen(), 2);
    QCOMPARE(shown.size(), 2);
    for (const Shown &message : shown) {
        QCOMPARE(message.text, expected);
        // Nine line feeds make ten lines, counting the blank ones. Together with the check for
        // carriage returns this fixes the kind of line end.
        QCOMPARE(message.text.count(QLatin1Char('\n')), qsizetype(9));
        QVERIFY(!message.text.contains(QLatin1Char('\r')));
        QCOMPARE(message.title, QStringLiteral("О Программе"));
        QCOMPARE(message.icon, QMessageBox::Information);
        QCOMPARE(message.buttons, qsizetype(1));
        QVERIFY(message.okButton);
        // As plain text the message keeps its double blanks and line ends, which rich text would
        // run together.
        QCOMPARE(message.format, Qt::PlainText);
    }
    // The settings window stays open.
    f.settle();
    QVERIFY(f.settings && f.settings->isVisible());
    QVERIFY(!f.form->isEnabled());
}

void TestForm1::mailLink_data()
{
    QTest::addColumn<bool>("fromMainWindow");

    QTest::newRow("the settings window asks") << false;
    QTest::newRow("the main window passes it on, as the program hears it") << true;
}

void TestForm1::mailLink()
{
    QFETCH(bool, fromMainWindow);
    const QByteArray line("255,1,1,1,99");
    SettingsFixture f(line);
    QVERIFY(f.openSettings());
    // Collects the addresses the program asks to have opened. The test listens to the signal, so
    // it can tell what was asked for and how often.
    QList<QUrl> handed;
    const auto hand = [&handed](const QUrl &url) { handed.append(url); };
    // The settings window sends the request and the main window repeats it. Each row listens at
    // one of the two places, so a break in the passing on shows in the second row.
    if (fromMainWindow)
        QObject::connect(f.form.get(), &Form3::openUrlRequested, hand);
    else
        QObject::connect(f.settings, &Form1::openUrlRequested, hand);
    ModalWatcher watcher;
    QTest::mouseClick(f.setting("Label1"), Qt::LeftButton);
    // Comparing whole lists also catches a request sent twice. The contact is joined to "mailto:"
    // by the compiler, so the macro has to be a string literal.
    QCOMPARE(handed, QList<QUrl>{QUrl(QStringLiteral("mailto:" TSIFROKHOD_CONTACT))});
    f.settle();
    QCOMPARE(watcher.seen(), 0);
    QVERIFY(f.settings && f.settings->isVisible());
    QVERIFY(!f.form->isEnabled());
    // Following the link is not leaving: nothing may have been saved yet.
    QCOMPARE(f.optionFileContent(), line);
    // Still usable.
    QTest::mouseClick(f.checkBox("Check1"), Qt::LeftButton);
    QVERIFY(!f.checkBox("Check1")->isChecked());
    f.leave();
    QVERIFY(f.settingsGone());
    QCOMPARE(f.optionFileContent(), QByteArray("255,0,1,1,99\r\n"));
}

void TestForm1::readOnlyOptionFile()
{
    const QByteArray line("255,1,1,1,20");
    SettingsFixture f(line);
    QVERIFY(f.openSettings());
    QTest::mouseClick(f.checkBox("Check2"), Qt::LeftButton);
    f.slider()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(f.slider(), Qt::Key_End);
    // Locked after the settings were opened and changed, so reading has worked and the failure
    // comes when leaving tries to write. The test needs a user for whom these permissions count.
    QVERIFY(QFile::setPermissions(f.dir.filePath(QStringLiteral("option.dat")),
                                  QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));

    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // The dialog is closed whatever its kind, so a wrong one cannot block the run; the icon and
    // text then stay at their starting values and fail below.
    ModalWatcher watcher({[&text, &icon](QWidget *modal) {
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            text = box->text();
            icon = box->icon();
        }
        modal->close();
    }});
    f.leave();
    // A failed save must not hold the user in the settings: the window goes as usual once the
    // warning has been closed.
    QVERIFY(f.settingsGone());
    QCOMPARE(watcher.seen(), 1);
    QCOMPARE(icon, QMessageBox::Warning);
    QVERIFY2(text.contains(QStringLiteral("option.dat")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("защищён от записи")), qPrintable(text));

    // The program runs on with the new settings; only the file keeps the old ones.
    QCOMPARE(f.optionFileContent(), line);
    QVERIFY(f.form->isEnabled());
    // The switch turned off and the 99 from the slider hold in memory, although they could not be
    // saved.
    QCOMPARE(f.options, (Options{255, 1, 1, 0, 99}));
    f.cues.log.clear();
    QTest::keyClicks(f.text("Text3"), QStringLiteral("1"));
    QTest::mouseClick(f.button("Command2"), Qt::LeftButton);
    // No sound could also mean that no answer was judged; the error count of 1 below rules that
    // out.
    QCOMPARE(f.cues.played(), QStringList{});
    QCOMPARE(f.label("Label8")->text(), QStringLiteral("1"));
}

void TestForm1::geometry_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("rect"); // pixels at 96 dpi, within the parent

    QTest::newRow("Frame1") << "Frame1"
                            << "Form1" << QRect(6, 4, 261, 111);
    QTest::newRow("Check1") << "Check1"
                            << "Frame1" << QRect(10, 26, 227, 19);
    QTest::newRow("Check2") << "Check2"
                            << "Frame1" << QRect(10, 52, 237, 21);
    QTest::newRow("Check3") << "Check3"
                            << "Frame1" << QRect(10, 82, 217, 21);
    QTest::newRow("Frame2") << "Frame2"
                            << "Form1" << QRect(6, 120, 263, 77);
    QTest::newRow("Label2") << "Label2"
                            << "Frame2" << QRect(16, 58, 231, 17);
    // A strip four pixels high, far less than a line of text; sliderAndScale() checks that its
    // caption hardly shows.
    QTest::newRow("Label3") << "Label3"
                            << "Frame2" << QRect(190, 72, 36, 4);
    // The slider belongs to the window and not to Frame2, although it lies over it, so its
    // position is counted from the window's corner.
    QTest::newRow("Slider1") << "Slider1"
                             << "Form1" << QRect(22, 140, 231, 37);
    QTest::newRow("Command1") << "Command1"
                              << "Form1" << QRect(62, 208, 149, 27);
    // The two pictures run two pixels past the window of 274 x 268: 238 + 32 is 270 at the bottom,
    // and for Image1 244 + 32 is 276 at the right.
    QTest::newRow("Image2") << "Image2"
                            << "Form1" << QRect(0, 238, 32, 32);
    QTest::newRow("Image1") << "Image1"
                            << "Form1" << QRect(244, 238, 32, 32);
}

void TestForm1::geometry()
{
    QFETCH(QString, name);
    QFETCH(QString, parent);
    QFETCH(QRect, rect);
    SettingsFixture f(QByteArray("255,1,1,1,99"));
    QVERIFY(f.openSettings());
    QCOMPARE(f.settings->geometry(), QRect(36, 38, 274, 268));
    QWidget *control = f.setting(name.toLatin1().constData());
    QVERIFY(control);
    // The rectangles are relative to the parent, so the same numbers under another parent would be
    // another place on the screen.
    QCOMPARE(control->parentWidget()->objectName(), parent);
    QCOMPARE(control->geometry(), rect);

    // The link keeps its place and fits its caption.
    QLabel *link = f.setting<QLabel>("Label1");
    // This label is not in the table because its size follows from the font and the caption; its
    // corner is fixed.
    QCOMPARE(link->pos(), QPoint(92, 252));
    QCOMPARE(link->size(), link->sizeHint());
    QVERIFY(link->width() >= link->fontMetrics().horizontalAdvance(link->text()));
}

void TestForm1::windowFrame()
{
    SettingsFixture f(QByteArray("255,1,1,1,99"));
    QVERIFY(f.openSettings());
    Form1 *window = f.settings;
    QVERIFY(window->isWindow());
    QCOMPARE(window->parentWidget(), nullptr);
    // No owner widget; for the window manager it belongs to the main window, which keeps it
    // in front. It stays out of the taskbar by its window state (checked end to end).
    QCOMPARE(window->windowHandle()->transientParent(), f.form->windowHandle());
    QCOMPARE(window->windowType(), Qt::Dialog);
    const Qt::WindowFlags flags = window->windowFlags();
    // This flag switches off the default title bar buttons, so that the window has just what it
    // asks for: a title and none of the four hints checked below.
    QVERIFY(flags & Qt::CustomizeWindowHint);
    QVERIFY(flags & Qt::WindowTitleHint);
    for (const Qt::WindowType hint : {Qt::WindowCloseButtonHint, Qt::WindowMinimizeButtonHint,
                                      Qt::WindowMaximizeButtonHint, Qt::WindowSystemMenuHint})
        QVERIFY(!(flags & hint));
    QVERIFY(!window->testAttribute(Qt::WA_SetWindowIcon));
    // Closing destroys the window, so a plain pointer such as the one used here must not be
    // touched after that.
    QVERIFY(window->testAttribute(Qt::WA_DeleteOnClose));
    // Equal smallest and largest sizes keep the window from being resized.
    QCOMPARE(window->minimumSize(), QSize(274, 268));
    QCOMPARE(window->maximumSize(), QSize(274, 268));
    QCOMPARE(window->windowTitle(), QStringLiteral("Настройки"));
    // The client area's corner, also once shown.
    QCOMPARE(window->geometry().topLeft(), QPoint(36, 38));
    QCOMPARE(window->windowHandle()->geometry().topLeft(), QPoint(36, 38));
}

void TestForm1::colours_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("role");
    QTest::addColumn<QColor>("colour");

    const QColor cyan(0, 255, 255), green(0, 255, 0), magenta(255, 0, 255);
    // Held as an int to match the column type: QTest takes the type of each value literally and
    // would not accept the enum itself.
    const int window = QPalette::Window;
    QTest::newRow("window") << "Form1" << window << cyan;
    QTest::newRow("Frame1") << "Frame1" << window << cyan;
    QTest::newRow("Check1") << "Check1" << window << cyan;
    QTest::newRow("Check2") << "Check2" << window << cyan;
    QTest::newRow("Check3") << "Check3" << window << cyan;
    QTest::newRow("Frame2") << "Frame2" << window << green;
    QTest::newRow("Label2") << "Label2" << window << green;
    // Read from the palette when the table is filled, after initTestCase() has set the style, so
    // the row fits whatever face colour that style brings.
    QTest::newRow("Label3 in the face colour, not the frame's green")
        << "Label3" << window << QApplication::palette().color(QPalette::Button);
    QTest::newRow("Label3 text") << "Label3" << int(QPalette::WindowText)
                                 << QApplication::palette().color(QPalette::WindowText);
    QTest::newRow("Label1") << "Label1" << window << cyan;
    QTest::newRow("Label1 text") << "Label1" << int(QPalette::WindowText) << QColor(0, 0, 0);
    QTest::newRow("Command1 face") << "Command1" << int(QPalette::Button) << magenta;
}

void TestForm1::colours()
{
    QFETCH(QString, name);
    QFETCH(int, role);
    QFETCH(QColor, colour);
    SettingsFixture f(QByteArray("255,1,1,1,99"));
    QVERIFY(f.openSettings());
    // The window is not one of its own controls, so it is taken from the fixture directly instead
    // of being looked up by name.
    QWidget *control = name == QLatin1String("Form1") ? f.settings.data() : f.setting(name.toLatin1().constData());
    QVERIFY(control);
    QCOMPARE(control->palette().color(QPalette::ColorRole(role)), colour);
    // A colour in the palette is not painted by itself: a child widget has to fill its background,
    // while a window does so anyway.
    if (role == QPalette::Window)
        QVERIFY(control->autoFillBackground() || control->isWindow());
    // What the screen shows inside a label or check box with a background of its own.
    if ((qobject_cast<QLabel *>(control) || qobject_cast<QCheckBox *>(control)) && role == QPalette::Window
        && control->height() > 2)
        QCOMPARE(control->grab().toImage().pixelColor(control->width() - 1, control->height() - 1), colour);
}

void TestForm1::fonts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("italic");
    QTest::addColumn<bool>("underline");

    for (const char *name : {"Form1", "Frame1", "Check1", "Check2", "Check3", "Frame2", "Label2", "Slider1"})
        QTest::newRow(name) << name << false << false << false;
    // The two controls with a font style of their own; the other rows must all be plain, so a
    // style that spread from one of them would show.
    QTest::newRow("Command1") << "Command1" << true << true << false;
    QTest::newRow("Label1") << "Label1" << false << false << true;
}

void TestForm1::fonts()
{
    QFETCH(QString, name);
    QFETCH(bool, bold);
    QFETCH(bool, italic);
    QFETCH(bool, underline);
    SettingsFixture f(QByteArray("255,1,1,1,99"));
    QVERIFY(f.openSettings());
    QWidget *control = name == QLatin1String("Form1") ? f.settings.data() : f.setting(name.toLatin1().constData());
    QVERIFY(control);
    const QFont font = control->font();
    // The font asked for is compared by way of the same helper the program uses, so the test does
    // not fix which name stands in for this family.
    QCOMPARE(font.family(), windowFontFamily(QStringLiteral("MS Sans Serif")));
    QCOMPARE(font.pointSizeF(), 8.25);
    QCOMPARE(font.bold(), bold);
    QCOMPARE(font.italic(), italic);
    QCOMPARE(font.underline(), underline);
    // QFont repeats what was asked for, while QFontInfo tells which font was really found. This
    // needs Liberation Sans on the machine that runs the test.
    QCOMPARE(QFontInfo(font).family(), QStringLiteral("Liberation Sans"));
}

void TestForm1::cursorsAndTips_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<Qt::CursorShape>("shape");
    QTest::addColumn<QString>("toolTip");

    // A bitmap shape means that a picture of the program's own is used as the cursor; the plain
    // controls keep the arrow.
    QTest::newRow("colour button") << "Command1" << Qt::BitmapCursor << "";
    QTest::newRow("mail link") << "Label1" << Qt::BitmapCursor << "Написать письмо автору";
    QTest::newRow("about picture") << "Image2" << Qt::BitmapCursor << "О Программе";
    QTest::newRow("exit picture") << "Image1" << Qt::BitmapCursor << "Выход из настроек (с сохранением настроек)";
    QTest::newRow("check box") << "Check1" << Qt::ArrowCursor << "";
    QTest::newRow("slider") << "Slider1" << Qt::ArrowCursor << "";
}

void TestForm1::cursorsAndTips()
{
    QFETCH(QString, name);
    QFETCH(Qt::CursorShape, shape);
    QFETCH(QString, toolTip);
    SettingsFixture f(QByteArray("255,1,1,1,99"));
    QVERIFY(f.openSettings());
    QWidget *control = f.setting(name.toLatin1().constData());
    QVERIFY(control);
    const QCursor cursor = control->cursor();
    QCOMPARE(cursor.shape(), shape);
    // An arrow has no picture to measure, so the hot spot and size are compared just for the
    // bitmap cursors. The hot spot is the pixel that does the pointing, near the upper edge of the
    // 32 x 32 picture.
    if (shape == Qt::BitmapCursor) {
        QCOMPARE(cursor.hotSpot(), QPoint(7, 1));
        QCOMPARE(cursor.pixmap().size(), QSize(32, 32));
    }
    QCOMPARE(control->toolTip(), toolTip);
}

void TestForm1::captions_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");

    QTest::newRow("window") << "Form1"
                            << "Настройки";
    QTest::newRow("Frame1") << "Frame1"
                            << "Настройка звукового сопровождения";
    QTest::newRow("Check1") << "Check1"
                            << "Звук при запуске программы.";
    QTest::newRow("Check2") << "Check2"
                            << "Звук при неверном результате.";
    QTest::newRow("Check3") << "Check3"
                            << "Звук при правильном результате.";
    QTest::newRow("Frame2") << "Frame2"
                            << "Количество тестов";
    // The blanks are part of the layout: they spread the numbers along the slider, so the text is
    // compared with each of them in place.
    QTest::newRow("Label2, blanks as they stand") << "Label2"
                                                  << "   10   20   30    40   50    60    70   80   90    99";
    QTest::newRow("Label3") << "Label3"
                            << "Label3";
    QTest::newRow("Command1") << "Command1"
                              << "Настроить цвет фона";
    QTest::newRow("Label1") << "Label1"
                            << "Написать автору";
}

void TestForm1::captions()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    SettingsFixture f(QByteArray("255,1,1,1,99"));
    QVERIFY(f.openSettings());
    QWidget *control = name == QLatin1String("Form1") ? f.settings.data() : f.setting(name.toLatin1().constData());
    QVERIFY(control);
    // captionOf() picks the title, text or caption by the kind of widget, so one table serves the
    // window, the frames, the buttons and the labels.
    QCOMPARE(captionOf(control), caption);
}

void TestForm1::sliderAndScale()
{
    SettingsFixture f(QByteArray("255,1,1,1,99"));
    QVERIFY(f.openSettings());
    QSlider *slider = f.slider();
    QCOMPARE(slider->orientation(), Qt::Horizontal);
    QCOMPARE(slider->minimum(), 1);
    QCOMPARE(slider->maximum(), 10);
    QCOMPARE(slider->tickPosition(), QSlider::TicksBelow);
    // Slider and frame share a parent, so their rectangles can be compared directly below.
    QCOMPARE(slider->parentWidget(), f.settings.data());

    // It lies over the green frame and in front of it.
    QWidget *frame = f.setting("Frame2");
    QVERIFY(frame->geometry().contains(slider->geometry()));
    // childAt() gives the topmost widget at that point, which may be a part inside the slider;
    // either way the frame must not be in front, or it would take the mouse.
    QWidget *front = f.settings->childAt(slider->geometry().center());
    QVERIFY(front == slider || slider->isAncestorOf(front));

    // The scale stands right under it, edge to edge.
    QLabel *scale = f.setting<QLabel>("Label2");
    // The scale is a child of the frame, so its corner is first brought into window coordinates: 6
    // + 16 is 22 and 120 + 58 is 178. That matches the slider's left edge at 22 and lies below its
    // last row, 176.
    const QRect scaleRect(scale->mapTo(f.settings.data(), QPoint(0, 0)), scale->size());
    QCOMPARE(scaleRect.left(), slider->geometry().left());
    QCOMPARE(scaleRect.width(), slider->width());
    QVERIFY(scaleRect.top() > slider->geometry().bottom());
    QCOMPARE(scale->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    // A wrapped scale would break its numbers into two lines, and they would no longer stand under
    // their marks.
    QVERIFY(!scale->wordWrap());

    // The strip shows next to nothing of its caption.
    QLabel *strip = f.setting<QLabel>("Label3");
    QVERIFY(strip->height() < strip->fontMetrics().height() / 2);
}

void TestForm1::tabOrder()
{
    SettingsFixture f(QByteArray("255,1,1,1,99"));
    QVERIFY(f.openSettings());
    // The window opens with the focus on its first check box; the round below starts from there.
    QCOMPARE(QApplication::focusWidget(), f.setting("Check1"));
    // The last tab leads from the slider back to Check1, which shows that the five controls form a
    // closed ring with nothing else in it.
    const QStringList expected{"Check2", "Check3", "Command1", "Slider1", "Check1"};
    QStringList visited;
    for (qsizetype i = 0; i < expected.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited.append(QApplication::focusWidget()->objectName());
    }
    QCOMPARE(visited, expected);
    // The frames, labels and pictures take no focus at all, neither by tab nor by a click, so a
    // click on a picture leaves the focus where it was.
    for (const char *name : {"Frame1", "Frame2", "Label1", "Label2", "Label3", "Image1", "Image2"})
        QVERIFY2(f.setting(name)->focusPolicy() == Qt::NoFocus, name);
}

void TestForm1::accessibleNames()
{
    SettingsFixture f(QByteArray("255,1,1,1,99"));
    QVERIFY(f.openSettings());
    for (const char *name : {"Image1", "Image2", "Slider1"})
        QVERIFY2(isRussian(f.setting(name)->accessibleName()), name);
    // The pictures have no caption, so their names alone tell a screen reader which one leads out
    // and which one shows the message.
    QVERIFY(f.setting("Image1")->accessibleName() != f.setting("Image2")->accessibleName());
    // A label's name stays its caption; its meaning is in the description.
    for (const char *name : {"Label1", "Label2", "Label3"}) {
        // An empty name makes Qt fall back to the text of the label. A name set here would hide
        // the caption from a screen reader.
        QVERIFY2(f.setting(name)->accessibleName().isEmpty(), name);
        QVERIFY2(isRussian(f.setting(name)->accessibleDescription()), name);
    }
}

void TestForm1::pictures_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("file");

    QTest::newRow("about: a child's head") << "Image2"
                                           << ":/pictures/head.png";
    QTest::newRow("exit: a door with an arrow") << "Image1"
                                                << ":/pictures/exit.png";
}

void TestForm1::pictures()
{
    QFETCH(QString, name);
    QFETCH(QString, file);
    SettingsFixture f(QByteArray("255,1,1,1,99"));
    QVERIFY(f.openSettings());
    auto *picture = f.setting<ClickablePicture>(name.toLatin1().constData());
    // Null if the control is missing or of another class; checked before its picture is read.
    QVERIFY(picture);
    const QImage expected(file);
    // Without this, a missing resource would be an empty image, and an equally empty picture in
    // the window would count as a match.
    QVERIFY(!expected.isNull());
    // Compared premultiplied: a pixmap keeps no colour in its transparent pixels.
    QCOMPARE(picture->pixmap().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
             expected.convertToFormat(QImage::Format_ARGB32_Premultiplied));
}

// Widgets need a full application object, which this macro creates before the slots run. The moc
// include follows because the test class is declared in this source file.
QTEST_MAIN(TestForm1)
#include "tst_form1.moc"
