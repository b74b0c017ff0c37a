// The loader of the sound module and its stand-in players: a cue asked before the module is
// in sounds once it is, the module comes in just after the window's first frame, and a
// missing or broken module leaves a program that runs silently. The modules are the test's
// own (fakesoundmodule.cpp) and the real one of the build.

#include "app/soundloader.h"
#include "audio/soundlayer.h"
#include "core/options.h"
#include "quiz/form3.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

#include <dlfcn.h>
#include <memory>

namespace {

const QString kModuleDirs = QStringLiteral(TSIFROKHOD_TEST_MODULE_DIRS);

// The folder of one of the test's modules: recording, noentry, needsabsent.
QString moduleDir(const QString &name)
{
    return kModuleDirs + QLatin1Char('/') + name;
}

// What the recording module's players were asked, or null while that module is not loaded.
QStringList *recordingLog()
{
    // RTLD_NOLOAD gives a handle only for a library already in memory, so looking at the log
    // cannot itself bring the module in and spoil a check that it is still out.
    const QByteArray path = QFile::encodeName(moduleDir(QStringLiteral("recording")) + QStringLiteral("/")
                                              + QLatin1String(kSoundModuleFileName));
    void *module = dlopen(path.constData(), RTLD_NOW | RTLD_NOLOAD);
    if (!module)
        return nullptr;
    using LogFunction = QStringList *(*)();
    // The log is found by its symbol name. The pointer it returns belongs to the module and is
    // good only while something else, such as a loader, keeps the module in memory.
    auto log = reinterpret_cast<LogFunction>(dlsym(module, "fake_sound_log"));
    dlclose(module); // only drops the reference taken just now
    return log ? log() : nullptr;
}

// The text for a missing module differs from the empty text of an empty log, so a failed
// comparison shows which of the two it was.
QString logText()
{
    const QStringList *log = recordingLog();
    return log ? log->join(QStringLiteral("; ")) : QStringLiteral("(module not loaded)");
}

} // namespace

class TstSoundLoader : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls this before each test function and again before each data row.
    void init();

    void cueAskedBeforeLoadSoundsOnLoad_data();
    void cueAskedBeforeLoadSoundsOnLoad();
    void playerOpenedAfterLoadIsTheModules();
    void prepareLoadsTheModule();
    void windowLoadsModuleAfterItsFirstFrame();
    void startCueOfMainWindowSoundsOnceModuleIsIn();
    void unusableModuleLeavesSilentPlayers_data();
    void unusableModuleLeavesSilentPlayers();
    void moduleInWorkingFolderIsNeverLoaded();
    void firstUsableFolderWins();
    void realModuleDecodesTheCues();

private:
    // One folder serves the whole run and is not emptied between tests, so files made by one test
    // are still there for the next. Names must not clash.
    QTemporaryDir m_work;
};

void TstSoundLoader::init()
{
    QVERIFY(m_work.isValid());
    // Relative names such as sound/hello.wav and option.dat are resolved against this folder, and
    // the expected logs name it too.
    QDir::setCurrent(m_work.path());
    // A module still in memory from an earlier test keeps its log, and the tests that compare the
    // whole text need it to start empty.
    if (QStringList *log = recordingLog())
        log->clear();
}

void TstSoundLoader::cueAskedBeforeLoadSoundsOnLoad_data()
{
    QTest::addColumn<qint16>("option");
    QTest::addColumn<QString>("expected");
    // The %1 stands for the working folder: the player is asked for a relative name, and the
    // module is expected to receive the full path.
    QTest::newRow("cue on") << qint16(1) << QStringLiteral("opened; open %1/sound/hello.wav; play hello.wav from 0");
    // With the cue off the sound is still opened on load, but nothing is played.
    QTest::newRow("cue off") << qint16(0) << QStringLiteral("opened; open %1/sound/hello.wav");
}

void TstSoundLoader::cueAskedBeforeLoadSoundsOnLoad()
{
    QFETCH(qint16, option);
    QFETCH(QString, expected);
    SoundLoader loader({moduleDir(QStringLiteral("recording"))});
    std::unique_ptr<CuePlayer> hello = loader.playerFactory()(QStringLiteral("sound/hello.wav"));
    QVERIFY(hello);
    PlayCue(*hello, option);
    QVERIFY2(!loader.isLoaded(), "the module came in before it was asked for");
    QVERIFY(loader.load());
    QCOMPARE(logText(), expected.arg(m_work.path()));
}

