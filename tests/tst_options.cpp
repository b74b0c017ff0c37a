#include "settings/options.h"

#include <QtTest>

Q_DECLARE_METATYPE(Options)

namespace {

Options make(qint32 color, qint16 start, qint16 right, qint16 wrong, qint16 count)
{
    Options options;
    options.BackgroundColor = color;
    options.SoundAtStart = start;
    options.SoundOnRight = right;
    options.SoundOnWrong = wrong;
    options.TestCount = count;
    return options;
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<unreadable>");
    return file.readAll();
}

void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(content), content.size());
}

} // namespace

class TestOptions : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void line_data();
    void line();
    void parse_data();
    void parse();
    void signs_data();
    void signs();
    void damaged_data();
    void damaged();

    void firstStartCreatesDefaults();
    void readsExistingFile();
    void damagedFileIsLeftAlone_data();
    void damagedFileIsLeftAlone();
    void folderNamedLikeTheFile();
    void saveReplacesLongerFile();
    void saveRefusesReadOnlyFile();
    void saveIntoMissingFolderFails();
    void saveLeavesNoTemporaryFiles();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString path(const QString &name = QStringLiteral("option.dat")) const { return m_dir->filePath(name); }
};

void TestOptions::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestOptions::line_data()
{
    QTest::addColumn<Options>("options");
    QTest::addColumn<QByteArray>("line");

    QTest::newRow("defaults") << defaultOptions() << QByteArray("255,1,1,1,99\r\n");
    QTest::newRow("white, wrong cue only, 20 tests")
        << make(16777215, 0, 0, 1, 20) << QByteArray("16777215,0,1,0,20\r\n");
    QTest::newRow("wrong before right") << make(0, 0, 7, 3, 10) << QByteArray("0,0,3,7,10\r\n");
    QTest::newRow("negative values") << make(-1, -1, 2, -32768, 32767) << QByteArray("-1,-1,-32768,2,32767\r\n");
    QTest::newRow("largest colour") << make(2147483647, 1, 1, 1, 99) << QByteArray("2147483647,1,1,1,99\r\n");
}

void TestOptions::line()
{
    QFETCH(Options, options);
    QFETCH(QByteArray, line);
    QCOMPARE(optionsLine(options), line);

    // What is written reads back the same.
    const OptionsParse parse = parseOptions(line);
    QVERIFY(parse.ok);
    QCOMPARE(parse.options, options);
}

void TestOptions::parse_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<Options>("options");

    QTest::newRow("standard line") << QByteArray("16777215,0,1,0,20\r\n") << make(16777215, 0, 0, 1, 20);
    QTest::newRow("third value is the wrong-answer cue") << QByteArray("255,1,0,1,99\r\n") << make(255, 1, 1, 0, 99);
    QTest::newRow("unusual switches kept") << QByteArray("255,2,-1,1,99\r\n") << make(255, 2, 1, -1, 99);
    QTest::newRow("no line end") << QByteArray("255,1,1,1,99") << make(255, 1, 1, 1, 99);
    QTest::newRow("LF line end") << QByteArray("255,1,1,1,99\n") << make(255, 1, 1, 1, 99);
    QTest::newRow("five lines") << QByteArray("255\r\n1\r\n1\r\n1\r\n99\r\n") << make(255, 1, 1, 1, 99);
    QTest::newRow("mixed lines and commas") << QByteArray("255,1\n1\r\n1,99") << make(255, 1, 1, 1, 99);
    QTest::newRow("blanks before numbers") << QByteArray("  255, 1,\t1,1,   99\r\n") << make(255, 1, 1, 1, 99);
    QTest::newRow("blanks after numbers") << QByteArray("255 ,1 ,1,1,99 \r\n") << make(255, 1, 1, 1, 99);
    QTest::newRow("empty item gives 0") << QByteArray("255,,1,1,99\r\n") << make(255, 0, 1, 1, 99);
    QTest::newRow("empty fifth item gives 0") << QByteArray("255,1,1,1,\r\n") << make(255, 1, 1, 1, 0);
    QTest::newRow("word gives 0") << QByteArray("red,1,1,1,99\r\n") << make(0, 1, 1, 1, 99);
    QTest::newRow("number with letters gives 0") << QByteArray("255,1x,1,1,99\r\n") << make(255, 0, 1, 1, 99);
    QTest::newRow("plus sign") << QByteArray("+255,1,1,1,+20\r\n") << make(255, 1, 1, 1, 20);
    QTest::newRow("Cyrillic word gives 0") << QByteArray("255,1,1,1,\xd0\xb4\xd0\xb0\r\n") << make(255, 1, 1, 1, 0);
    QTest::newRow("more than five numbers") << QByteArray("255,1,1,1,99,7,8\r\n") << make(255, 1, 1, 1, 99);
    QTest::newRow("garbage after fifth") << QByteArray("255,1,1,1,99\r\n\x01\x02\xff 99999999999") << make(255, 1, 1, 1, 99);
    QTest::newRow("limits of the fields") << QByteArray("-2147483648,-32768,32767,0,32767")
                                          << make(-2147483648, -32768, 0, 32767, 32767);
}

