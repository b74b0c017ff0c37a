/*
 * Runs the multiplication practice window through Qt Test and checks its look and its first
 * reactions from outside, through named controls, palettes, option file bytes and a log of
 * recorded sounds. Test functions build their own fixture, so nothing carries over from one test
 * or data row to the next. Where the start state matters, the option file content is handed to the
 * fixture's constructor, which must already have loaded it and played the start cue by the time
 * the checks run. Checks on focus, typing or painting first show the window.
 */
#include "form3fixture.h"

#include "common/colors.h"
#include "common/fonts.h"

#include <QMessageBox>
#include <QTimer>

// Lets a QVariant carry the cursor shape, which the test data column and QFETCH in cursorsAndTips
// rely on.
Q_DECLARE_METATYPE(Qt::CursorShape)

class TestForm3 : public QObject
{
    Q_OBJECT

private slots:
    void firstStart();
    // Qt Test pairs slots by name: the one ending in _data fills a table, then its partner runs
    // once for every row of it.
    void startWithOptionFile_data();
    void startWithOptionFile();
    void damagedOptionFile_data();
    void damagedOptionFile();
    void geometry_data();
    void geometry();
    void autoSizedLabels();
    void looks();
    void defaultFontKept();
    void answerCuesPreparedAfterFirstFrame();
    void cursorsAndTips_data();
    void cursorsAndTips();
    void accessibleNames();
    void answerBoxLimit_data();
    void answerBoxLimit();
    void tabOrder();
    void windowFrame();
    void factorsShown();

private:
    // Closes the next message box that opens and remembers its text.
    void answerNextMessageBox(QString *text);
};

// Must be called before the code that opens the box, since a modal box holds up its caller until
// it is closed. The string has to outlive the timer, which writes through the pointer.
void TestForm3::answerNextMessageBox(QString *text)
{
    // A zero timer fires on the next pass of an event loop. When a constructor is blocked in a
    // modal box, that is the box's own loop, so the lambda runs while the box is open.
    QTimer::singleShot(0, this, [text] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // There is one attempt only. With no message box open the text stays empty, and the
        // caller's check of its content fails.
        if (!box)
            return;
        *text = box->text();
        // The text is copied first, because accepting ends the box's loop and lets the blocked
        // caller go on and dispose of it.
        box->accept();
    });
}

void TestForm3::firstStart()
{
    Form3Fixture f;
    QCOMPARE(f.options, defaultOptions());
    // Starting without content leaves a file with the defaults already written, with a CR LF line
    // end.
    QCOMPARE(f.optionFileContent(), QByteArray("255,1,1,1,99\r\n"));
    QCOMPARE(f.form->windowTitle(), QStringLiteral("Обучение таблице умножения"));
    QCOMPARE(f.label("Label7")->text(), QStringLiteral("1"));
    QCOMPARE(f.label("Label8")->text(), QStringLiteral("0"));
    QCOMPARE(f.form->testNumber(), qint16(1));
    QVERIFY(!f.form->resultsShown());
    QCOMPARE(f.text("Text3")->text(), QString());
    QCOMPARE(f.verdictLine(), QStringLiteral("Введите ответ и нажмите проверку !"));
    // The colour number keeps red in its lowest byte, so the 255 in the file is pure red and not
    // blue.
    QCOMPARE(f.form->palette().color(QPalette::Window), QColor(255, 0, 0));
    // The three players opened their files at creation; the start cue played.
    QCOMPARE(
        f.cues.log,
        (QStringList{"open sound/bum.wav", "open sound/Good.wav", "open sound/hello.wav", "play hello.wav from 0"}));

    // Qt reports no focus widget until one of the application's windows is active, so the window
    // must be up before the focus check.
    QVERIFY(f.showActive());
    QCOMPARE(QApplication::focusWidget(), f.text("Text3"));
}

void TestForm3::startWithOptionFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<QStringList>("played");

    // Colours are blue, green, red from the high byte down: 16777215 is FFFFFF hex and white,
    // 65280 is 00FF00 and green, 16711680 is FF0000 and blue.
    QTest::newRow("white, start cue off")
        << QByteArray("16777215,0,1,0,20\r\n") << QColor(255, 255, 255) << QStringList{};
    // Only the value 1 in the second field turns the start cue on; 2 counts as off just like 0.
    QTest::newRow("start cue 2 is off") << QByteArray("65280,2,1,1,99\r\n") << QColor(0, 255, 0) << QStringList{};
    QTest::newRow("blue, start cue on") << QByteArray("16711680,1,0,0,10\r\n") << QColor(0, 0, 255)
                                        << QStringList{"hello.wav"};
    // A word in the colour field is read as 0, hence black, and is not treated as damage: the cue
    // still plays and the file stays as it was.
    QTest::newRow("word gives black") << QByteArray("red,1,1,1,99\r\n") << QColor(0, 0, 0) << QStringList{"hello.wav"};
}