void TstSoundLoader::playerOpenedAfterLoadIsTheModules()
{
    SoundLoader loader({moduleDir(QStringLiteral("recording"))});
    QVERIFY(loader.load());
    // The 7 comes from the recording module, which proves that the count is passed through.
    // Without a module it is -1.
    QCOMPARE(loader.underrunCount(), 7);
    std::unique_ptr<CuePlayer> good = loader.playerFactory()(QStringLiteral("sound/Good.wav"));
    QCOMPARE(good->length(), 1000); // the recording players' length: no longer the stand-in's 0
    PlayCue(*good, 1);
    QVERIFY2(logText().endsWith(QStringLiteral("open %1/sound/Good.wav; play Good.wav from 0").arg(m_work.path())),
             qPrintable(logText()));
    // The recording player stands at its end, 1000 of 1000, after playing. The second PlayCue
    // therefore has to rewind first, which the next check looks for.
    QCOMPARE(good->position(), 1000);
    PlayCue(*good, 1);
    QVERIFY2(logText().endsWith(QStringLiteral("play Good.wav from 0; rewind Good.wav; play Good.wav from 0")),
             qPrintable(logText()));
}

void TstSoundLoader::prepareLoadsTheModule()
{
    SoundLoader loader({moduleDir(QStringLiteral("recording"))});
    std::unique_ptr<CuePlayer> bum = loader.playerFactory()(QStringLiteral("sound/bum.wav"));
    std::unique_ptr<CuePlayer> good = loader.playerFactory()(QStringLiteral("sound/Good.wav"));
    // Unlike PlayCue, prepare() does not wait for load(): it brings the module in at once.
    bum->prepare();
    QVERIFY(loader.isLoaded());
    // Both players are the module's now, though only one was prepared.
    QVERIFY2(logText().contains(QStringLiteral("Good.wav")), qPrintable(logText()));
    QCOMPARE(good->length(), 1000);
    QCOMPARE(bum->length(), 1000);
}

void TstSoundLoader::windowLoadsModuleAfterItsFirstFrame()
{
    SoundLoader loader({moduleDir(QStringLiteral("recording"))});
    QWidget window;
    // The last check of this test looks for this name in the log.
    window.setObjectName(QStringLiteral("window"));
    window.resize(200, 100);
    // Starts as true so that the test fails if no paint event ever reaches the probe.
    bool loadedAtPaint = true;
    class PaintProbe : public QObject
    {
    public:
        PaintProbe(SoundLoader &loader, bool &loadedAtPaint)
            : m_loader(loader)
            , m_loadedAtPaint(loadedAtPaint)
        {
        }
        bool eventFilter(QObject *, QEvent *event) override
        {
            // Looks at the first paint event alone, since the module may well be in by the time of
            // a later repaint.
            if (event->type() == QEvent::Paint && !m_seen) {
                m_seen = true;
                m_loadedAtPaint = m_loader.isLoaded();
            }
            // Returning false lets the event go on to the window, which must still paint its
            // frame.
            return false;
        }

    private:
        SoundLoader &m_loader;
        bool &m_loadedAtPaint;
        bool m_seen = false;
    } probe(loader, loadedAtPaint);
    window.installEventFilter(&probe);
    loader.loadAfterFirstFrame(window);
    // Pending events are run while the window is hidden, so a load merely queued for the next turn
    // of the event loop would show here.
    QCoreApplication::processEvents();
    QVERIFY2(!loader.isLoaded(), "the module came in before the window was shown");
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY(loader.isLoaded());
    QVERIFY2(!loadedAtPaint, "the module was in before the first frame");
    // From then on the window's input wakes the sound.
    QVERIFY2(logText().endsWith(QStringLiteral("wake on window")), qPrintable(logText()));
}

