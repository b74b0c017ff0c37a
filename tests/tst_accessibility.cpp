// What assistive technology sees of the three windows and what it can do with them: roles,
// names, relations, the slider's value, the pictures' press actions, the answer box's
// description with the question and the verdict, the keys that stand in for the pictures, and
// what a screen reader is told: each digit the keypad enters, the whole entry when the box
// gets the focus, a key the full box refuses, the test number and the error count on F2, the
// last verdict of a series with the results, all of it in words a Russian voice reads.
#include "settingsfixture.h"

#include "common/accessibility.h"
#include "common/announcer.h"
#include "quiz/form4.h"

#include <QAccessible>
#include <QGroupBox>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>

namespace {

QAccessibleInterface *accessible(QObject *object)
{
    return QAccessible::queryAccessibleInterface(object);
}

// Counts how often a widget is shown, and keeps an announcer's message at each showing: each
// is a notification that a screen reader speaks.
class ShowCounter : public QObject
{
public:
    explicit ShowCounter(QWidget *widget) { widget->installEventFilter(this); }
    int shows = 0;
    QStringList messages;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            ++shows;
            if (const auto *announcer = qobject_cast<Announcer *>(watched))
                messages.append(announcer->message());
        }
        return false;
    }
};

// The question as a screen reader is told it.
QString question(const Form3Fixture &f)
{
    return QStringLiteral("Сколько будет %1 умножить на %2?").arg(f.form->factorA(), f.form->factorB());
}

QString rightProduct(const Form3Fixture &f)
{
    return QString::number(f.form->factorA().toInt() * f.form->factorB().toInt());
}

// The keypad's button for a digit, Command1 for 1, Command3 .. Command10 for 2 .. 9, Command11 for 0.
QPushButton *keypadButton(const Form3Fixture &f, QChar digit)
{
    const int n = digit == QLatin1Char('0') ? 11 : (digit == QLatin1Char('1') ? 1 : digit.digitValue() + 1);
    return f.button(QStringLiteral("Command%1").arg(n).toLatin1().constData());
}

QString description(QWidget *widget)
{
    return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Description);
}

} // namespace

class TestAccessibility : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { installAccessibility(); }
    void applicationName();
    void windowRoles();
    void counterLabels();
    void answerBoxReadsQuestionAndVerdict_data();
    void answerBoxReadsQuestionAndVerdict();
    void sameVerdictTwiceIsToldTwice_data();
    void sameVerdictTwiceIsToldTwice();
    void picturesArePressable();
    void settingsPicturesArePressable();
    void sliderReadsTestCount_data();
    void sliderReadsTestCount();
    void stripIsHidden();
    void keysOpenAndLeave();
    void keysForAboutAndMail();
    void keypadDigitIsTold_data();
    void keypadDigitIsTold();
    void wholeEntryOnFocus_data();
    void wholeEntryOnFocus();
    void fullBoxRefusalIsTold_data();
    void fullBoxRefusalIsTold();
    void keysTypedOnButtonsAreTold();
    void statusKey_data();
    void statusKey();
    void lastVerdictWithResults_data();
    void lastVerdictWithResults();
    void spokenTextsHaveNoLatinLetter();
};

void TestAccessibility::applicationName()
{
    QCOMPARE(accessible(qApp)->text(QAccessible::Name), QStringLiteral("Цифроход"));
    QCOMPARE(accessible(qApp)->role(), QAccessible::Application);
}

