#include "settings/options.h"

#include <QProcess>
#include <QScopeGuard>
#include <QtTest>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

Q_DECLARE_METATYPE(Options)
Q_DECLARE_METATYPE(OptionsResult::Status)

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

constexpr uid_t kNobody = 65534;
const QByteArray kOldLine("255,1,1,1,99\r\n");
const QByteArray kNewLine("16777215,0,1,0,20\r\n"); // what the optionsfile helper saves

QByteArray nativePath(const QString &path)
{
    return QFile::encodeName(path);
}

// Root passes every permission check, so a case about permissions runs the helper as the
// user nobody (when the test is root; another user is refused by the system already).
struct HelperRun
{
    bool finished = false;
    QString printed;
    QString errors;
};

HelperRun runHelper(const QString &helper, const QString &command, const QString &path, bool asNobody)
{
    QProcess process;
    if (asNobody && ::geteuid() == 0) {
        process.setChildProcessModifier([] {
            if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
                ::_exit(126);
        });
    }
    process.start(helper, {command, path});
    HelperRun run;
    run.finished =
        process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    run.printed = QString::fromUtf8(process.readAllStandardOutput());
    run.errors = QString::fromLocal8Bit(process.readAllStandardError())
        + QStringLiteral(" (exit code %1)").arg(process.exitCode());
    return run;
}

// The folders above the temporary directory that the user nobody cannot pass through.
QStringList closedToOthers(const QString &path)
{
    QStringList closed;
    for (QDir dir(path); !dir.isRoot(); dir.setPath(QFileInfo(dir.absolutePath()).absolutePath())) {
        struct stat status = {};
        if (::stat(nativePath(dir.absolutePath()).constData(), &status) != 0 || !(status.st_mode & S_IXOTH))
            closed << dir.absolutePath();
    }
    return closed;
}

// Once per run: a mount namespace of this process's own, so the small file systems the
// tests mount vanish with it.
bool privateMounts(QString *why)
{
    static int error = -1;
    if (error < 0) {
        error = 0;
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            error = errno;
    }
    if (error != 0)
        *why = QStringLiteral("cannot mount a small file system here: %1")
                   .arg(QString::fromLocal8Bit(std::strerror(error)));
    return error == 0;
}