void TestOptions::parse()
{
    QFETCH(QByteArray, content);
    QFETCH(Options, options);
    const OptionsParse parse = parseOptions(content);
    QVERIFY2(parse.ok, qPrintable(parse.problem));
    QCOMPARE(parse.options, options);
}

void TestOptions::signs_data()
{
    QTest::addColumn<QByteArray>("item");
    QTest::addColumn<qint16>("value");

    // A whole number has at most one sign, right before its digits; anything else gives 0.
    QTest::newRow("+-5") << QByteArray("+-5") << qint16(0);
    QTest::newRow("-+5") << QByteArray("-+5") << qint16(0);
    QTest::newRow("--5") << QByteArray("--5") << qint16(0);
    QTest::newRow("++5") << QByteArray("++5") << qint16(0);
    QTest::newRow("+ 5") << QByteArray("+ 5") << qint16(0);
    QTest::newRow("- 5") << QByteArray("- 5") << qint16(0);
    QTest::newRow("5-") << QByteArray("5-") << qint16(0);
    QTest::newRow("5+") << QByteArray("5+") << qint16(0);
    QTest::newRow("lone minus") << QByteArray("-") << qint16(0);
    QTest::newRow("lone plus") << QByteArray("+") << qint16(0);
    QTest::newRow("+5") << QByteArray("+5") << qint16(5);
    QTest::newRow("-5") << QByteArray("-5") << qint16(-5);
    QTest::newRow("blanks before -5") << QByteArray(" \t-5") << qint16(-5);
    QTest::newRow("blanks around +5") << QByteArray("  +5 ") << qint16(5);
    QTest::newRow("-0") << QByteArray("-0") << qint16(0);
}

void TestOptions::signs()
{
    QFETCH(QByteArray, item);
    QFETCH(qint16, value);

    // The same item as the first and as the last of the five.
    const QByteArray content = item + ",1,1,1," + item + "\r\n";
    const OptionsParse parse = parseOptions(content);
    QVERIFY2(parse.ok, qPrintable(parse.problem));
    QCOMPARE(parse.options, make(value, 1, 1, 1, value));
}

void TestOptions::damaged_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("reasonPart");

    QTest::newRow("empty file") << QByteArray() << QStringLiteral("0 из пяти");
    QTest::newRow("four numbers") << QByteArray("255,1,1,1\r\n") << QStringLiteral("4 из пяти");
    QTest::newRow("four numbers, no line end") << QByteArray("255,1,1,1") << QStringLiteral("4 из пяти");
    QTest::newRow("colour beyond 32 bits") << QByteArray("2147483648,1,1,1,99\r\n") << QStringLiteral("2147483648");
    QTest::newRow("switch beyond 16 bits") << QByteArray("255,32768,1,1,99\r\n") << QStringLiteral("32768");
    QTest::newRow("count below 16 bits") << QByteArray("255,1,1,1,-32769\r\n") << QStringLiteral("-32769");
    QTest::newRow("huge number") << QByteArray("255,1,1,1,99999999999999999999999\r\n")
                                 << QStringLiteral("99999999999999999999999");
}