void TestAccessibility::windowRoles()
{
    SettingsFixture f(QByteArray("255,0,0,0,1\r\n"));
    QCOMPARE(accessible(f.form.get())->role(), QAccessible::Window); // a frame over AT-SPI
    QCOMPARE(accessible(f.form.get())->text(QAccessible::Name), QStringLiteral("Обучение таблице умножения"));
    QVERIFY(f.openSettings());
    QCOMPARE(accessible(f.settings.data())->role(), QAccessible::Dialog);
    QCOMPARE(accessible(f.settings.data())->text(QAccessible::Name), QStringLiteral("Настройки"));
    f.leave();
    QVERIFY(f.settingsGone());

    Form3Fixture g(QByteArray("255,0,0,0,1\r\n"));
    const QString a = g.form->factorA();
    const QString b = g.form->factorB();
    const QString product = rightProduct(g);
    QTest::keyClicks(g.text("Text3"), QStringLiteral("5"));
    QTest::keyClick(g.text("Text3"), Qt::Key_Return);
    QWidget *results = g.form->resultsWindow();
    QVERIFY(results);
    QCOMPARE(accessible(results)->role(), QAccessible::Dialog);
    QCOMPARE(accessible(results)->text(QAccessible::Name), QStringLiteral("Результат теста"));
    // The whole result in one sentence, as a screen reader reads it when the window opens,
    // after the verdict on the answer that ended the series (5 is never a product of two
    // factors from 2 to 8).
    QCOMPARE(accessible(results)->text(QAccessible::Description),
             QStringLiteral("Последний ответ неправильный: %1 умножить на %2 равно %3. Вы прошли : 1 тестов, из них: 1 "
                            "неправильно ! 0 правильно ! Желаете продолжить ?")
                 .arg(a, b, product));
    const auto labelOf = [results](const char *name) -> QObject * {
        const auto relations =
            accessible(results->findChild<QWidget *>(QLatin1String(name)))->relations(QAccessible::Label);
        return relations.size() == 1 ? relations.constFirst().first->object() : nullptr;
    };
    QCOMPARE(labelOf("Label2"), results->findChild<QLabel *>(QStringLiteral("Label1")));
    QCOMPARE(labelOf("Label5"), results->findChild<QLabel *>(QStringLiteral("Label6")));
    QCOMPARE(labelOf("Label8"), results->findChild<QLabel *>(QStringLiteral("Label9")));
    QCOMPARE(labelOf("Command1"), results->findChild<QLabel *>(QStringLiteral("Label7")));
}

void TestAccessibility::counterLabels()
{
    Form3Fixture f;
    const auto labelOf = [&f](const char *name) -> QObject * {
        const auto relations = accessible(f.label(name))->relations(QAccessible::Label);
        return relations.size() == 1 ? relations.constFirst().first->object() : nullptr;
    };
    QCOMPARE(labelOf("Label7"), f.label("Label5"));
    QCOMPARE(labelOf("Label8"), f.label("Label3"));
    // The numbers keep their captions as their names.
    QCOMPARE(accessible(f.label("Label7"))->text(QAccessible::Name), QStringLiteral("1"));
    QCOMPARE(accessible(f.label("Label8"))->text(QAccessible::Name), QStringLiteral("0"));
}

void TestAccessibility::answerBoxReadsQuestionAndVerdict_data()
{
    QTest::addColumn<QString>("entry");   // "right" stands for the right product
    QTest::addColumn<QString>("verdict"); // as the verdict line shows it
    QTest::addColumn<QString>("spoken");  // as a screen reader is told it
    QTest::newRow("right") << "right"
                           << "Молодец, Правильно ! Введите следующий ответ !"
                           << "Молодец, Правильно ! Введите следующий ответ !";
    QTest::newRow("wrong: the correction in words") << "99"
                                                    << "Неправильно !    %1 x %2 = %3   Продолжайте !"
                                                    << "Неправильно !    %1 умножить на %2 равно %3   Продолжайте !";
    QTest::newRow("invalid") << ""
                             << "Вы ввели неверные данные!   Повторите ввод!"
                             << "Вы ввели неверные данные!   Повторите ввод!";
}

void TestAccessibility::answerBoxReadsQuestionAndVerdict()
{
    QFETCH(QString, entry);
    QFETCH(QString, verdict);
    QFETCH(QString, spoken);
    Form3Fixture f;
    QVERIFY(f.showActive());
    QLineEdit *box = f.text("Text3");
    QAccessibleInterface *iface = accessible(box);
    QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Ответ"));
    QCOMPARE(iface->text(QAccessible::Description),
             QStringLiteral("Введите ответ и нажмите проверку ! ") + question(f));
    // The question on the screen keeps its captions.
    QCOMPARE(f.label("Label1")->text(), QStringLiteral("Сколько будет:"));
    QCOMPARE(f.label("Label2")->text(), QStringLiteral("X"));
    QCOMPARE(f.label("Label6")->text(), QStringLiteral("="));

    const QString a = f.form->factorA();
    const QString b = f.form->factorB();
    const QString product = QString::number(a.toInt() * b.toInt());
    if (entry == QLatin1String("right"))
        entry = product;
    if (verdict.contains(QLatin1String("%1"))) {
        verdict = verdict.arg(a, b, product);
        spoken = spoken.arg(a, b, product);
    }

    QWidget *announcer = f.control("VerdictAnnouncer");
    QVERIFY(announcer);
    QCOMPARE(accessible(announcer)->role(), QAccessible::Notification);
    QCOMPARE(announcer->size(), QSize(0, 0)); // it draws nothing
    ShowCounter counter(announcer);
    box->setText(entry);
    QTest::keyClick(box, Qt::Key_Return);
    // Told at once as a notification, once for the check, with the focus left in the box.
    QCOMPARE(counter.shows, 1);
    QVERIFY(announcer->isVisible());
    QCOMPARE(accessible(announcer)->text(QAccessible::Name), spoken + QLatin1Char(' ') + question(f));
    // The verdict and then the question on show now: the next one, or the same after an
    // invalid entry, while the box keeps the focus.
    QCOMPARE(iface->text(QAccessible::Description), spoken + QLatin1Char(' ') + question(f));
    QCOMPARE(f.verdictLine(), verdict);
    QCOMPARE(QApplication::focusWidget(), box);
}