// Writes into a new file until the file system refuses; true when it did with "no space".
bool fillUp(const QString &path)
{
    const int fd = ::open(nativePath(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    const QByteArray block(4096, 'x');
    int error = 0;
    for (int i = 0; i < 100000; ++i) {
        if (::write(fd, block.constData(), size_t(block.size())) < 0) {
            error = errno;
            break;
        }
    }
    ::close(fd);
    return error == ENOSPC;
}

// A copy of the optionsfile helper that every user may run, with the test folder opened to
// every user too, so that the helper can run there as the user nobody.
struct SharedHelper
{
    explicit SharedHelper(const QString &testFolder);

    QTemporaryDir bin;
    QString path;        // the copy
    QString failure;     // why the copy could not be made; empty when it was
    QString unreachable; // which folders the user nobody cannot pass through; empty when none
};

SharedHelper::SharedHelper(const QString &testFolder)
    : path(bin.filePath(QStringLiteral("optionsfile")))
{
    if (!bin.isValid() || !QFile::copy(QStringLiteral(TSIFROKHOD_OPTIONS_FILE), path)) {
        failure = QStringLiteral("cannot copy the optionsfile helper to ") + path;
        return;
    }
    for (const QString &name : {bin.path(), path, testFolder}) {
        if (::chmod(nativePath(name).constData(), 0755) != 0) {
            failure = QStringLiteral("cannot open %1 to every user: %2")
                          .arg(name, QString::fromLocal8Bit(std::strerror(errno)));
            return;
        }
    }
    const QStringList closed = closedToOthers(testFolder) + closedToOthers(bin.path());
    if (!closed.isEmpty())
        unreachable = QStringLiteral("the user nobody cannot reach the test folders: ") + closed.join(u' ');
}

// Why this machine cannot make a place of the hostile-folder table; empty when it can.
QString whyThePlaceCannotBeMade(const QString &place)
{
    if (place.contains(QLatin1String("root's")) && ::geteuid() != 0)
        return QStringLiteral("only root can give a file to another user");
    QString why;
    if (place.contains(QLatin1String("file system")) && !privateMounts(&why))
        return why;
    if (place == QLatin1String("full device") && !QFileInfo::exists(QStringLiteral("/dev/full")))
        return QStringLiteral("this system has no /dev/full");
    return {};
}

// A small file system mounted on the folder, full or read-only, with or without the old file.
void makeSmallFileSystem(const QString &place, const QString &folder, const QString &file)
{
    const QByteArray folderName = nativePath(folder);
    QVERIFY2(::mount("tmpfs", folderName.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k,mode=0755") == 0,
             std::strerror(errno));
    if (!place.endsWith(QLatin1String("no file")))
        writeFile(file, kOldLine);
    if (place.startsWith(QLatin1String("full")))
        QVERIFY(fillUp(folder + QStringLiteral("/filler")));
    else
        QVERIFY2(::mount(nullptr, folderName.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0,
                 std::strerror(errno));
}

// Makes the folder and option.dat in it as the place says; the file's owner, where the place
// gives it one, is `user`. Where the place has no option.dat in the folder, `file` is moved.
void makePlace(const QString &place, const QString &folder, QString &file, uid_t user)
{
    const QByteArray folderName = nativePath(folder);
    const QByteArray fileName = nativePath(file);
    if (place.contains(QLatin1String("file system"))) {
        makeSmallFileSystem(place, folder, file);
    } else if (place == QLatin1String("own folder")) {
        writeFile(file, kOldLine);
        QCOMPARE(::chown(folderName.constData(), user, user), 0);
        QCOMPARE(::chown(fileName.constData(), user, user), 0);
    } else if (place == QLatin1String("read-only folder, own file")) {
        writeFile(file, kOldLine);
        QCOMPARE(::chown(fileName.constData(), user, user), 0);
        QCOMPARE(::chmod(folderName.constData(), 0555), 0);
    } else if (place == QLatin1String("sticky folder, root's file open to all")) {
        writeFile(file, kOldLine);
        QCOMPARE(::chmod(fileName.constData(), 0666), 0);
        QCOMPARE(::chmod(folderName.constData(), 01777), 0);
    } else if (place == QLatin1String("read-only folder, no file")) {
        QCOMPARE(::chmod(folderName.constData(), 0555), 0);
    } else if (place == QLatin1String("open folder, root's file")) {
        writeFile(file, kOldLine);
        QCOMPARE(::chmod(fileName.constData(), 0644), 0);
        QCOMPARE(::chmod(folderName.constData(), 0777), 0);
    } else if (place == QLatin1String("open folder, read-only own file")) {
        writeFile(file, kOldLine);
        QCOMPARE(::chown(fileName.constData(), user, user), 0);
        QCOMPARE(::chmod(fileName.constData(), 0444), 0);
        QCOMPARE(::chmod(folderName.constData(), 0777), 0);
    } else if (place == QLatin1String("read-only file")) {
        writeFile(file, kOldLine);
        QCOMPARE(::chmod(fileName.constData(), 0444), 0);
    } else if (place == QLatin1String("folder named like the file")) {
        QVERIFY(QDir().mkdir(file));
    } else if (place == QLatin1String("missing folder")) {
        file = folder + QStringLiteral("/no/such/option.dat");
    } else if (place == QLatin1String("full device")) {
        file = QStringLiteral("/dev/full");
    } else {
        QFAIL(qPrintable(QStringLiteral("unknown place ") + place));
    }
}

// Saves the options the optionsfile helper saves, in this process or as the user nobody
// through the helper; `reason` is what the save returned.
void saveAt(const QString &file, const QString &helper, bool asNobody, QString &reason)
{
    if (asNobody) {
        const HelperRun run = runHelper(helper, QStringLiteral("save"), file, true);
        QVERIFY2(run.finished, qPrintable(run.errors));
        reason = run.printed;
    } else {
        const OptionsResult save = SaveOptions(make(16777215, 0, 0, 1, 20), file);
        QCOMPARE(save.status, save.reason.isEmpty() ? OptionsResult::Status::Saved : OptionsResult::Status::NotSaved);
        reason = save.reason;
    }
}

// No temporary file is left behind in the folder, whatever happened.
void expectNoTemporaryFile(const QString &folder)
{
    const QStringList left =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : left)
        QVERIFY2(name == QLatin1String("option.dat") || name == QLatin1String("filler") || name == QLatin1String("no"),
                 qPrintable(name));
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
    void message_data();
    void message();

    void firstStartCreatesDefaults();
    void readsExistingFile();
    void damagedFileIsLeftAlone_data();
    void damagedFileIsLeftAlone();
    void folderNamedLikeTheFile();
    void saveReplacesLongerFile();
    void saveRefusesReadOnlyFile();
    void saveIntoMissingFolderFails();
    void saveLeavesNoTemporaryFiles();
    void saveWhereTheFolderIsHostile_data();
    void saveWhereTheFolderIsHostile();
    void loadWithoutReadPermission();
    void loadRemovesLeftoverTemporaryFile_data();
    void loadRemovesLeftoverTemporaryFile();
    void loadRemovesLeftoverBeforeCreating();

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
    const OptionsResult parse = parseOptions(line);
    QCOMPARE(parse.status, OptionsResult::Status::Read);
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
    QTest::newRow("garbage after fifth") << QByteArray("255,1,1,1,99\r\n\x01\x02\xff 99999999999")
                                         << make(255, 1, 1, 1, 99);
    QTest::newRow("limits of the fields")
        << QByteArray("-2147483648,-32768,32767,0,32767") << make(-2147483648, -32768, 0, 32767, 32767);
}

void TestOptions::parse()
{
    QFETCH(QByteArray, content);
    QFETCH(Options, options);
    const OptionsResult parse = parseOptions(content);
    QVERIFY2(parse.ok(), qPrintable(parse.reason));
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
    const OptionsResult parse = parseOptions(content);
    QVERIFY2(parse.ok(), qPrintable(parse.reason));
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
    const OptionsResult parse = parseOptions(content);
    QCOMPARE(parse.status, OptionsResult::Status::Damaged);
    QVERIFY2(parse.reason.contains(reasonPart), qPrintable(parse.reason));
}

void TestOptions::message_data()
{
    using Status = OptionsResult::Status;
    QTest::addColumn<Status>("status");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("message"); // what the pupil's message box says

    QTest::newRow("read: no message") << Status::Read << QString() << true << QString();
    QTest::newRow("created: no message") << Status::Created << QString() << true << QString();
    QTest::newRow("saved: no message") << Status::Saved << QString() << true << QString();
    QTest::newRow("damaged file")
        << Status::Damaged << QStringLiteral("в нём 4 из пяти чисел") << false
        << QStringLiteral("Файл настроек option.dat повреждён: в нём 4 из пяти чисел.\n\n"
                          "Программа запущена с настройками по умолчанию. Исправить файл можно в окне «Настройки»: "
                          "при выходе из него файл будет записан заново.");
    QTest::newRow("file not created")
        << Status::NotCreated << QStringLiteral("на его месте находится папка с тем же именем") << false
        << QStringLiteral("Не удалось создать файл настроек option.dat: на его месте находится папка с тем же "
                          "именем.\n\nПрограмма запущена с настройками по умолчанию.");
    QTest::newRow("file not saved")
        << Status::NotSaved << QStringLiteral("файл защищён от записи") << false
        << QStringLiteral("Не удалось сохранить настройки в файл option.dat: файл защищён от записи.\n\n"
                          "Новые настройки действуют до закрытия программы.");
}

void TestOptions::message()
{
    QFETCH(OptionsResult::Status, status);
    QFETCH(QString, reason);
    QFETCH(bool, ok);
    QFETCH(QString, message);
    OptionsResult result;
    result.status = status;
    result.reason = reason;
    QCOMPARE(result.ok(), ok);
    QCOMPARE(result.message(), message);
}

void TestOptions::firstStartCreatesDefaults()
{
    const OptionsResult load = LoadOptions(path());
    QCOMPARE(load.status, OptionsResult::Status::Created);
    QVERIFY(load.message().isEmpty());
    QCOMPARE(load.options, defaultOptions());
    QCOMPARE(readFile(path()), QByteArray("255,1,1,1,99\r\n"));
    QCOMPARE(QFileInfo(path()).size(), 14);
}

void TestOptions::readsExistingFile()
{
    writeFile(path(), "16777215,0,1,0,20\r\n");
    const OptionsResult load = LoadOptions(path());
    QCOMPARE(load.status, OptionsResult::Status::Read);
    QCOMPARE(load.options, make(16777215, 0, 0, 1, 20));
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
    const OptionsResult load = LoadOptions(path());
    QCOMPARE(load.status, OptionsResult::Status::Damaged);
    QVERIFY(load.message().contains(QStringLiteral("option.dat")));
    QCOMPARE(load.options, defaultOptions());
    QCOMPARE(readFile(path()), content);
}

void TestOptions::folderNamedLikeTheFile()
{
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("option.dat")));
    const OptionsResult load = LoadOptions(path());
    QCOMPARE(load.status, OptionsResult::Status::NotCreated);
    QVERIFY(load.message().contains(QStringLiteral("option.dat")));
    QVERIFY(load.message().contains(QStringLiteral("папка")));
    QCOMPARE(load.options, defaultOptions());
    QVERIFY(QFileInfo(path()).isDir());

    const OptionsResult save = SaveOptions(load.options, path());
    QCOMPARE(save.status, OptionsResult::Status::NotSaved);
    QVERIFY(!save.reason.isEmpty());
}

void TestOptions::saveReplacesLongerFile()
{
    writeFile(path(), "255,1,1,1,99,7,8,9\r\nmore lines\r\n");
    const OptionsResult load = LoadOptions(path());
    QCOMPARE(load.status, OptionsResult::Status::Read);
    Options options = load.options;
    options.TestCount = 20;
    QCOMPARE(SaveOptions(options, path()).status, OptionsResult::Status::Saved);
    QCOMPARE(readFile(path()), QByteArray("255,1,1,1,20\r\n"));
}

void TestOptions::saveRefusesReadOnlyFile()
{
    writeFile(path(), "255,1,1,1,99\r\n");
    QVERIFY(QFile::setPermissions(path(), QFileDevice::ReadOwner | QFileDevice::ReadUser));
    Options options = make(0, 0, 0, 0, 10);
    const OptionsResult save = SaveOptions(options, path());
    QCOMPARE(save.status, OptionsResult::Status::NotSaved);
    QVERIFY(save.reason.contains(QStringLiteral("защищён")));
    QFile::setPermissions(path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QCOMPARE(readFile(path()), QByteArray("255,1,1,1,99\r\n"));
}

void TestOptions::saveIntoMissingFolderFails()
{
    const OptionsResult save = SaveOptions(defaultOptions(), m_dir->filePath(QStringLiteral("no/such/option.dat")));
    QCOMPARE(save.status, OptionsResult::Status::NotSaved);
    QVERIFY(!save.reason.isEmpty());
}

void TestOptions::saveLeavesNoTemporaryFiles()
{
    for (int i = 0; i < 3; ++i)
        QCOMPARE(SaveOptions(make(i, 1, 1, 1, 10), path()).status, OptionsResult::Status::Saved);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("option.dat")});
    QCOMPARE(readFile(path()), QByteArray("2,1,1,1,10\r\n"));
}

