/*
 * Runs tables of sample texts and numbers against free functions that read a number from the front
 * of a text, accept a text if the whole of it is a number, write an integer as text and compare
 * two texts. The test library calls the slot ending in _data first and then the slot of the same
 * name without that ending once for each row. The two share nothing but the columns, which are
 * matched by name and type. The test slots have the same names as the functions under test, so the
 * calls are written with a leading ::.
 */
#include "core/numbertext.h"

#include <QtTest>

class TestNumberText : public QObject
{
    Q_OBJECT

private slots:
    void leadingNumberValue_data();
    void leadingNumberValue();
    void plainNumberValue_data();
    void plainNumberValue();
    void numberText_data();
    void numberText();
    void textEquals_data();
    void textEquals();
};

// Blanks are dropped wherever they stand, at most one sign may come before the digits and one
// point is allowed. The first other character ends the reading, and what was read up to there
// counts. Where no digit was read the value is 0.
void TestNumberText::leadingNumberValue_data()
{
    // The column names and types must agree with the QFETCH lines of the test slot. A mismatch
    // compiles and shows up when the test runs.
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");

    QTest::newRow("empty gives 0") << "" << 0.0;
    QTest::newRow("plain number") << "56" << 56.0;
    QTest::newRow("one digit") << "8" << 8.0;
    QTest::newRow("leading zero") << "08" << 8.0;
    QTest::newRow("blank before") << " 8" << 8.0;
    // The blank does not end the number: the digits on both sides join to 56, not 5.
    QTest::newRow("blank inside is skipped") << "5 6" << 56.0;
    QTest::newRow("tab and line feed skipped") << "\t1\n2" << 12.0;
    QTest::newRow("blanks only") << "   " << 0.0;
    QTest::newRow("minus") << "-5" << -5.0;
    QTest::newRow("plus") << "+7" << 7.0;
    QTest::newRow("blank after sign") << "- 5" << -5.0;
    QTest::newRow("lone minus") << "-" << 0.0;
    QTest::newRow("second sign stops") << "--5" << 0.0;
    // A sign counts before the first digit alone, so the reading ends at the minus with 5.
    QTest::newRow("sign after digits stops") << "5-3" << 5.0;
    QTest::newRow("point with digits") << "1.5" << 1.5;
    QTest::newRow("point without digits") << "1." << 1.0;
    QTest::newRow("point first") << ".5" << 0.5;
    QTest::newRow("lone point") << "." << 0.0;
    QTest::newRow("second point stops") << "1.2.3" << 1.2;
    QTest::newRow("comma stops") << "1,5" << 1.0;
    QTest::newRow("letters after") << "5a" << 5.0;
    QTest::newRow("letter first") << "a5" << 0.0;
    QTest::newRow("exponent is not read") << "1e2" << 1.0;
    // Line feed is a blank in the row with 1 and 2 above, but carriage return is not, so it ends
    // the reading before any digit.
    QTest::newRow("carriage return is not a blank") << "\r5" << 0.0;
    QTest::newRow("Cyrillic letter first") << QString::fromUtf8("я5") << 0.0;
    QTest::newRow("Cyrillic after digits") << QString::fromUtf8("5я") << 5.0;
    QTest::newRow("fullwidth digit is no digit") << QString::fromUtf8("５") << 0.0;
    QTest::newRow("Arabic-Indic digit is no digit") << QString::fromUtf8("٥") << 0.0;
    // The escape takes exactly four hexadecimal digits, so the text is a no-break space followed
    // by the digit 5.
    QTest::newRow("no-break space is no blank") << QString::fromUtf8("\u00a05") << 0.0;
    QTest::newRow("emoji first") << QString::fromUtf8("😀5") << 0.0;
    QTest::newRow("zero") << "0" << 0.0;
    QTest::newRow("double zero") << "00" << 0.0;
    QTest::newRow("ninety-nine") << "99" << 99.0;
    QTest::newRow("long number") << "123456789012" << 123456789012.0;
}

void TestNumberText::leadingNumberValue()
{
    QFETCH(QString, text);
    QFETCH(double, value);
    // Without the :: the name would mean this slot, which takes no arguments.
    QCOMPARE(::leadingNumberValue(text), value);
}