void TestAccessibility::sameVerdictTwiceIsToldTwice_data()
{
    QTest::addColumn<QString>("entry"); // "right" stands for the right product
    QTest::addColumn<bool>("byClick");  // checked by a click on the check button, not by Enter
    QTest::addColumn<QString>("spoken");
    QTest::newRow("invalid twice: the same words twice")
        << "" << false << "Вы ввели неверные данные!   Повторите ввод!";
    QTest::newRow("invalid twice, by clicks") << "" << true << "Вы ввели неверные данные!   Повторите ввод!";
    QTest::newRow("wrong twice") << "99" << false << "Неправильно !    %1 умножить на %2 равно %3   Продолжайте !";
    QTest::newRow("right twice") << "right" << false << "Молодец, Правильно ! Введите следующий ответ !";
}

// Two checks in a row with the same verdict: each is a notification of its own, shown again for
// a screen reader even where its words are those of the last one.
void TestAccessibility::sameVerdictTwiceIsToldTwice()
{
    QFETCH(QString, entry);
    QFETCH(bool, byClick);
    QFETCH(QString, spoken);
    Form3Fixture f(QByteArray("255,0,0,0,99\r\n"));
    QVERIFY(f.showActive());
    QLineEdit *box = f.text("Text3");
    QStringList expected;
    QWidget *announcer = f.control("VerdictAnnouncer");
    ShowCounter counter(announcer);
    for (int check = 0; check < 2; ++check) {
        const QString a = f.form->factorA();
        const QString b = f.form->factorB();
        const QString product = rightProduct(f);
        QTest::keyClicks(box, entry == QLatin1String("right") ? product : entry);
        if (byClick)
            QTest::mouseClick(f.button("Command2"), Qt::LeftButton);
        else
            QTest::keyClick(box, Qt::Key_Return);
        QString verdict = spoken;
        if (verdict.contains(QLatin1String("%1")))
            verdict = verdict.arg(a, b, product);
        expected.append(verdict + QLatin1Char(' ') + question(f));
        QCOMPARE(accessible(announcer)->text(QAccessible::Name), expected.last());
    }
    QCOMPARE(counter.messages, expected);
    QCOMPARE(counter.shows, 2);
    if (entry.isEmpty())
        QCOMPARE(expected.at(1), expected.at(0));
}