void TestOptions::damaged()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, reasonPart);
    const OptionsParse parse = parseOptions(content);
    QVERIFY(!parse.ok);
    QVERIFY2(parse.problem.contains(reasonPart), qPrintable(parse.problem));
}

void TestOptions::firstStartCreatesDefaults()
{
    Options options = make(1, 2, 3, 4, 5);
    const OptionsLoad load = LoadOptions(options, path());
    QCOMPARE(load.status, OptionsLoad::Status::Created);
    QVERIFY(load.message.isEmpty());
    QCOMPARE(options, defaultOptions());
    QCOMPARE(readFile(path()), QByteArray("255,1,1,1,99\r\n"));
    QCOMPARE(QFileInfo(path()).size(), 14);
}

void TestOptions::readsExistingFile()
{
    writeFile(path(), "16777215,0,1,0,20\r\n");
    Options options;
    const OptionsLoad load = LoadOptions(options, path());
    QCOMPARE(load.status, OptionsLoad::Status::Read);
    QCOMPARE(options, make(16777215, 0, 0, 1, 20));
    QCOMPARE(readFile(path()), QByteArray("16777215,0,1,0,20\r\n"));
}

void TestOptions::damagedFileIsLeftAlone_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("four numbers") << QByteArray("255,1,1,1\r\n");
    QTest::newRow("too large") << QByteArray("255,1,1,1,40000\r\n");
    QTest::newRow("empty") << QByteArray();
}

void TestOptions::damagedFileIsLeftAlone()
{
    QFETCH(QByteArray, content);
    writeFile(path(), content);
    Options options;
    const OptionsLoad load = LoadOptions(options, path());
    QCOMPARE(load.status, OptionsLoad::Status::Damaged);
    QVERIFY(load.message.contains(QStringLiteral("option.dat")));
    QCOMPARE(options, defaultOptions());
    QCOMPARE(readFile(path()), content);
}

void TestOptions::folderNamedLikeTheFile()
{
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("option.dat")));
    Options options;
    const OptionsLoad load = LoadOptions(options, path());
    QCOMPARE(load.status, OptionsLoad::Status::NotCreated);
    QVERIFY(load.message.contains(QStringLiteral("option.dat")));
    QVERIFY(load.message.contains(QStringLiteral("папка")));
    QCOMPARE(options, defaultOptions());
    QVERIFY(QFileInfo(path()).isDir());

    QVERIFY(!SaveOptions(options, path()).isEmpty());
}

void TestOptions::saveReplacesLongerFile()
{
    writeFile(path(), "255,1,1,1,99,7,8,9\r\nmore lines\r\n");
    Options options;
    QCOMPARE(LoadOptions(options, path()).status, OptionsLoad::Status::Read);
    options.TestCount = 20;
    QCOMPARE(SaveOptions(options, path()), QString());
    QCOMPARE(readFile(path()), QByteArray("255,1,1,1,20\r\n"));
}

void TestOptions::saveRefusesReadOnlyFile()
{
    writeFile(path(), "255,1,1,1,99\r\n");
    QVERIFY(QFile::setPermissions(path(), QFileDevice::ReadOwner | QFileDevice::ReadUser));
    Options options = make(0, 0, 0, 0, 10);
    const QString error = SaveOptions(options, path());
    QVERIFY(!error.isEmpty());
    QVERIFY(error.contains(QStringLiteral("защищён")));
    QFile::setPermissions(path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QCOMPARE(readFile(path()), QByteArray("255,1,1,1,99\r\n"));
}

void TestOptions::saveIntoMissingFolderFails()
{
    const QString error = SaveOptions(defaultOptions(), m_dir->filePath(QStringLiteral("no/such/option.dat")));
    QVERIFY(!error.isEmpty());
}

void TestOptions::saveLeavesNoTemporaryFiles()
{
    for (int i = 0; i < 3; ++i)
        QCOMPARE(SaveOptions(make(i, 1, 1, 1, 10), path()), QString());
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("option.dat")});
    QCOMPARE(readFile(path()), QByteArray("2,1,1,1,10\r\n"));
}

QTEST_GUILESS_MAIN(TestOptions)
#include "tst_options.moc"