void TstSoundLoader::startCueOfMainWindowSoundsOnceModuleIsIn()
{
    QFile file(QStringLiteral("option.dat"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("255,1,1,1,10\r\n");
    // Closed before the form is built, so that the whole text is on disk by then.
    file.close();
    SoundLoader loader({moduleDir(QStringLiteral("recording"))});
    Options options;
    Form3 form(options, loader.playerFactory(), QuestionGenerator());
    loader.loadAfterFirstFrame(form);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QTRY_VERIFY(loader.isLoaded());
    QTRY_VERIFY2(logText().contains(QStringLiteral("play hello.wav from 0")), qPrintable(logText()));
    QCOMPARE(logText().count(QStringLiteral("play ")), 1);
    // The answer cues are the module's as well: a wrong answer plays bum.wav.
    auto *answer = form.findChild<QLineEdit *>(QStringLiteral("Text3"));
    QVERIFY(answer);
    // The answer has to be wrong whatever the question is. No two factors up to 10 give 99, which
    // is 9 x 11 or 3 x 33.
    QTest::keyClicks(answer, QStringLiteral("99"));
    QTest::keyClick(answer, Qt::Key_Return);
    QTRY_VERIFY2(logText().contains(QStringLiteral("play bum.wav from 0")), qPrintable(logText()));
}

void TstSoundLoader::unusableModuleLeavesSilentPlayers_data()
{
    QTest::addColumn<QString>("directory"); // empty: a folder with a file of text by the module's name
    QTest::newRow("no module") << QStringLiteral("/nonexistent/tsifrokhod");
    QTest::newRow("a library it needs is missing") << moduleDir(QStringLiteral("needsabsent"));
    QTest::newRow("no entry point") << moduleDir(QStringLiteral("noentry"));
    QTest::newRow("not a library") << QString();
}

void TstSoundLoader::unusableModuleLeavesSilentPlayers()
{
    QFETCH(QString, directory);
    if (directory.isEmpty()) {
        directory = m_work.path() + QStringLiteral("/junk");
        QVERIFY(QDir().mkpath(directory));
        // The file goes out of scope at the end of this block, which closes it, so the text is
        // written before the loader looks.
        QFile junk(directory + QLatin1Char('/') + QLatin1String(kSoundModuleFileName));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("not a library\n");
    }
    // Makes sure the test's own folders were built. Otherwise the rows with a faulty module would
    // pass merely because nothing was there.
    QVERIFY(QFileInfo::exists(directory) == !directory.startsWith(QStringLiteral("/nonexistent")));
    SoundLoader loader({directory});
    std::unique_ptr<CuePlayer> hello = loader.playerFactory()(QStringLiteral("sound/hello.wav"));
    PlayCue(*hello, 1);
    hello->prepare();
    QVERIFY(!loader.load());
    QVERIFY(!loader.isLoaded());
    QCOMPARE(loader.underrunCount(), -1);
    QVERIFY(loader.loadedPath().isEmpty());
    // Silent players of an empty sound, for as long as the program runs.
    PlayCue(*hello, 1);
    QCOMPARE(hello->length(), 0);
    QCOMPARE(hello->position(), 0);
    // Asking again after a failure gives the same answer and does no harm.
    QVERIFY(!loader.load());
}

void TstSoundLoader::moduleInWorkingFolderIsNeverLoaded()
{
    // The working folder holds a module, and the test program's own folder none.
    QVERIFY(QFile::copy(moduleDir(QStringLiteral("recording")) + QLatin1Char('/') + QLatin1String(kSoundModuleFileName),
                        QLatin1String(kSoundModuleFileName)));
    const QStringList directories = SoundLoader::installedDirectories();
    QVERIFY(!directories.contains(QDir::currentPath()));
    for (const QString &directory : directories)
        QVERIFY2(QDir::isAbsolutePath(directory), qPrintable(directory));
    SoundLoader loader(directories);
    QVERIFY2(!loader.load(), qPrintable(loader.loadedPath()));
    // Nor through a relative folder.
    SoundLoader relative({QStringLiteral("."), QString()});
    QVERIFY(!relative.load());
    const QByteArray copy = QFile::encodeName(QDir::current().absoluteFilePath(QLatin1String(kSoundModuleFileName)));
    // Asks the dynamic linker itself instead of trusting the loader's report. The copy is a
    // separate file, so the recording module left in memory by an earlier test is not taken for
    // it.
    QCOMPARE(dlopen(copy.constData(), RTLD_NOW | RTLD_NOLOAD), nullptr);
}

void TstSoundLoader::firstUsableFolderWins()
{
    // The first two folders hold modules that cannot be used and must be passed over. The real
    // module comes last and would work too, so the path checked below proves that the order
    // decides.
    SoundLoader loader({moduleDir(QStringLiteral("noentry")), moduleDir(QStringLiteral("needsabsent")),
                        moduleDir(QStringLiteral("recording")), QStringLiteral(TSIFROKHOD_REAL_MODULE_DIR)});
    QVERIFY(loader.load());
    QCOMPARE(loader.loadedPath(),
             moduleDir(QStringLiteral("recording")) + QLatin1Char('/') + QLatin1String(kSoundModuleFileName));
}

void TstSoundLoader::realModuleDecodesTheCues()
{
    // mkdir fails if the folder exists, so no earlier test may create a folder of this name in the
    // shared working folder.
    QVERIFY(QDir().mkdir(QStringLiteral("sound")));
    QVERIFY(QFile::copy(QStringLiteral(TSIFROKHOD_SOURCE_DIR "/assets/sound/hello.wav"),
                        QStringLiteral("sound/hello.wav")));
    SoundLoader loader({QStringLiteral(TSIFROKHOD_REAL_MODULE_DIR)});
    std::unique_ptr<CuePlayer> hello = loader.playerFactory()(QStringLiteral("sound/hello.wav"));
    QVERIFY(loader.load());
    QVERIFY2(hello->length() > 44100 / 2, qPrintable(QString::number(hello->length())));
    QVERIFY(loader.underrunCount() >= 0);
}

QTEST_MAIN(TstSoundLoader)
#include "tst_soundloader.moc"