void TestAccessibility::picturesArePressable()
{
    SettingsFixture f(QByteArray("255,1,1,1,99\r\n"));
    QVERIFY(f.showActive());
    QAccessibleInterface *gear = accessible(f.control("Image1"));
    QCOMPARE(gear->role(), QAccessible::Button);
    QCOMPARE(gear->text(QAccessible::Name), QStringLiteral("Настройки"));
    QVERIFY(gear->text(QAccessible::Description).contains(QStringLiteral("Ctrl+запятая")));
    QVERIFY(!gear->state().focusable);
    QCOMPARE(gear->actionInterface()->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
    gear->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // Pressed once the call has returned, as Qt presses its own buttons.
    QTRY_VERIFY(f.form->settingsWindow());
    QVERIFY(!f.form->isEnabled());

    // The check button presses the same way.
    f.settings = qobject_cast<Form1 *>(f.form->settingsWindow());
    f.leave();
    QVERIFY(f.settingsGone());
    QAccessibleInterface *check = accessible(f.button("Command2"));
    QCOMPARE(check->role(), QAccessible::Button);
    QVERIFY(check->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    f.text("Text3")->setText(QStringLiteral("0"));
    check->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // Qt presses a button for assistive technology as an animated click.
    QTRY_COMPARE(f.verdictLine(), QStringLiteral("Вы ввели неверные данные!   Повторите ввод!"));
}

void TestAccessibility::settingsPicturesArePressable()
{
    SettingsFixture f(QByteArray("255,1,1,1,99\r\n"));
    QVERIFY(f.openSettings());
    QList<QUrl> handed;
    QObject::connect(f.settings, &Form1::openUrlRequested, [&handed](const QUrl &url) { handed.append(url); });

    QAccessibleInterface *link = accessible(f.setting("Label1"));
    QCOMPARE(link->role(), QAccessible::Link);
    QCOMPARE(link->text(QAccessible::Name), QStringLiteral("Написать автору"));
    QVERIFY(link->text(QAccessible::Description).contains(QStringLiteral("Ctrl+M")));
    link->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QTRY_COMPARE(handed, QList<QUrl>{QUrl(QStringLiteral("mailto:") + QStringLiteral(TSIFROKHOD_CONTACT))});

    QAccessibleInterface *about = accessible(f.setting("Image2"));
    QCOMPARE(about->role(), QAccessible::Button);
    QCOMPARE(about->text(QAccessible::Name), QStringLiteral("О Программе"));
    QVERIFY(about->text(QAccessible::Description).contains(QStringLiteral("F1")));
    QString shownTitle;
    {
        ModalWatcher watcher({[&shownTitle](QWidget *box) {
            shownTitle = box->windowTitle();
            box->close();
        }});
        about->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QTRY_COMPARE(watcher.seen(), 1);
    }
    QCOMPARE(shownTitle, QStringLiteral("О Программе"));

    QAccessibleInterface *exit = accessible(f.setting("Image1"));
    QCOMPARE(exit->role(), QAccessible::Button);
    QCOMPARE(exit->text(QAccessible::Name), QStringLiteral("Выход из настроек (с сохранением настроек)"));
    QVERIFY(exit->text(QAccessible::Description).contains(QStringLiteral("Ctrl+W")));
    // A screen reader toggles a box through its action, which is no click.
    accessible(f.checkBox("Check1"))->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    QVERIFY(!f.checkBox("Check1")->isChecked());
    QCOMPARE(f.options.SoundAtStart, qint16(0));
    exit->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QVERIFY(f.settingsGone());
    QCOMPARE(f.optionFileContent(), QByteArray("255,0,1,1,99\r\n"));
    QVERIFY(f.form->isEnabled());
}

void TestAccessibility::sliderReadsTestCount_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("after");
    QTest::newRow("40, one step right is 50") << 40 << int(Qt::Key_Right) << 50;
    QTest::newRow("90, one step right is 99") << 90 << int(Qt::Key_Right) << 99;
    QTest::newRow("99, Home is 10") << 99 << int(Qt::Key_Home) << 10;
}

void TestAccessibility::sliderReadsTestCount()
{
    QFETCH(int, count);
    QFETCH(int, key);
    QFETCH(int, after);
    SettingsFixture f(QByteArray("255,1,1,1,") + QByteArray::number(count) + "\r\n");
    QVERIFY(f.openSettings());
    QAccessibleInterface *slider = accessible(f.slider());
    QCOMPARE(slider->role(), QAccessible::Slider);
    QCOMPARE(slider->text(QAccessible::Name), QStringLiteral("Количество тестов"));
    QAccessibleValueInterface *value = slider->valueInterface();
    QVERIFY(value);
    QCOMPARE(value->currentValue().toInt(), count);
    QCOMPARE(slider->text(QAccessible::Value), QString::number(count));
    QCOMPARE(value->minimumValue().toInt(), 10);
    QCOMPARE(value->maximumValue().toInt(), 99);

    f.slider()->setFocus();
    QTest::keyClick(f.slider(), Qt::Key(key));
    QCOMPARE(value->currentValue().toInt(), after);

    // Assistive technology sets a number of tests; the slider goes to its position.
    value->setCurrentValue(30);
    QCOMPARE(f.slider()->value(), 3);
    value->setCurrentValue(35); // no such series: nothing moves
    QCOMPARE(f.slider()->value(), 3);
    f.leave();
    QVERIFY(f.settingsGone());
    QCOMPARE(f.optionFileContent(), QByteArray("255,1,1,1,30\r\n"));
}

void TestAccessibility::stripIsHidden()
{
    SettingsFixture f(QByteArray("255,1,1,1,99\r\n"));
    QVERIFY(f.openSettings());
    QAccessibleInterface *frame = accessible(f.setting("Frame2"));
    QCOMPARE(frame->role(), QAccessible::Grouping);
    QCOMPARE(frame->text(QAccessible::Name), QStringLiteral("Количество тестов"));
    QList<QObject *> children;
    for (int i = 0; i < frame->childCount(); ++i)
        children.append(frame->child(i)->object());
    QVERIFY(children.contains(f.setting("Label2")));
    QVERIFY(!children.contains(f.setting("Label3")));
    QCOMPARE(frame->indexOfChild(accessible(f.setting("Label2"))), int(children.indexOf(f.setting("Label2"))));
    // The first frame still shows its three check boxes.
    QCOMPARE(accessible(f.setting("Frame1"))->childCount(), 3);
}

void TestAccessibility::keysOpenAndLeave()
{
    SettingsFixture f(QByteArray("255,1,1,1,99\r\n"));
    QVERIFY(f.showActive());
    QTest::keyClick(f.text("Text3"), Qt::Key_Comma, Qt::ControlModifier);
    f.settings = qobject_cast<Form1 *>(f.form->settingsWindow());
    QVERIFY(f.settings);
    QVERIFY(!f.form->isEnabled());
    QCOMPARE(f.text("Text3")->text(), QString()); // the key typed nothing
    QApplication::setActiveWindow(f.settings);
    QVERIFY(QTest::qWaitForWindowActive(f.settings.data()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space); // Check1: start cue off
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_W, Qt::ControlModifier);
    QVERIFY(f.settingsGone());
    QCOMPARE(f.optionFileContent(), QByteArray("255,0,1,1,99\r\n"));
    QVERIFY(f.form->isEnabled());
}

void TestAccessibility::keysForAboutAndMail()
{
    SettingsFixture f(QByteArray("255,1,1,1,99\r\n"));
    QVERIFY(f.openSettings());
    int opened = 0;
    QObject::connect(f.settings, &Form1::openUrlRequested, [&opened] { ++opened; });
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_M, Qt::ControlModifier);
    QCOMPARE(opened, 1);
    QString text;
    {
        ModalWatcher watcher({[&text](QWidget *box) {
            if (auto *message = qobject_cast<QMessageBox *>(box))
                text = message->text();
            box->close();
        }});
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
        QCOMPARE(watcher.seen(), 1);
    }
    QVERIFY(text.startsWith(QStringLiteral("Цифроход (ver.3.0)\n")));
    // Neither left the window.
    QVERIFY(f.settings && f.settings->isVisible());
}