void TestOptions::saveWhereTheFolderIsHostile_data()
{
    QTest::addColumn<QString>("place");      // how the folder and the file are made
    QTest::addColumn<bool>("asNobody");      // saved by the user nobody, not by root
    QTest::addColumn<QString>("reason");     // what the save returns; empty when it saved
    QTest::addColumn<QByteArray>("content"); // option.dat afterwards; null: no such file

    const QByteArray none;
    QTest::newRow("own folder") << "own folder" << true << "" << kNewLine;
    QTest::newRow("read-only folder, writable file: saved in place")
        << "read-only folder, own file" << true << "" << kNewLine;
    QTest::newRow("shared folder, another user's file open to all: saved in place")
        << "sticky folder, root's file open to all" << true << "" << kNewLine;
    QTest::newRow("read-only folder, no file")
        << "read-only folder, no file" << true << "нет прав на запись в папку" << none;
    QTest::newRow("another user's file") << "open folder, root's file" << true << "нет прав на запись в этот файл"
                                         << kOldLine;
    QTest::newRow("read-only file") << "open folder, read-only own file" << true << "файл защищён от записи"
                                    << kOldLine;
    QTest::newRow("read-only file, as root") << "read-only file" << false << "файл защищён от записи" << kOldLine;
    QTest::newRow("folder of that name") << "folder named like the file" << false
                                         << "на месте файла находится папка с тем же именем" << none;
    QTest::newRow("missing folder") << "missing folder" << false << "нет папки, в которой он должен лежать" << none;
    QTest::newRow("full disk") << "full file system" << false << "на диске нет места" << kOldLine;
    QTest::newRow("full disk, no file") << "full file system, no file" << false << "на диске нет места" << none;
    QTest::newRow("full device, written in place") << "full device" << true << "на диске нет места" << none;
    QTest::newRow("read-only file system")
        << "read-only file system" << false << "диск доступен только для чтения" << kOldLine;
    QTest::newRow("read-only file system, no file")
        << "read-only file system, no file" << false << "диск доступен только для чтения" << none;
}

