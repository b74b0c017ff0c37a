/*
 * Checks the wording of products in two ways. A table of chosen lines pins down the exact words
 * and the near misses, and a generated set then compares the function with a regular expression
 * that states the same rule. The expression serves as the reference, so a change of the rule has
 * to be made both there and in the table. Neither test needs a window, so the program runs without
 * a GUI application.
 */
#include "quiz/spokentext.h"

#include <QRegularExpression>
#include <QtTest>

// The window's lines told in words: every "A x B = C" in a line, and nothing else, becomes
// "A умножить на B равно C".
class TestSpokenText : public QObject
{
    Q_OBJECT

private slots:
    void spokenLine_data();
    void spokenLine();
    void spokenLineAsTheRule_data();
    void spokenLineAsTheRule();
};

void TestSpokenText::spokenLine_data()
{
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("spoken");

    QTest::newRow("wrong answer") << QStringLiteral("Неправильно !    6 x 2 = 12   Продолжайте !")
                                  << QStringLiteral("Неправильно !    6 умножить на 2 равно 12   Продолжайте !");
    QTest::newRow("capital X") << QStringLiteral("10 X 10 = 100") << QStringLiteral("10 умножить на 10 равно 100");
    QTest::newRow("two in a line") << QStringLiteral("1 x 2 = 2, 3 x 4 = 12")
                                   << QStringLiteral("1 умножить на 2 равно 2, 3 умножить на 4 равно 12");
    QTest::newRow("digits glued to words")
        << QStringLiteral("а7 x 8 = 56б") << QStringLiteral("а7 умножить на 8 равно 56б");
    QTest::newRow("right verdict") << QStringLiteral("Молодец, Правильно ! Введите следующий ответ !")
                                   << QStringLiteral("Молодец, Правильно ! Введите следующий ответ !");
    QTest::newRow("no product") << QStringLiteral("6 x 2 =") << QStringLiteral("6 x 2 =");
    QTest::newRow("no first factor") << QStringLiteral(" x 2 = 4") << QStringLiteral(" x 2 = 4");
    QTest::newRow("two blanks") << QStringLiteral("6 x  2 = 12") << QStringLiteral("6 x  2 = 12");
    QTest::newRow("another letter") << QStringLiteral("6 y 2 = 12") << QStringLiteral("6 y 2 = 12");
    // The scan fails after "5 x 5", where a blank and 4 stand instead of " = ". It has to resume
    // early enough to find the product that starts at 4.
    QTest::newRow("a product after a near miss")
        << QStringLiteral("5 x 5 4 x 5 = 20") << QStringLiteral("5 x 5 4 умножить на 5 равно 20");
    // The first product uses up "2 x 3 = 6", so that 6 cannot also be the first factor of a second
    // one.
    QTest::newRow("chained") << QStringLiteral("2 x 3 = 6 x 2 = 12")
                             << QStringLiteral("2 умножить на 3 равно 6 x 2 = 12");
    QTest::newRow("at the end") << QStringLiteral("12") << QStringLiteral("12");
    QTest::newRow("empty") << QString() << QString();
}

void TestSpokenText::spokenLine()
{
    QFETCH(QString, shown);
    QFETCH(QString, spoken);
    // The leading colons pick the function under test; the plain name would mean this method.
    QCOMPARE(::spokenLine(shown), spoken);
}

// Every line made of the pieces of a product, cut anywhere and put together in any order, is
// told as the regular expression of the rule would tell it.
void TestSpokenText::spokenLineAsTheRule_data()
{
    QTest::addColumn<QString>("shown");
    const QStringList pieces = {QStringLiteral("7"),   QStringLiteral("12"),  QStringLiteral(" "),
                                QStringLiteral("x"),   QStringLiteral("X"),   QStringLiteral("="),
                                QStringLiteral(" x "), QStringLiteral(" = "), QStringLiteral("!")};
    // Every line of up to four pieces.
    QList<QString> lines = {QString()};
    QList<QString> last = lines;
    // Each pass adds one of nine pieces to the lines of the pass before: 9, 81, 729 and 6561
    // lines. Neighbouring pieces can merge, as 7 and 12 into 712.
    for (int length = 1; length <= 4; ++length) {
        QList<QString> longer;
        for (const QString &line : std::as_const(last))
            for (const QString &piece : pieces)
                longer.append(line + piece);
        lines += longer;
        last = longer;
    }
    // Different pieces can give the same line: " x " is also a blank, an x and a blank.
    lines.removeDuplicates();
    for (const QString &line : std::as_const(lines))
        if (line.contains(QLatin1Char('=')))
            QTest::newRow(qPrintable(QLatin1Char('"') + line + QLatin1Char('"'))) << line;
}

void TestSpokenText::spokenLineAsTheRule()
{
    QFETCH(QString, shown);
    // Static, so that the expression is compiled once for the thousands of rows.
    static const QRegularExpression product(QStringLiteral("(\\d+) [xX] (\\d+) = (\\d+)"));
    QString expected = shown;
    expected.replace(product, QStringLiteral("\\1 умножить на \\2 равно \\3"));
    QCOMPARE(::spokenLine(shown), expected);
}

QTEST_GUILESS_MAIN(TestSpokenText)
#include "tst_spokentext.moc"