void TestAccessibility::keypadDigitIsTold_data()
{
    QTest::addColumn<QString>("typed"); // typed into the box first
    QTest::addColumn<QString>("digits");
    QTest::addColumn<int>("key"); // on the focused button; 0 for a mouse click
    QTest::addColumn<QString>("after");
    QTest::addColumn<QStringList>("told");
    const QString entered = QStringLiteral("Введена цифра %1. В поле ответа: %2");
    const QString full = QStringLiteral("Поле ответа заполнено. В поле ответа: %1");
    QTest::newRow("1 then 2 by Enter: 12")
        << ""
        << "12" << int(Qt::Key_Return) << "12" << QStringList{entered.arg(1).arg(1), entered.arg(2).arg(12)};
    QTest::newRow("5 then 6 by Space") << ""
                                       << "56" << int(Qt::Key_Space) << "56"
                                       << QStringList{entered.arg(5).arg(5), entered.arg(6).arg(56)};
    QTest::newRow("typed 42, then 7 starts anew")
        << "42"
        << "7" << int(Qt::Key_Space) << "7" << QStringList{entered.arg(7).arg(7)};
    QTest::newRow("clicked 9 on a typed 9") << "9"
                                            << "9" << 0 << "99" << QStringList{entered.arg(9).arg(99)};
    QTest::newRow("0 and 5, then 3 is refused")
        << ""
        << "053" << int(Qt::Key_Return) << "05"
        << QStringList{entered.arg(0).arg(0), entered.arg(5).arg(QStringLiteral("05")), full.arg(QStringLiteral("05"))};
    QTest::newRow("typed blank 5 stays") << " 5"
                                         << "1" << int(Qt::Key_Space) << " 5"
                                         << QStringList{full.arg(QStringLiteral(" 5"))};
}

void TestAccessibility::keypadDigitIsTold()
{
    QFETCH(QString, typed);
    QFETCH(QString, digits);
    QFETCH(int, key);
    QFETCH(QString, after);
    QFETCH(QStringList, told);
    Form3Fixture f;
    QVERIFY(f.showActive());
    typeText(f.text("Text3"), typed);
    ShowCounter counter(f.control("VerdictAnnouncer"));
    for (const QChar digit : digits) {
        QPushButton *button = keypadButton(f, digit);
        if (key == 0) {
            QTest::mouseClick(button, Qt::LeftButton);
        } else {
            button->setFocus(Qt::TabFocusReason);
            QTest::keyClick(button, Qt::Key(key));
            QCOMPARE(QApplication::focusWidget(), button); // the focus stays on the button
        }
    }
    QCOMPARE(f.text("Text3")->text(), after);
    QCOMPARE(counter.messages, told);
    QCOMPARE(counter.shows, told.size());
    QCOMPARE(f.verdictLine(), QStringLiteral("Введите ответ и нажмите проверку !")); // no check ran
}