void TestOptions::saveWhereTheFolderIsHostile()
{
    QFETCH(QString, place);
    QFETCH(bool, asNobody);
    QFETCH(QString, reason);
    QFETCH(QByteArray, content);
    const bool root = ::geteuid() == 0;
    const QString cannot = whyThePlaceCannotBeMade(place);
    if (!cannot.isEmpty())
        QSKIP(qPrintable(cannot));

    const SharedHelper helper(m_dir->path());
    QVERIFY2(helper.failure.isEmpty(), qPrintable(helper.failure));
    if (asNobody && root && !helper.unreachable.isEmpty())
        QSKIP(qPrintable(helper.unreachable));

    const QString folder = m_dir->filePath(QStringLiteral("folder"));
    QVERIFY(QDir().mkdir(folder));
    const QByteArray folderName = nativePath(folder);
    auto unmount = qScopeGuard([&] { ::umount2(folderName.constData(), MNT_DETACH); });
    QString file = folder + QStringLiteral("/option.dat");
    makePlace(place, folder, file, root && asNobody ? kNobody : ::geteuid());
    if (QTest::currentTestFailed())
        return;

    QString saved;
    saveAt(file, helper.path, asNobody, saved);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(saved, reason);
    // The reason completes the settings window's sentence.
    QVERIFY(!reason.endsWith(u'.'));

    ::chmod(folderName.constData(), 0755);
    if (content.isNull())
        QVERIFY(!QFileInfo(file).isFile());
    else
        QCOMPARE(readFile(file), content);
    if (place == QLatin1String("folder named like the file"))
        QVERIFY(QFileInfo(file).isDir());
    expectNoTemporaryFile(folder);
}

