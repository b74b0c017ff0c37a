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

const QString kInvalid = QStringLiteral("Вы ввели неверные данные!   Повторите ввод!");
const QString kRightVerdict = QStringLiteral("Молодец, Правильно ! Введите следующий ответ !");
const QString kStartPrompt = QStringLiteral("Введите ответ и нажмите проверку !");

// The empty text, every character and every pair of them.
QStringList allEntries()
{
    const QStringList chars = characters();
    QStringList entries{QString()};
    for (const QString &a : chars) {
        entries.append(a);
        for (const QString &b : chars)
            entries.append(a + b);
    }
    return entries;
}

// How the entries went.
struct Tally
{
    int valid = 0;
    int refused = 0;
    int right = 0;
};

// What the window showed before a check.
struct Shown
{
    explicit Shown(const Form3Fixture &f)
        : test(f.form->testNumber())
        , errors(f.label("Label8")->text().toInt())
        , a(f.text("Text1")->text())
        , b(f.text("Text2")->text())
        , cues(f.cues.played().size())
    {
    }

    int test;
    int errors;
    QString a, b;
    qsizetype cues;
};

// What holds after every check: the counters in range and shown, the answer box empty, a
// question of two factors from 2 to 8 on show.
void expectConsistent(const Form3Fixture &f, const char *where)
{
    const int test = f.form->testNumber();
    QVERIFY2(test >= 1 && test <= 99, where);
    QVERIFY2(f.label("Label7")->text() == QString::number(test), where);
    const int errors = f.label("Label8")->text().toInt();
    QVERIFY2(errors >= 0 && errors <= test - 1, where);
    QVERIFY2(f.text("Text3")->text().isEmpty(), where);
    for (const char *name : {"Text1", "Text2"}) {
        const QString factor = f.text(name)->text();
        QVERIFY2(factor.size() == 1 && factor >= QLatin1String("2") && factor <= QLatin1String("8"), where);
    }
    QCOMPARE(f.text("Text1")->text(), f.form->factorA());
    QCOMPARE(f.text("Text2")->text(), f.form->factorB());
}

// A refused entry changes nothing but the verdict line.
void expectRefused(const Form3Fixture &f, const Shown &before, const char *where)
{
    QVERIFY2(f.verdictLine() == kInvalid, where);
    QVERIFY2(f.form->testNumber() == before.test, where);
    QVERIFY2(f.label("Label8")->text().toInt() == before.errors, where);
    QVERIFY2(f.cues.played().size() == before.cues, where);
    QVERIFY2(f.text("Text1")->text() == before.a && f.text("Text2")->text() == before.b, where);
}

// A judged entry counts a test, sounds its cue and says its verdict; after test 99 the
// count starts again.
void expectJudged(const Form3Fixture &f, const Shown &before, bool isRight, const QString &product, const char *where)
{
    const int errors = f.label("Label8")->text().toInt();
    QVERIFY2(f.form->testNumber() == before.test % 99 + 1, where);
    QVERIFY2(f.cues.played().size() == before.cues + 1, where);
    QVERIFY2(f.cues.played().last() == (isRight ? QStringLiteral("Good.wav") : QStringLiteral("bum.wav")), where);
    if (before.test == 99) {
        QVERIFY2(f.verdictLine() == kStartPrompt, where);
        QVERIFY2(errors == 0, where);
    } else {
        QVERIFY2(f.verdictLine() == (isRight ? kRightVerdict : wrongLine(before.a, before.b, product)), where);
        QVERIFY2(errors == before.errors + (isRight ? 0 : 1), where);
    }
}

// Checks one entry against the rule.
void judge(Form3Fixture &f, const QString &entry, Tally &tally)
{
    const Shown before(f);
    QLineEdit *box = f.text("Text3");
    box->setText(entry);
    QVERIFY(box->text().size() <= 2);
    const QString judged = box->text();
    f.form->Command2_Click();

    const QByteArray entryText = entry.toUtf8().toPercentEncoding();
    const char *where = entryText.constData();
    expectConsistent(f, where);
    if (QTest::currentTestFailed())
        return;

    // What the rule makes of this entry, worked out here and not by the program.
    const double value = leadingValue(judged);
    if (!(value >= 1 && value <= 99)) {
        ++tally.refused;
        expectRefused(f, before, where);
        return;
    }
    ++tally.valid;
    const QString product = QString::number(before.a.toInt() * before.b.toInt());
    const bool isRight = judged == product;
    tally.right += isRight;
    expectJudged(f, before, isRight, product, where);
}

} // namespace

void TestEveryEntry::everyEntry()
{
    // TestCount 0 never ends a series, so the results window stays shut.
    Form3Fixture f(QByteArray("255,0,1,1,0\r\n"));
    QVERIFY(f.showActive());

    Tally tally;
    for (const QString &entry : allEntries()) {
        judge(f, entry, tally);
        // Now and then the right product, so that right answers go through the rule too.
        if (!QTest::currentTestFailed() && tally.valid % 10 == 9)
            judge(f, QString::number(f.text("Text1")->text().toInt() * f.text("Text2")->text().toInt()), tally);
        if (QTest::currentTestFailed())
            return;
    }
    // Both ways are taken many times, and right answers among them.
    QVERIFY2(
        tally.valid > 1000 && tally.refused > 1000 && tally.right > 100,
        qPrintable(
            QStringLiteral("%1 judged, %2 refused, %3 right").arg(tally.valid).arg(tally.refused).arg(tally.right)));
    qInfo("%d entries judged, %d refused, %d right", tally.valid, tally.refused, tally.right);
}

QTEST_MAIN(TestEveryEntry)
#include "tst_everyentry.moc"