void TestAccessibility::wholeEntryOnFocus_data()
{
    QTest::addColumn<QString>("digits"); // entered on the keypad
    QTest::addColumn<bool>("byClick");   // the focus comes back by a click, not by Shift+Tab
    QTest::newRow("12, Shift+Tab back") << "12" << false;
    QTest::newRow("7, Shift+Tab back") << "7" << false;
    QTest::newRow("56, a click into the box") << "56" << true;
}

void TestAccessibility::wholeEntryOnFocus()
{
    QFETCH(QString, digits);
    QFETCH(bool, byClick);
    Form3Fixture f;
    QVERIFY(f.showActive());
    QLineEdit *box = f.text("Text3");
    QPushButton *check = f.button("Command2");
    QPushButton *button = nullptr;
    for (const QChar digit : digits) {
        button = keypadButton(f, digit);
        button->setFocus(Qt::TabFocusReason);
        QTest::keyClick(button, Qt::Key_Space);
    }
    if (byClick) {
        QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(box->width() - 4, box->height() / 2));
    } else {
        // Shift+Tab from the button, stop by stop, as a pupil goes back.
        check->setFocus(Qt::TabFocusReason);
        QTest::keyClick(check, Qt::Key_Backtab);
    }
    QCOMPARE(QApplication::focusWidget(), box);
    // The caret at the start, as the box's rule puts it, and the whole entry in the
    // description that a screen reader reads with the box.
    QCOMPARE(box->cursorPosition(), 0);
    QVERIFY(!box->hasSelectedText());
    QCOMPARE(description(box),
             QStringLiteral("В поле ответа: %1. Введите ответ и нажмите проверку ! ").arg(digits) + question(f));
}

void TestAccessibility::fullBoxRefusalIsTold_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("selectAll"); // the whole entry selected before the last key
    QTest::addColumn<QString>("last");   // the last key's character; empty for Backspace
    QTest::addColumn<QString>("after");
    QTest::addColumn<bool>("told");
    QTest::newRow("12, then 4: refused") << "12" << false << "4"
                                         << "12" << true;
    QTest::newRow("4 8 typed on 12: refused") << "12" << false << "8"
                                              << "12" << true;
    QTest::newRow("a letter on ab: refused") << "ab" << false << "c"
                                             << "ab" << true;
    QTest::newRow("1, then 2: taken") << "1" << false << "2"
                                      << "21" << false; // the caret is at the start
    QTest::newRow("12 selected, then 4: replaces") << "12" << true << "4"
                                                   << "4" << false;
    QTest::newRow("12, Backspace at the start") << "12" << false << ""
                                                << "12" << false;
    QTest::newRow("1, then a character of two units: refused") << "1" << false << "\U0001F600"
                                                               << "1" << true;
}

void TestAccessibility::fullBoxRefusalIsTold()
{
    QFETCH(QString, typed);
    QFETCH(bool, selectAll);
    QFETCH(QString, last);
    QFETCH(QString, after);
    QFETCH(bool, told);
    Form3Fixture f;
    QVERIFY(f.showActive());
    QLineEdit *box = f.text("Text3");
    typeText(box, typed);
    // The focus comes back to the box: its rule puts the caret at the start.
    QTest::keyClick(box, Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), box);
    QCOMPARE(box->cursorPosition(), 0);
    if (selectAll)
        box->selectAll();
    ShowCounter counter(f.control("VerdictAnnouncer"));
    if (last.isEmpty())
        QTest::keyClick(box, Qt::Key_Backspace);
    else
        typeText(box, last);
    QCOMPARE(box->text(), after);
    QCOMPARE(counter.messages,
             told ? QStringList{QStringLiteral("Поле ответа заполнено. В поле ответа: ") + after} : QStringList());
}