// Here a text is a number as a whole or not at all: 5a is refused, where the leading-number rows
// above read 5 from it. In the refused rows the last column is a filler that the test does not
// compare.
void TestNumberText::plainNumberValue_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("localeName");
    QTest::addColumn<bool>("isNumber");
    QTest::addColumn<double>("value");

    QTest::newRow("digits") << "7"
                            << "C" << true << 7.0;
    QTest::newRow("two digits") << "56"
                                << "C" << true << 56.0;
    QTest::newRow("blanks around") << " \t12 \n"
                                   << "C" << true << 12.0;
    QTest::newRow("blank inside") << "1 2"
                                  << "C" << false << 0.0;
    QTest::newRow("empty") << ""
                           << "C" << false << 0.0;
    QTest::newRow("blanks only") << "  "
                                 << "C" << false << 0.0;
    QTest::newRow("negative") << "-3"
                              << "C" << true << -3.0;
    QTest::newRow("lone minus") << "-"
                                << "C" << false << 0.0;
    QTest::newRow("letter") << "a"
                            << "C" << false << 0.0;
    QTest::newRow("number then letter") << "5a"
                                        << "C" << false << 0.0;
    QTest::newRow("point in C") << "1.5"
                                << "C" << true << 1.5;
    QTest::newRow("point without digits in C") << "1."
                                               << "C" << true << 1.0;
    QTest::newRow("lone point") << "."
                                << "C" << false << 0.0;
    QTest::newRow("comma in Russian") << "1,5"
                                      << "ru_RU" << true << 1.5;
    // The same text gives 1.5 in the C locale, so the locale passed in decides about the decimal
    // sign.
    QTest::newRow("point is no decimal in Russian") << "1.5"
                                                    << "ru_RU" << false << 0.0;
    QTest::newRow("leading zero") << "05"
                                  << "ru_RU" << true << 5.0;
    QTest::newRow("Cyrillic") << QString::fromUtf8("пять") << "ru_RU" << false << 0.0;
    QTest::newRow("infinity is no number") << "inf"
                                           << "C" << false << 0.0;
    QTest::newRow("nan is no number") << "nan"
                                      << "C" << false << 0.0;
}

void TestNumberText::plainNumberValue()
{
    QFETCH(QString, text);
    QFETCH(QString, localeName);
    QFETCH(bool, isNumber);
    QFETCH(double, value);
    const std::optional<double> result = ::plainNumberValue(text, QLocale(localeName));
    QCOMPARE(result.has_value(), isNumber);
    // A mismatch in the comparison above has already left the slot, so the optional holds a value
    // whenever it is read here.
    if (isNumber)
        QCOMPARE(*result, value);
}

void TestNumberText::numberText_data()
{
    QTest::addColumn<qint64>("value");
    QTest::addColumn<QString>("text");

    QTest::newRow("zero") << qint64(0) << "0";
    QTest::newRow("one digit") << qint64(7) << "7";
    QTest::newRow("two digits") << qint64(56) << "56";
    QTest::newRow("negative") << qint64(-3) << "-3";
    QTest::newRow("no group separator") << qint64(16777215) << "16777215";
}

void TestNumberText::numberText()
{
    QFETCH(qint64, value);
    QFETCH(QString, text);
    // The text of a number must not follow the user's locale.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    QCOMPARE(::numberText(value), text);
    // The default locale belongs to the whole process, so it is set to C for what runs next.
    QLocale::setDefault(QLocale::c());
}

void TestNumberText::textEquals_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("equal");

    // Texts are equal when they match character for character: 08 and 8 differ although both read
    // as the number 8.
    QTest::newRow("same") << "56"
                          << "56" << true;
    QTest::newRow("leading zero differs") << "08"
                                          << "8" << false;
    QTest::newRow("blank differs") << " 8"
                                   << "8" << false;
    QTest::newRow("trailing blank differs") << "8 "
                                            << "8" << false;
    QTest::newRow("empty equals empty") << ""
                                        << "" << true;
    QTest::newRow("case matters") << QString::fromUtf8("Я") << QString::fromUtf8("я") << false;
}

void TestNumberText::textEquals()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, equal);
    QCOMPARE(::textEquals(a, b), equal);
}

// Supplies main() with an application object that needs no display. The moc file is included below
// because the Q_OBJECT class is defined in this source file, not in a header.
QTEST_GUILESS_MAIN(TestNumberText)
#include "tst_numbertext.moc"