void TestForm3::startWithOptionFile()
{
    QFETCH(QByteArray, content);
    QFETCH(QColor, background);
    QFETCH(QStringList, played);

    Form3Fixture f(content);
    QCOMPARE(f.form->palette().color(QPalette::Window), background);
    // This list holds only what was played, by bare file name, and leaves out the open entries
    // that the full log in firstStart shows.
    QCOMPARE(f.cues.played(), played);
    // Reading never rewrites the file.
    QCOMPARE(f.optionFileContent(), content);
    // The text boxes keep their own colour whatever the background.
    QCOMPARE(f.text("Text3")->palette().color(QPalette::Base), QColor(0, 255, 255));
}

void TestForm3::damagedOptionFile_data()
{
    QTest::addColumn<QByteArray>("content");
    // One field short: the line needs five.
    QTest::newRow("four numbers") << QByteArray("0,0,0,0\r\n");
    // 4294967295 is 2 to the power 32 less 1, well above 16777215, the white of the 24-bit colour
    // range.
    QTest::newRow("colour too large") << QByteArray("4294967295,0,0,0,10\r\n");
}

void TestForm3::damagedOptionFile()
{
    QFETCH(QByteArray, content);
    QString message;
    // Armed before the fixture exists, because the warning appears while the fixture is being
    // constructed.
    answerNextMessageBox(&message);
    Form3Fixture f(content);
    QVERIFY2(message.contains(QStringLiteral("option.dat")), qPrintable(message));
    QVERIFY(message.contains(QStringLiteral("повреждён")));
    // The window comes up with the defaults; the file is left for the settings to mend.
    QCOMPARE(f.options, defaultOptions());
    QCOMPARE(f.form->palette().color(QPalette::Window), QColor(255, 0, 0));
    QCOMPARE(f.optionFileContent(), content);
    QCOMPARE(f.label("Label7")->text(), QStringLiteral("1"));
}

void TestForm3::geometry_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("rect"); // pixels at 96 dpi

    QTest::newRow("Label1") << "Label1" << QRect(4, 16, 137, 17);
    QTest::newRow("Text1") << "Text1" << QRect(144, 10, 21, 37);
    QTest::newRow("Label2") << "Label2" << QRect(186, 16, 17, 25);
    QTest::newRow("Text2") << "Text2" << QRect(216, 8, 21, 37);
    QTest::newRow("Label6") << "Label6" << QRect(256, 10, 17, 33);
    QTest::newRow("Text3") << "Text3" << QRect(288, 8, 37, 37);
    QTest::newRow("Text4") << "Text4" << QRect(112, 72, 249, 49);
    QTest::newRow("Command2") << "Command2" << QRect(272, 160, 73, 25);
    QTest::newRow("Image1") << "Image1" << QRect(334, 194, 32, 32);
    // The keys in reading order, two rows of five. Command2 is missing here because it is the
    // check button and has its own row above.
    const char *keys[] = {"Command1", "Command3", "Command4", "Command5",  "Command6",
                          "Command7", "Command8", "Command9", "Command10", "Command11"};
    // Keys are 48 pixels apart both ways. For i = 6, Command8, the column is 6 % 5 = 1 and the row
    // 6 / 5 = 1, which gives x = 64 and y = 184.
    for (int i = 0; i < 10; ++i)
        QTest::newRow(keys[i]) << keys[i] << QRect(16 + 48 * (i % 5), 136 + 48 * (i / 5), 33, 33);
}

void TestForm3::geometry()
{
    QFETCH(QString, name);
    QFETCH(QRect, rect);
    Form3Fixture f;
    QCOMPARE(f.form->size(), QSize(368, 231));
    // The temporary byte array lives until the end of this statement, so the pointer is good for
    // the lookup but must not be kept.
    QWidget *control = f.control(name.toLatin1().constData());
    QVERIFY(control);
    QCOMPARE(control->geometry(), rect);
}