// Digits typed while a button has the focus go into the answer box; a screen reader, which
// reads the button, is told what the box holds now, or that it is full.
void TestAccessibility::keysTypedOnButtonsAreTold()
{
    Form3Fixture f;
    QVERIFY(f.showActive());
    QLineEdit *box = f.text("Text3");
    QTest::keyClick(box, Qt::Key_Tab);
    QWidget *check = QApplication::focusWidget();
    QCOMPARE(check, f.button("Command2"));
    ShowCounter counter(f.control("VerdictAnnouncer"));
    QTest::keyClick(check, Qt::Key_5);
    QTest::keyClick(check, Qt::Key_6);
    QTest::keyClick(check, Qt::Key_7);
    QCOMPARE(box->text(), QStringLiteral("56"));
    QCOMPARE(QApplication::focusWidget(), check);
    QCOMPARE(counter.messages,
             (QStringList{QStringLiteral("В поле ответа: 5."), QStringLiteral("В поле ответа: 56."),
                          QStringLiteral("Поле ответа заполнено. В поле ответа: 56")}));
}

void TestAccessibility::statusKey_data()
{
    QTest::addColumn<QStringList>("answers"); // "right" for the right product
    QTest::addColumn<QString>("from");        // the control with the focus on F2
    QTest::addColumn<QString>("told");
    QTest::newRow("at start") << QStringList{} << "Text3"
                              << "Тест № 1, ошибок 0";
    QTest::newRow("after right, wrong, invalid, wrong") << QStringList{"right", "1", "", "99"} << "Text3"
                                                        << "Тест № 4, ошибок 2";
    QTest::newRow("on a keypad button") << QStringList{"1"} << "Command6"
                                        << "Тест № 2, ошибок 1";
    QTest::newRow("on the check button") << QStringList{"right", "right"} << "Command2"
                                         << "Тест № 3, ошибок 0";
}

void TestAccessibility::statusKey()
{
    QFETCH(QStringList, answers);
    QFETCH(QString, from);
    QFETCH(QString, told);
    Form3Fixture f(QByteArray("255,0,0,0,99\r\n"));
    QVERIFY(f.showActive());
    QLineEdit *box = f.text("Text3");
    for (const QString &answer : answers) {
        typeText(box, answer == QLatin1String("right") ? rightProduct(f) : answer);
        QTest::keyClick(box, Qt::Key_Return);
    }
    QWidget *focus = f.control(from.toLatin1().constData());
    focus->setFocus(Qt::TabFocusReason);
    ShowCounter counter(f.control("VerdictAnnouncer"));
    QTest::keyClick(focus, Qt::Key_F2);
    QCOMPARE(counter.messages, QStringList{told});
    // What the window shows, unchanged; the key typed nothing.
    QCOMPARE(QStringLiteral("Тест № %1, ошибок %2").arg(f.label("Label7")->text(), f.label("Label8")->text()), told);
    QCOMPARE(box->text(), QString());
    QCOMPARE(QApplication::focusWidget(), focus);
}

void TestAccessibility::lastVerdictWithResults_data()
{
    QTest::addColumn<int>("testCount");
    QTest::addColumn<bool>("lastRight");
    QTest::newRow("a series of 10 ending right") << 10 << true;
    QTest::newRow("a series of 10 ending wrong") << 10 << false;
    QTest::newRow("99 tests ending wrong: the start prompt on the main window") << 99 << false;
}

void TestAccessibility::lastVerdictWithResults()
{
    QFETCH(int, testCount);
    QFETCH(bool, lastRight);
    Form3Fixture f(QByteArray("255,0,0,0,") + QByteArray::number(testCount) + "\r\n");
    QVERIFY(f.showActive());
    QLineEdit *box = f.text("Text3");
    // One wrong answer first, then right ones up to the last.
    for (int test = 1; test < testCount; ++test) {
        typeText(box, test == 1 ? QStringLiteral("1") : rightProduct(f));
        QTest::keyClick(box, Qt::Key_Return);
    }
    const QString a = f.form->factorA();
    const QString b = f.form->factorB();
    const QString product = rightProduct(f);
    typeText(box, lastRight ? product : QStringLiteral("1"));
    QTest::keyClick(box, Qt::Key_Return);
    QWidget *results = f.form->resultsWindow();
    QVERIFY(results);
    const int errors = lastRight ? 1 : 2;
    const QString verdict = lastRight
        ? QStringLiteral("Последний ответ правильный.")
        : QStringLiteral("Последний ответ неправильный: %1 умножить на %2 равно %3.").arg(a, b, product);
    QCOMPARE(
        description(results),
        verdict
            + QStringLiteral(" Вы прошли : %1 тестов, из них: %2 неправильно ! %3 правильно ! Желаете продолжить ?")
                  .arg(testCount)
                  .arg(errors)
                  .arg(testCount - errors));
    // What the two windows show stays as it was.
    QCOMPARE(f.verdictLine(),
             testCount == 99 ? QStringLiteral("Введите ответ и нажмите проверку !")
                 : lastRight ? QStringLiteral("Молодец, Правильно ! Введите следующий ответ !")
                             : QStringLiteral("Неправильно !    %1 x %2 = %3   Продолжайте !").arg(a, b, product));
    QCOMPARE(results->findChild<QLabel *>(QStringLiteral("Label1"))->text(), QStringLiteral("Вы прошли :  "));
}

