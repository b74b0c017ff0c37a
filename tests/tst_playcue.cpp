/*
 * Runs PlayCue() on a player that logs its calls to a string list, then compares that list and, in
 * the table-driven test, the final position. A cue standing at its end is rewound whatever the
 * option is, but it is played only for option 1, from where it then stands.
 */
#include "recordingplayer.h"

#include <QtTest>

class TestPlayCue : public QObject
{
    Q_OBJECT

private slots:
    void playCue_data();
    void playCue();
    void againWhileSounding();
};

void TestPlayCue::playCue_data()
{
    QTest::addColumn<qint32>("startPosition");
    QTest::addColumn<int>("option");
    QTest::addColumn<QStringList>("expected");
    // In these rows a play runs straight to the end, 1000, while a cue that is not played is left
    // at 0, where it stood or was rewound to.
    QTest::addColumn<qint32>("positionAfter");

    // The stand-in's length is 1000.
    QTest::newRow("on, at start") << 0 << 1 << QStringList{"play cue from 0"} << 1000;
    QTest::newRow("on, at end: rewound first") << 1000 << 1 << QStringList{"rewind cue", "play cue from 0"} << 1000;
    QTest::newRow("on, mid-sound: not rewound") << 400 << 1 << QStringList{"play cue from 400"} << 1000;
    QTest::newRow("off, at start") << 0 << 0 << QStringList{} << 0;
    QTest::newRow("off, at end: still rewound") << 1000 << 0 << QStringList{"rewind cue"} << 0;
    QTest::newRow("2 is off") << 0 << 2 << QStringList{} << 0;
    QTest::newRow("-1 is off, rewound") << 1000 << -1 << QStringList{"rewind cue"} << 0;
}

void TestPlayCue::playCue()
{
    QFETCH(qint32, startPosition);
    QFETCH(int, option);
    QFETCH(QStringList, expected);
    QFETCH(qint32, positionAfter);

    QStringList log;
    RecordingPlayer player(QStringLiteral("cue"), &log);
    player.standAt(startPosition);
    PlayCue(player, qint16(option));
    QCOMPARE(log, expected);
    QCOMPARE(player.position(), positionAfter);
}

void TestPlayCue::againWhileSounding()
{
    QStringList log;
    RecordingPlayer player(QStringLiteral("cue"), &log);
    player.keepSounding = true;
    PlayCue(player, 1);
    // The second call finds the player at 300 of 1000, so it plays from there without a rewind.
    player.standAt(300);
    PlayCue(player, 1);
    QCOMPARE(log, (QStringList{"play cue from 0", "play cue from 300"}));

    // A player without a sound (its file missing) has length 0 and stands at its end.
    QStringList silentLog;
    RecordingPlayer silent(QStringLiteral("none"), &silentLog, 0);
    PlayCue(silent, 1);
    QCOMPARE(silentLog, (QStringList{"rewind none", "play none from 0"}));
}

QTEST_GUILESS_MAIN(TestPlayCue)
#include "tst_playcue.moc"