void TestForm3::autoSizedLabels()
{
    // They keep their place and width and take the height their text needs.
    Form3Fixture f;
    const struct
    {
        const char *name;
        QRect rect;
    } rows[] = {
        {"Label5", QRect(6, 72, 65, 19)},
        {"Label7", QRect(69, 72, 33, 24)},
        {"Label3", QRect(8, 100, 65, 18)},
        {"Label8", QRect(71, 99, 29, 20)},
    };
    for (const auto &row : rows) {
        QLabel *label = f.label(row.name);
        QCOMPARE(label->pos(), row.rect.topLeft());
        QCOMPARE(label->width(), row.rect.width());
        // The height depends on the metrics of the font in use, so it is compared with what the
        // label computes for its own width and not with a fixed number.
        QCOMPARE(label->height(), label->heightForWidth(label->width()));
        // One line of text, not cut.
        QVERIFY2(label->height() >= label->fontMetrics().height(), row.name);
        // Under two line heights means the text has not wrapped: with a line of 18 pixels, 18 to
        // 35 pass.
        QVERIFY2(label->height() < 2 * label->fontMetrics().height(), row.name);
    }
}

void TestForm3::looks()
{
    Form3Fixture f;
    const QColor cyan(0, 255, 255), yellow(255, 255, 0), green(0, 255, 0);
    for (const char *name : {"Text1", "Text2", "Text3", "Text4"})
        QCOMPARE(f.control(name)->palette().color(QPalette::Base), cyan);
    QCOMPARE(f.control("Text4")->palette().color(QPalette::Text), QColor(255, 0, 0));
    QCOMPARE(f.control("Text3")->palette().color(QPalette::Text), QColor(0, 0, 0));
    QCOMPARE(f.button("Command2")->palette().color(QPalette::Button), green);
    QCOMPARE(f.button("Command2")->text(), QStringLiteral("Проверка"));
    QVERIFY(f.button("Command2")->isDefault());
    // The digit keys show a picture in place of a caption, so the icon must be there and the text
    // empty; first, second and last key stand for the ten.
    for (const char *name : {"Command1", "Command3", "Command11"}) {
        QCOMPARE(f.button(name)->palette().color(QPalette::Button), yellow);
        QVERIFY(f.button(name)->text().isEmpty());
        QVERIFY(!f.button(name)->icon().isNull());
    }
    QVERIFY(f.text("Text1")->isReadOnly());
    QVERIFY(f.text("Text2")->isReadOnly());
    QVERIFY(f.control<QTextEdit>("Text4")->isReadOnly());
    QVERIFY(!f.text("Text3")->isReadOnly());
    // The alignment value also carries vertical bits, which the mask strips before the comparison.
    QCOMPARE(f.text("Text3")->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    // Labels draw no background of their own.
    for (const char *name : {"Label1", "Label2", "Label3", "Label5", "Label6", "Label7", "Label8"})
        QVERIFY2(!f.label(name)->autoFillBackground(), name);

    const struct
    {
        const char *name;
        const char *family;
        // Point sizes are fractional, such as 8.25 and 11.25, so they are compared through
        // pointSizeF; the integer getter would lose the fraction.
        qreal size;
    } fonts[] = {
        {"Label1", "Arial", 12},
        {"Label5", "Arial", 12},
        {"Label3", "Arial", 11.25},
        {"Label2", "MS Sans Serif", 13.5},
        {"Label6", "MS Sans Serif", 24},
        {"Label7", "MS Sans Serif", 12},
        {"Label8", "MS Sans Serif", 12},
        {"Text1", "MS Sans Serif", 18},
        {"Text3", "MS Sans Serif", 18},
        {"Text4", "MS Sans Serif", 12},
        {"Command2", "MS Sans Serif", 8.25},
    };
    for (const auto &row : fonts) {
        const QFont font = f.control(row.name)->font();
        // The font's family is the name that was asked for, whether or not such a face exists.
        // That is why the mapped name is checked here and the face actually found is checked
        // separately through QFontInfo.
        QCOMPARE(font.family(), windowFontFamily(QLatin1String(row.family)));
        QCOMPARE(font.pointSizeF(), row.size);
        QVERIFY2(font.bold(), row.name);
        QVERIFY2(!font.italic(), row.name);
        // The substitute is a real face with Arial's metrics.
        QCOMPARE(QFontInfo(font).family(), QStringLiteral("Liberation Sans"));
    }
}

void TestForm3::defaultFontKept()
{
    // The window makes its controls with its own font standing in as Qt's default; once it is
    // made, the default is back for the message boxes and dialogs that show it.
    const QFont before = QApplication::font();
    Form3Fixture f;
    QCOMPARE(QApplication::font(), before);
    // A new widget without a parent takes the application font, so it shows what a later dialog
    // would get.
    QWidget other;
    QCOMPARE(other.font(), before);
    // Putting the default back must not reach the controls already made: this one keeps its own
    // size.
    QCOMPARE(f.control("Text1")->font().pointSizeF(), 18.0);
}

void TestForm3::answerCuesPreparedAfterFirstFrame()
{
    Form3Fixture f(QByteArrayLiteral("255,1,1,1,10\r\n"));
    // Players are keyed by file name without the folder, and a missing key yields a null pointer,
    // so both are verified before use.
    RecordingPlayer *bum = f.cues.players.value(QStringLiteral("bum.wav"));
    RecordingPlayer *good = f.cues.players.value(QStringLiteral("Good.wav"));
    QVERIFY(bum && good);
    // Nothing is read ahead for the answers while the window is being made...
    QCOMPARE(bum->prepared, 0);
    QCOMPARE(good->prepared, 0);
    QVERIFY(f.showActive());
    QVERIFY(QTest::qWaitForWindowExposed(f.form.get()));
    // ...and both answer cues are got ready once, as soon as the first frame is out.
    QTRY_COMPARE(bum->prepared, 1);
    QTRY_COMPARE(good->prepared, 1);
    // A second paint, with its queued events handled, must leave the counts at 1; preparing on
    // every paint would raise them.
    f.form->repaint();
    QCoreApplication::processEvents();
    QCOMPARE(bum->prepared, 1);
    QCOMPARE(good->prepared, 1);
}

void TestForm3::cursorsAndTips_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<Qt::CursorShape>("shape");
    QTest::addColumn<QString>("toolTip");

    QTest::newRow("answer box") << "Text3" << Qt::WhatsThisCursor << "Здесь должен быть правильный ответ !";
    QTest::newRow("factor box") << "Text1" << Qt::ArrowCursor << "";
    QTest::newRow("check button") << "Command2" << Qt::BitmapCursor << "После ввода ответа нажми на меня !";
    QTest::newRow("keypad 1") << "Command1" << Qt::BitmapCursor << "";
    QTest::newRow("keypad 0") << "Command11" << Qt::BitmapCursor << "";
    QTest::newRow("settings picture") << "Image1" << Qt::BitmapCursor << "Настройки";
}