namespace {

// What espeak-ng's Russian voice makes of a text, as phoneme mnemonics; it marks each stretch
// it reads in another language's voice, such as a Latin letter spelt out, with "(en)".
QString russianPhonemes(const QString &text)
{
    QProcess espeak;
    espeak.start(QStringLiteral("espeak-ng"),
                 {QStringLiteral("-v"), QStringLiteral("ru"), QStringLiteral("-q"), QStringLiteral("-x"), text});
    if (!espeak.waitForFinished(30000) || espeak.exitCode() != 0)
        return QStringLiteral("(espeak-ng failed: %1)").arg(QString::fromLocal8Bit(espeak.readAllStandardError()));
    return QString::fromUtf8(espeak.readAllStandardOutput()).simplified();
}

} // namespace

// A whole series of ten through real keys: typed answers right and wrong, an invalid entry,
// an answer on the keypad, a key the full box refuses, F2, the focus back in the box; every
// text a screen reader is told goes through espeak-ng's Russian voice, which must read all of
// it in Russian.
void TestAccessibility::spokenTextsHaveNoLatinLetter()
{
    if (QStandardPaths::findExecutable(QStringLiteral("espeak-ng")).isEmpty())
        QFAIL("espeak-ng is not installed (scripts/setup.sh lists it)");
    // The check itself: the captions' own "X" is spelt out in English.
    QVERIFY(russianPhonemes(QStringLiteral("8 X 6 =")).contains(QLatin1String("(en)")));

    Form3Fixture f(QByteArray("255,0,0,0,10\r\n"));
    QVERIFY(f.showActive());
    QLineEdit *box = f.text("Text3");
    ShowCounter counter(f.control("VerdictAnnouncer"));
    QStringList spoken{description(box)};
    for (int test = 1; test <= 10; ++test) {
        if (test == 2) { // wrong, with a refused third key
            typeText(box, QStringLiteral("11"));
            QTest::keyClick(box, Qt::Key_Home);
            typeText(box, QStringLiteral("4"));
        } else if (test == 3) { // on the keypad, then back in the box
            for (const QChar digit : rightProduct(f)) {
                keypadButton(f, digit)->setFocus(Qt::TabFocusReason);
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            }
            f.button("Command2")->setFocus(Qt::TabFocusReason);
            QTest::keyClick(f.button("Command2"), Qt::Key_Backtab);
            spoken.append(description(box));
        } else if (test == 4) { // invalid first, then wrong
            typeText(box, QStringLiteral("0"));
            QTest::keyClick(box, Qt::Key_Return);
            typeText(box, QStringLiteral("99"));
        } else {
            typeText(box, test % 2 ? rightProduct(f) : QStringLiteral("1"));
        }
        QTest::keyClick(box, Qt::Key_F2);
        QTest::keyClick(box, Qt::Key_Return);
        spoken.append(description(box));
    }
    QWidget *results = f.form->resultsWindow();
    QVERIFY(results);
    spoken.append(description(results));
    spoken.append(counter.messages);
    const QString multiplied = russianPhonemes(QStringLiteral("умножить"));
    spoken.removeDuplicates();
    for (const QString &text : std::as_const(spoken)) {
        const QString phonemes = russianPhonemes(text);
        QVERIFY2(!phonemes.contains(QLatin1Char('(')), qPrintable(text + QStringLiteral(" -> ") + phonemes));
        QVERIFY2(!text.contains(QRegularExpression(QStringLiteral("[A-Za-z]"))), qPrintable(text));
        // Each question is read as a multiplication.
        if (text.contains(QStringLiteral("Сколько будет")))
            QVERIFY2(phonemes.contains(multiplied), qPrintable(text + QStringLiteral(" -> ") + phonemes));
    }
    // Each kind of text was told: the digits, the full box, F2, the verdicts with the question.
    const QString all = spoken.join(QLatin1Char('\n'));
    for (const char *told : {"Введена цифра", "Поле ответа заполнено", "Тест № 5, ошибок 2", "умножить на",
                             "Последний ответ", "В поле ответа"})
        QVERIFY2(all.contains(QString::fromUtf8(told)), told);
}

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
