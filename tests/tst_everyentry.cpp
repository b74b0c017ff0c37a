#include "form3fixture.h"

// Every text the answer box can hold goes through the real check: nothing may crash, and
// the counters and the question stay consistent after each.
class TestEveryEntry : public QObject
{
    Q_OBJECT

private slots:
    void everyEntry();
};

namespace {

QStringList characters()
{
    QStringList list;
    for (char16_t c = 0x20; c <= 0x7E; ++c)
        list.append(QString(QChar(c)));
    list << QStringLiteral("\t") << QStringLiteral("\n") << QStringLiteral("\r");
    for (const char *utf8 : {"а", "я", "Ё", "ё", "Д", "№", "é", "€", "½", "\u00a0", "\u2007", "\u0663", "\uff15", "\u0301",
                             "\u200b", "\ufeff", "😀", "𝟓"})
        list.append(QString::fromUtf8(utf8));
    return list;
}

} // namespace

void TestEveryEntry::everyEntry()
{
    // TestCount 0 never ends a series, so the results window stays shut.
    Form3Fixture f(QByteArray("255,0,1,1,0\r\n"));
    QVERIFY(f.showActive());
    QLineEdit *box = f.text("Text3");

    const QStringList chars = characters();
    QStringList entries{QString()};
    for (const QString &a : chars) {
        entries.append(a);
        for (const QString &b : chars)
            entries.append(a + b);
    }

    const QString invalid = QStringLiteral("Вы ввели неверные данные!   Повторите ввод!");
    const QString right = QStringLiteral("Молодец, Правильно ! Введите следующий ответ !");
    const QString startPrompt = QStringLiteral("Введите ответ и нажмите проверку !");
    int valid = 0;
    for (const QString &entry : entries) {
        const int testBefore = f.form->testNumber();
        const QString errorsBefore = f.label("Label8")->text();
        box->setText(entry);
        QVERIFY(box->text().size() <= 2);
        f.form->Command2_Click();

        const char *where = qPrintable(entry.toUtf8().toPercentEncoding());
        const int test = f.form->testNumber();
        QVERIFY2(test >= 1 && test <= 99, where);
        QVERIFY2(f.label("Label7")->text() == QString::number(test), where);
        const int errors = f.label("Label8")->text().toInt();
        QVERIFY2(errors >= 0 && errors <= test - 1, where);
        QVERIFY2(box->text().isEmpty(), where);
        for (const char *name : {"Text1", "Text2"}) {
            const QString factor = f.text(name)->text();
            QVERIFY2(factor.size() == 1 && factor >= QLatin1String("2") && factor <= QLatin1String("8"), where);
        }
        QCOMPARE(f.text("Text1")->text(), f.form->factorA());
        QCOMPARE(f.text("Text2")->text(), f.form->factorB());

        const QString verdict = f.verdictLine();
        if (test == testBefore) {
            // Refused: nothing counted.
            QVERIFY2(verdict == invalid, where);
            QVERIFY2(f.label("Label8")->text() == errorsBefore, where);
        } else {
            ++valid;
            QVERIFY2(test == testBefore % 99 + 1, where);
            QVERIFY2(verdict == right || verdict == startPrompt || verdict.startsWith(QStringLiteral("Неправильно !    ")),
                     where);
        }
    }
    // Many of them were judged, not just refused.
    QVERIFY2(valid > 1000, qPrintable(QString::number(valid)));
}

QTEST_MAIN(TestEveryEntry)
#include "tst_everyentry.moc"