void TestForm3::cursorsAndTips()
{
    QFETCH(QString, name);
    QFETCH(Qt::CursorShape, shape);
    QFETCH(QString, toolTip);
    Form3Fixture f;
    QWidget *control = f.control(name.toLatin1().constData());
    const QCursor cursor = control->cursor();
    QCOMPARE(cursor.shape(), shape);
    // Hot spot and pixmap mean something only for a cursor made from a picture; the controls
    // listed with one must agree on both.
    if (shape == Qt::BitmapCursor) {
        QCOMPARE(cursor.hotSpot(), QPoint(7, 1));
        QCOMPARE(cursor.pixmap().size(), QSize(32, 32));
    }
    QCOMPARE(control->toolTip(), toolTip);
    // The mouse over a text edit is over its viewport, a child widget with its own cursor, so the
    // arrow is checked there while the tip is read from the edit itself.
    QCOMPARE(f.control<QTextEdit>("Text4")->viewport()->cursor().shape(), Qt::ArrowCursor);
    QCOMPARE(f.control("Text4")->toolTip(), QStringLiteral("Здесь вы увидите нужную информацию !"));
}

void TestForm3::accessibleNames()
{
    Form3Fixture f;
    // These controls have no caption of their own that a screen reader could speak, so an explicit
    // name is required.
    for (const char *name : {"Text1", "Text2", "Text3", "Text4", "Image1", "Command1", "Command11"})
        QVERIFY2(!f.control(name)->accessibleName().isEmpty(), name);
    QCOMPARE(f.control("Command1")->accessibleName(), QStringLiteral("Цифра 1"));
    QCOMPARE(f.control("Command11")->accessibleName(), QStringLiteral("Цифра 0"));
    // A label's name stays its caption; its meaning is in the description.
    QVERIFY(f.label("Label7")->accessibleName().isEmpty());
    QVERIFY(!f.label("Label7")->accessibleDescription().isEmpty());
    QVERIFY(!f.label("Label8")->accessibleDescription().isEmpty());
}