void TestOptions::loadWithoutReadPermission()
{
    if (::geteuid() != 0)
        QSKIP("only root can give a file to another user");
    const SharedHelper helper(m_dir->path());
    QVERIFY2(helper.failure.isEmpty(), qPrintable(helper.failure));
    if (!helper.unreachable.isEmpty())
        QSKIP(qPrintable(helper.unreachable));

    writeFile(path(), kOldLine);
    QCOMPARE(::chmod(nativePath(path()).constData(), 0600), 0);
    const HelperRun run = runHelper(helper.path, QStringLiteral("load"), path(), true);
    QVERIFY2(run.finished, qPrintable(run.errors));
    QVERIFY2(run.printed.contains(QStringLiteral("повреждён: нет прав на его чтение.")), qPrintable(run.printed));
    QCOMPARE(readFile(path()), kOldLine);
}

void TestOptions::loadRemovesLeftoverTemporaryFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind"); // file, folder or link
    QTest::addColumn<bool>("removed");

    QTest::newRow("mixed letters") << "option.dat.AbCdEf"
                                   << "file" << true;
    QTest::newRow("capitals") << "option.dat.QWERTY"
                              << "file" << true;
    QTest::newRow("small letters") << "option.dat.qwerty"
                                   << "file" << true;
    QTest::newRow("a digit") << "option.dat.AbCdE1"
                             << "file" << false;
    QTest::newRow("a dash") << "option.dat.Ab-dEf"
                            << "file" << false;
    QTest::newRow("a Cyrillic letter") << QString::fromUtf8("option.dat.AbCdЁf") << "file" << false;
    QTest::newRow("five letters") << "option.dat.AbCdE"
                                  << "file" << false;
    QTest::newRow("seven letters") << "option.dat.AbCdEfG"
                                   << "file" << false;
    QTest::newRow("backup") << "option.dat.bak"
                            << "file" << false;
    QTest::newRow("underscore for the point") << "option.dat_AbCdEf"
                                              << "file" << false;
    QTest::newRow("other letter case") << "Option.dat.AbCdEf"
                                       << "file" << false;
    QTest::newRow("other file's") << "other.dat.AbCdEf"
                                  << "file" << false;
    QTest::newRow("a folder") << "option.dat.AbCdEf"
                              << "folder" << false;
    QTest::newRow("a link") << "option.dat.AbCdEf"
                            << "link" << false;
}

