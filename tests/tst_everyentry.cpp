#include "form3fixture.h"

// Every text the answer box can hold goes through the real check: nothing may crash, each
// entry is refused or judged exactly as the rule says, and the counters and the question
// stay consistent after each.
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
    for (const char *utf8 : {"а", "я", "Ё", "ё", "Д", "№", "é", "€", "½", "\u00a0", "\u2007", "\u0663", "\uff15",
                             "\u0301", "\u200b", "\ufeff", "😀", "𝟓"})
        list.append(QString::fromUtf8(utf8));
    return list;
}

// The leading-number value, read here by the test itself from the rule: blanks (spaces,
// tabs, line feeds) do not count wherever they stand; from the start, an optional sign,
// decimal digits and an optional point with more digits; 0 when no digit comes.
double leadingValue(const QString &text)
{
    QString rest;
    for (const QChar c : text) {
        if (c != u' ' && c != u'\t' && c != u'\n')
            rest += c;
    }
    qsizetype i = 0;
    const auto digitAt = [&rest](qsizetype at) { return at < rest.size() && rest[at] >= u'0' && rest[at] <= u'9'; };
    double sign = 1.0;
    if (i < rest.size() && (rest[i] == u'+' || rest[i] == u'-')) {
        sign = rest[i] == u'-' ? -1.0 : 1.0;
        ++i;
    }
    bool anyDigit = false;
    double value = 0.0;
    for (; digitAt(i); ++i) {
        value = value * 10 + (rest[i].unicode() - u'0');
        anyDigit = true;
    }
    if (i < rest.size() && rest[i] == u'.') {
        double scale = 0.1;
        for (++i; digitAt(i); ++i, scale /= 10) {
            value += (rest[i].unicode() - u'0') * scale;
            anyDigit = true;
        }
    }
    return anyDigit ? sign * value : 0.0;
}

QString wrongLine(const QString &a, const QString &b, const QString &product)
{
    return QStringLiteral("Неправильно !    ") + a + QStringLiteral(" x ") + b + QStringLiteral(" = ") + product
        + QStringLiteral("   Продолжайте !");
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
    const QString rightVerdict = QStringLiteral("Молодец, Правильно ! Введите следующий ответ !");
    const QString startPrompt = QStringLiteral("Введите ответ и нажмите проверку !");
    int valid = 0;
    int refused = 0;
    int right = 0;
    // Checks one entry against the rule; a failure is recorded and ends the loop below.
    const auto judge = [&](const QString &entry) {
        const int testBefore = f.form->testNumber();
        const int errorsBefore = f.label("Label8")->text().toInt();
        const QString a = f.text("Text1")->text();
        const QString b = f.text("Text2")->text();
        const qsizetype cuesBefore = f.cues.played().size();
        box->setText(entry);
        QVERIFY(box->text().size() <= 2);
        const QString judged = box->text();
        f.form->Command2_Click();

        const QByteArray entryText = entry.toUtf8().toPercentEncoding();
        const char *where = entryText.constData();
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

        // What the rule makes of this entry, worked out here and not by the program.
        const double value = leadingValue(judged);
        const QString verdict = f.verdictLine();
        if (!(value >= 1 && value <= 99)) {
            ++refused;
            QVERIFY2(verdict == invalid, where);
            QVERIFY2(test == testBefore, where);
            QVERIFY2(errors == errorsBefore, where);
            QVERIFY2(f.cues.played().size() == cuesBefore, where);
            QVERIFY2(f.text("Text1")->text() == a && f.text("Text2")->text() == b, where);
            return;
        }
        ++valid;
        const QString product = QString::number(a.toInt() * b.toInt());
        const bool isRight = judged == product;
        right += isRight;
        QVERIFY2(test == testBefore % 99 + 1, where);
        QVERIFY2(f.cues.played().size() == cuesBefore + 1, where);
        QVERIFY2(f.cues.played().last() == (isRight ? QStringLiteral("Good.wav") : QStringLiteral("bum.wav")), where);
        if (testBefore == 99) {
            QVERIFY2(verdict == startPrompt, where);
            QVERIFY2(errors == 0, where);
        } else {
            QVERIFY2(verdict == (isRight ? rightVerdict : wrongLine(a, b, product)), where);
            QVERIFY2(errors == errorsBefore + (isRight ? 0 : 1), where);
        }
    };
    for (const QString &entry : entries) {
        judge(entry);
        // Now and then the right product, so that right answers go through the rule too.
        if (!QTest::currentTestFailed() && valid % 10 == 9)
            judge(QString::number(f.text("Text1")->text().toInt() * f.text("Text2")->text().toInt()));
        if (QTest::currentTestFailed())
            return;
    }
    // Both ways are taken many times, and right answers among them.
    QVERIFY2(valid > 1000 && refused > 1000 && right > 100,
             qPrintable(QStringLiteral("%1 judged, %2 refused, %3 right").arg(valid).arg(refused).arg(right)));
    qInfo("%d entries judged, %d refused, %d right", valid, refused, right);
}

QTEST_MAIN(TestEveryEntry)
#include "tst_everyentry.moc"