void TestForm3::answerBoxLimit_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");

    // The limit is two UTF-16 units of any kind, not two digits: letters and blanks count the
    // same.
    QTest::newRow("two digits") << "56"
                                << "56";
    QTest::newRow("third digit refused") << "567"
                                         << "56";
    QTest::newRow("letters too") << "abc"
                                 << "ab";
    QTest::newRow("Cyrillic") << QString::fromUtf8("дар") << QString::fromUtf8("да");
    QTest::newRow("blank and digit") << " 8"
                                     << " 8";
    // An emoji outside the basic plane takes two units, so it fills the box alone and the 5 after
    // it is refused.
    QTest::newRow("emoji fills the box") << QString::fromUtf8("😀5") << QString::fromUtf8("😀");
    // 5 plus the emoji makes three units. A plain cut at two would leave half a surrogate pair, so
    // the whole emoji is dropped.
    QTest::newRow("no half an emoji") << QString::fromUtf8("5😀") << "5";
}

void TestForm3::answerBoxLimit()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    Form3Fixture f;
    QVERIFY(f.showActive());
    // Typing goes through key events, a different way in from the setText calls below; both must
    // obey the same limit.
    typeText(f.text("Text3"), typed);
    QCOMPARE(f.text("Text3")->text(), shown);
    // Text put in by the program is cut too.
    f.text("Text3")->setText(QStringLiteral("1234"));
    QCOMPARE(f.text("Text3")->text(), QStringLiteral("12"));
    f.text("Text3")->setText(QString::fromUtf8("7😀"));
    QCOMPARE(f.text("Text3")->text(), QStringLiteral("7"));
}

void TestForm3::tabOrder()
{
    Form3Fixture f;
    QVERIFY(f.showActive());
    // The walk starts from the answer box, which has the focus when the window opens, so Text3
    // comes last: fifteen presses close the circle. The read-only boxes are stops as well.
    const QStringList expected{"Command2",  "Command1", "Command3", "Command4", "Command5",
                               "Command6",  "Command7", "Command8", "Command9", "Command10",
                               "Command11", "Text1",    "Text2",    "Text4",    "Text3"};
    QStringList visited;
    for (int i = 0; i < expected.size(); ++i) {
        // The key goes to whichever control has the focus now, so a control that swallowed Tab
        // would appear twice in the list.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited.append(QApplication::focusWidget()->objectName());
    }
    QCOMPARE(visited, expected);
}

void TestForm3::windowFrame()
{
    Form3Fixture f;
    const Qt::WindowFlags flags = f.form->windowFlags();
    QVERIFY(flags & Qt::WindowMinimizeButtonHint);
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    // Equal minimum and maximum sizes keep the user from resizing the window.
    QCOMPARE(f.form->minimumSize(), f.form->maximumSize());
    QVERIFY(!f.form->windowIcon().isNull());
    // Centred on the screen.
    f.form->show();
    // The available area leaves out space taken by task bars and the like, and the window is
    // centred within that.
    const QRect screen = f.form->screen()->availableGeometry();
    // The frame's size is known only once the window system has put the window up, so the wait
    // comes before frameGeometry is read.
    QVERIFY(QTest::qWaitForWindowExposed(f.form.get()));
    const QPoint offset = f.form->frameGeometry().center() - screen.center();
    // Centres are rounded to whole pixels, so a small offset is allowed: 1,1 passes, 2,1 does not.
    QVERIFY2(offset.manhattanLength() <= 2, qPrintable(QStringLiteral("%1,%2").arg(offset.x()).arg(offset.y())));
}

void TestForm3::factorsShown()
{
    // Twenty fixed seeds make the random factors repeatable, so a failure comes back with the same
    // seed.
    for (quint64 seed = 1; seed <= 20; ++seed) {
        Form3Fixture f(QByteArray(), seed);
        const QString a = f.text("Text1")->text();
        const QString b = f.text("Text2")->text();
        QCOMPARE(a, f.form->factorA());
        QCOMPARE(b, f.form->factorB());
        // The comparison is by characters, so the length must be checked too: "25" also sorts
        // between "2" and "8".
        QVERIFY2(a.size() == 1 && a >= QLatin1String("2") && a <= QLatin1String("8"), qPrintable(a));
        QVERIFY2(b.size() == 1 && b >= QLatin1String("2") && b <= QLatin1String("8"), qPrintable(b));
        // Asking again must refresh both boxes along with the stored factors, not only when the
        // window is made.
        f.form->NewQuestion();
        QCOMPARE(f.text("Text1")->text(), f.form->factorA());
        QCOMPARE(f.text("Text2")->text(), f.form->factorB());
    }
}

// Creates the QApplication that widgets need and runs the slots. The moc output is included below
// because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestForm3)
#include "tst_form3.moc"