void TestOptions::loadRemovesLeftoverTemporaryFile()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(bool, removed);

    writeFile(path(), "16777215,0,1,0,20\r\n");
    const QString leftover = path(name);
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath(QStringLiteral("kept"));
    if (kind == QLatin1String("file")) {
        writeFile(leftover, "255,1,1");
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkdir(leftover));
    } else {
        writeFile(target, "kept");
        QVERIFY(QFile::link(target, leftover));
    }

    const OptionsResult load = LoadOptions(path());
    QCOMPARE(load.status, OptionsResult::Status::Read);
    QCOMPARE(load.options, make(16777215, 0, 0, 1, 20));
    QCOMPARE(QFileInfo::exists(leftover) || QFileInfo(leftover).isSymLink(), !removed);
    QCOMPARE(readFile(path()), QByteArray("16777215,0,1,0,20\r\n"));
    if (kind == QLatin1String("link"))
        QCOMPARE(readFile(target), QByteArray("kept"));
}

void TestOptions::loadRemovesLeftoverBeforeCreating()
{
    writeFile(path(QStringLiteral("option.dat.XyZabc")), "255,1,");
    QCOMPARE(LoadOptions(path()).status, OptionsResult::Status::Created);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("option.dat")});
    QCOMPARE(readFile(path()), QByteArray("255,1,1,1,99\r\n"));
}

QTEST_GUILESS_MAIN(TestOptions)
#include "tst_options.moc"
