#include "core/options.h"
#include "killwriter.h"

#include <QtTest>

#include <random>

// The settings file must survive the program being killed while it writes: after any kill
// it holds the old line or the new one, whole.
class TestSaveKill : public QObject
{
    Q_OBJECT

private slots:
    void killedWhileSaving();
};

void TestSaveKill::killedWhileSaving()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("option.dat"));
    QCOMPARE(SaveOptions(defaultOptions(), file).status, OptionsResult::Status::Saved);

    const QByteArray writer = QByteArray(TSIFROKHOD_OPTIONS_WRITER);
    const QByteArray lineA("255,1,1,1,99\r\n");
    const QByteArray lineB("16777215,0,1,0,20\r\n");
    const int kills =
        qEnvironmentVariableIntValue("TSIFROKHOD_KILLS") > 0 ? qEnvironmentVariableIntValue("TSIFROKHOD_KILLS") : 1000;
    std::mt19937 random(20021222);
    std::uniform_int_distribution<int> delayMicroseconds(0, 3000);
    int sawA = 0, sawB = 0;
    int leftovers = 0;

    for (int kill = 0; kill < kills; ++kill) {
        killWriterMidway(writer, {}, dir.path(), useconds_t(delayMicroseconds(random)));
        if (QTest::currentTestFailed())
            return;

        QFile saved(file);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const QByteArray content = saved.readAll();
        QVERIFY2(
            content == lineA || content == lineB,
            qPrintable(
                QStringLiteral("kill %1 left %2").arg(kill).arg(QString::fromLatin1(content.toPercentEncoding()))));
        (content == lineA ? sawA : sawB)++;

        // The next start reads it, and clears away the temporary file a kill may have left:
        // one of a name no person would give a file.
        static const QRegularExpression ours(QStringLiteral("^\\.tsifrokhod-option\\.dat\\.[A-Za-z0-9]{6}$"));
        const QStringList names = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        for (const QString &name : names)
            QVERIFY2(name == QLatin1String("option.dat") || ours.match(name).hasMatch(), qPrintable(name));
        leftovers += int(names.size()) - 1;
        QCOMPARE(LoadOptions(file).status, OptionsResult::Status::Read);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("option.dat")});
    }
    // The kills did land in the middle of the writing loop, on both lines.
    QVERIFY2(sawA > 0 && sawB > 0, qPrintable(QStringLiteral("%1 / %2").arg(sawA).arg(sawB)));
    qInfo("%d kills: old line %d times, new line %d times; temporary files left by a kill (removed at the next "
          "start): %d",
          kills, sawA, sawB, leftovers);
}

QTEST_GUILESS_MAIN(TestSaveKill)
#include "tst_savekill.moc"
