// What assistive technology sees of the three windows and what it can do with them: roles,
// names, relations, the slider's value, the pictures' press actions, the answer box's
// description with the question and the verdict, and the keys that stand in for the pictures.
#include "settingsfixture.h"

#include "common/accessibility.h"
#include "quiz/form4.h"

#include <QAccessible>
#include <QGroupBox>
#include <QMessageBox>
#include <QUrl>

namespace {

QAccessibleInterface *accessible(QObject *object)
{
    return QAccessible::queryAccessibleInterface(object);
}

// Counts how often a widget is shown.
class ShowCounter : public QObject
{
public:
    explicit ShowCounter(QWidget *widget) { widget->installEventFilter(this); }
    int shows = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        shows += event->type() == QEvent::Show;
        return false;
    }
};

QString question(const Form3Fixture &f)
{
    return QStringLiteral("Сколько будет: %1 X %2 =").arg(f.form->factorA(), f.form->factorB());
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
    void picturesArePressable();
    void settingsPicturesArePressable();
    void sliderReadsTestCount_data();
    void sliderReadsTestCount();
    void stripIsHidden();
    void keysOpenAndLeave();
    void keysForAboutAndMail();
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
    QTest::keyClicks(g.text("Text3"), QStringLiteral("5"));
    QTest::keyClick(g.text("Text3"), Qt::Key_Return);
    QWidget *results = g.form->resultsWindow();
    QVERIFY(results);
    QCOMPARE(accessible(results)->role(), QAccessible::Dialog);
    QCOMPARE(accessible(results)->text(QAccessible::Name), QStringLiteral("Результат теста"));
    // The whole result in one sentence, as a screen reader reads it when the window opens
    // (5 is never a product of two factors from 2 to 8).
    QCOMPARE(accessible(results)->text(QAccessible::Description),
             QStringLiteral("Вы прошли : 1 тестов, из них: 1 неправильно ! 0 правильно ! Желаете продолжить ?"));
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
    QTest::addColumn<QString>("entry"); // "right" stands for the right product
    QTest::addColumn<QString>("verdict");
    QTest::newRow("right") << "right"
                           << "Молодец, Правильно ! Введите следующий ответ !";
    QTest::newRow("wrong") << "99"
                           << "Неправильно !    %1 x %2 = %3   Продолжайте !";
    QTest::newRow("invalid") << ""
                             << "Вы ввели неверные данные!   Повторите ввод!";
}

void TestAccessibility::answerBoxReadsQuestionAndVerdict()
{
    QFETCH(QString, entry);
    QFETCH(QString, verdict);
    Form3Fixture f;
    QVERIFY(f.showActive());
    QLineEdit *box = f.text("Text3");
    QAccessibleInterface *iface = accessible(box);
    QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Ответ"));
    QCOMPARE(iface->text(QAccessible::Description),
             QStringLiteral("Введите ответ и нажмите проверку ! ") + question(f));

    const QString a = f.form->factorA();
    const QString b = f.form->factorB();
    const QString product = QString::number(a.toInt() * b.toInt());
    if (entry == QLatin1String("right"))
        entry = product;
    if (verdict.contains(QLatin1String("%1")))
        verdict = verdict.arg(a, b, product);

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
    QCOMPARE(accessible(announcer)->text(QAccessible::Name), verdict + QLatin1Char(' ') + question(f));
    // The verdict and then the question on show now: the next one, or the same after an
    // invalid entry, while the box keeps the focus.
    QCOMPARE(iface->text(QAccessible::Description), verdict + QLatin1Char(' ') + question(f));
    QCOMPARE(QApplication::focusWidget(), box);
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
    f.settings->setUrlOpener([&handed](const QUrl &url) {
        handed.append(url);
        return false;
    });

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
    f.settings->setUrlOpener([&opened](const QUrl &) {
        ++opened;
        return true;
    });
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

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
