/*
 * Checks how the five options are read from and written to option.dat, and what is reported when
 * the file, its folder or the file system refuses. Simple cases call the functions in this
 * process, while cases that need another user, or a shortage of file descriptors, run the
 * optionsfile helper as a child process and compare what it prints. The tests share a temporary
 * folder that init() makes anew for each row, and throw-away user accounts that are made on first
 * need and removed after the last test. The place column of several tables is matched by its
 * words, in the code that prepares the folder and at times in the checks after it, so changing
 * such a text changes what is set up.
 */
#include "core/options.h"

#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QThread>
#include <QtTest>

#include <cerrno>
#include <clocale>
#include <cstring>

#include <csignal>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

// Data columns carry their values as QVariant, so each type of the project used in addColumn and
// QFETCH must be known to the meta-type system. The macro has to stand outside the anonymous
// namespace.
Q_DECLARE_METATYPE(Options)
Q_DECLARE_METATYPE(OptionsResult::Status)
Q_DECLARE_METATYPE(ErrorPlace)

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

// A file that cannot be opened gives a marker text, not an empty array, so a comparison with an
// empty file's content does not pass by mistake and the failure message shows what happened.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<unreadable>");
    return file.readAll();
}

// Old content is cut off on opening. A failing check marks the test as failed but returns from
// this function alone, so the caller goes on unless it asks QTest::currentTestFailed().
void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(content), content.size());
}

// Used as the number of the user and of the group, and in the access list entry that a save must
// not lose.
constexpr uid_t kNobody = 65534;
// What option.dat holds before a save. It equals the line of the default options, and a save that
// is refused must leave it as it is.
const QByteArray kOldLine("255,1,1,1,99\r\n");
const QByteArray kNewLine("16777215,0,1,0,20\r\n"); // what the optionsfile helper saves

// System calls want the name as bytes in the file system's encoding. The result must outlive the
// pointer taken from it: use it within one expression, or keep it in a variable as makePlace()
// does.
QByteArray nativePath(const QString &path)
{
    return QFile::encodeName(path);
}

// Root passes every permission check, so a case about permissions runs the helper as the
// user nobody (when the test is root; another user is refused by the system already).
struct HelperRun
{
    // True when the helper started, ended by itself within a minute and returned 0. A timeout, a
    // crash or another exit code leaves it false, and then the errors text says more.
    bool finished = false;
    QString printed;
    QString errors;
};

// Asking for nobody has an effect when the test is root. Any other user runs the helper under his
// own name, because the system already applies the permissions to him. The arguments go to the
// program directly, without a shell, so blanks in a path need no quoting.
HelperRun runHelper(const QString &helper, const QString &command, const QString &path, bool asNobody)
{
    QProcess process;
    if (asNobody && ::geteuid() == 0) {
        // The function runs in the child between fork and exec, where little more than plain
        // system calls is allowed. That is why it neither allocates nor prints.
        process.setChildProcessModifier([] {
            // Groups first, then the group number, and the user number last: once the process has
            // stopped being root, the other two calls would be refused. If one of them fails the
            // child ends with code 126, so the helper never runs with root's rights by accident
            // and the run counts as not finished.
            if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
                ::_exit(126);
        });
    }
    process.start(helper, {command, path});
    HelperRun run;
    // The wait comes first because exit status and exit code mean something only after the process
    // has ended. A program that could not be started also makes the wait return false.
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
    // Each step takes the parent of the current folder until the root is reached, which is not
    // tested itself. For /tmp/a/b the folders looked at are /tmp/a/b, /tmp/a and /tmp.
    for (QDir dir(path); !dir.isRoot(); dir.setPath(QFileInfo(dir.absolutePath()).absolutePath())) {
        struct stat status = {};
        // The execute bit for others is what lets a user who is neither the owner nor in the group
        // pass through: 0755 has it, 0700 does not. A folder that cannot be examined counts as
        // closed.
        if (::stat(nativePath(dir.absolutePath()).constData(), &status) != 0 || !(status.st_mode & S_IXOTH))
            closed << dir.absolutePath();
    }
    return closed;
}

// Once per run: a mount namespace of this process's own, so the small file systems the
// tests mount vanish with it.
bool privateMounts(QString *why)
{
    // -1 means not tried yet, 0 means it worked, and any other value is the errno of the one
    // attempt, which every later caller gets as its explanation.
    static int error = -1;
    if (error < 0) {
        error = 0;
        // The second call makes all mounts private, recursively. Without it a new namespace may
        // still share mount events with the one it was copied from, and the tests' mounts would
        // show up on the whole system. Child processes inherit the namespace, so the helper sees
        // these mounts too.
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
    // On the 64k file system at most sixteen such blocks fit. The bound of 100000 blocks, about
    // 400 MB, ends the loop when the place turns out to be much larger; the result is then false.
    const QByteArray block(4096, 'x');
    int error = 0;
    for (int i = 0; i < 100000; ++i) {
        // A write that stores part of the block counts as success here, and the next one reports
        // the error. The errno is kept in a variable at once, because the close() that follows may
        // change it.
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

    // Must stay declared before path: members are initialised in the order of declaration, and
    // path asks bin for its name. The folder is deleted with this object, so the object has to
    // live as long as the helper is in use.
    QTemporaryDir bin;
    QString path;        // the copy
    QString failure;     // why the copy could not be made; empty when it was
    QString unreachable; // which folders the user nobody cannot pass through; empty when none
};

// Two kinds of trouble are kept apart for the caller: failure makes a test fail, while unreachable
// makes it skip, and that only when the helper is to run as another user.
SharedHelper::SharedHelper(const QString &testFolder)
    : path(bin.filePath(QStringLiteral("optionsfile")))
{
    // TSIFROKHOD_OPTIONS_FILE has to expand to a string literal with the path of the helper
    // program, since QStringLiteral accepts nothing else.
    if (!bin.isValid() || !QFile::copy(QStringLiteral(TSIFROKHOD_OPTIONS_FILE), path)) {
        failure = QStringLiteral("cannot copy the optionsfile helper to ") + path;
        return;
    }
    // QTemporaryDir makes its folder for the owner alone. Mode 0755 lets other users enter and run
    // the copy but not write, so a test that wants a folder open for writing has to change the
    // mode itself.
    for (const QString &name : {bin.path(), path, testFolder}) {
        if (::chmod(nativePath(name).constData(), 0755) != 0) {
            failure = QStringLiteral("cannot open %1 to every user: %2")
                          .arg(name, QString::fromLocal8Bit(std::strerror(errno)));
            return;
        }
    }
    // Asked after the modes were changed, so what is still reported lies above the two folders,
    // for instance a private directory set as the place for temporary files.
    const QStringList closed = closedToOthers(testFolder) + closedToOthers(bin.path());
    if (!closed.isEmpty())
        unreachable = QStringLiteral("the user nobody cannot reach the test folders: ") + closed.join(u' ');
}

// Why this machine cannot make a place of the hostile-folder table; empty when it can.
QString whyThePlaceCannotBeMade(const QString &place)
{
    // These tests look for parts of the place's name. The full file systems and the read-only ones
    // share the words file system, with or without the old file, so one condition covers all of
    // them.
    if (place.contains(QLatin1String("root's")) && ::geteuid() != 0)
        return QStringLiteral("only root can give a file to another user");
    QString why;
    // The mount namespace is made when a place first needs a mount; rows without one leave the
    // process as it was.
    if (place.contains(QLatin1String("file system")) && !privateMounts(&why))
        return why;
    if (place == QLatin1String("full device") && !QFileInfo::exists(QStringLiteral("/dev/full")))
        return QStringLiteral("this system has no /dev/full");
    return {};
}

// A small file system mounted on the folder, full or read-only, with or without the old file.
void makeSmallFileSystem(const QString &place, const QString &folder, const QString &file)
{
    // The order matters: the old file has to be written while there is still room and the file
    // system is still writable. Filling it up or remounting it read-only comes last.
    const QByteArray folderName = nativePath(folder);
    // The mount hides the empty folder beneath it, so the file must be written after this call to
    // end up in the small file system. The mode is given here because a mount brings its own root
    // folder with its own permissions.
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
    // Both names are converted before the branches run. The branches that move file to another
    // place do not use fileName, which goes on naming option.dat in the folder.
    const QByteArray folderName = nativePath(folder);
    const QByteArray fileName = nativePath(file);
    // Tested first because several places share these words; the branches after it compare the
    // whole text.
    if (place.contains(QLatin1String("file system"))) {
        makeSmallFileSystem(place, folder, file);
    } else if (place == QLatin1String("own folder")) {
        writeFile(file, kOldLine);
        QCOMPARE(::chown(folderName.constData(), user, user), 0);
        QCOMPARE(::chown(fileName.constData(), user, user), 0);
    } else if (place == QLatin1String("read-only folder, own file")) {
        // With mode 0555 the user cannot create a second file next to the old one, so a save can
        // succeed only by writing into the existing file.
        writeFile(file, kOldLine);
        QCOMPARE(::chown(fileName.constData(), user, user), 0);
        QCOMPARE(::chmod(folderName.constData(), 0555), 0);
    } else if (place == QLatin1String("sticky folder, root's file open to all")) {
        // The sticky bit lets everybody create files in the folder, but a file may be renamed over
        // or deleted only by its owner, the folder's owner or root. Mode 0666 still lets nobody
        // write into the file itself.
        writeFile(file, kOldLine);
        QCOMPARE(::chmod(fileName.constData(), 0666), 0);
        QCOMPARE(::chmod(folderName.constData(), 01777), 0);
    } else if (place == QLatin1String("read-only folder, no file")) {
        QCOMPARE(::chmod(folderName.constData(), 0555), 0);
    } else if (place == QLatin1String("open folder, root's file")) {
        // Here the folder would let anybody put a new file in the old one's place. The expected
        // refusal therefore has to come from the mode of the file, 0644, which gives others no
        // right to write.
        writeFile(file, kOldLine);
        QCOMPARE(::chmod(fileName.constData(), 0644), 0);
        QCOMPARE(::chmod(folderName.constData(), 0777), 0);
    } else if (place == QLatin1String("open folder, read-only own file")) {
        // The owner could replace or chmod this file, yet its missing write bit has to be
        // respected.
        writeFile(file, kOldLine);
        QCOMPARE(::chown(fileName.constData(), user, user), 0);
        QCOMPARE(::chmod(fileName.constData(), 0444), 0);
        QCOMPARE(::chmod(folderName.constData(), 0777), 0);
    } else if (place == QLatin1String("read-only file")) {
        // The row that uses this place saves from the test process itself. Root would get past
        // mode 0444, and the expected result is a refusal all the same.
        writeFile(file, kOldLine);
        QCOMPARE(::chmod(fileName.constData(), 0444), 0);
    } else if (place == QLatin1String("folder named like the file")) {
        QVERIFY(QDir().mkdir(file));
    } else if (place == QLatin1String("missing folder")) {
        // The folder itself exists, but nothing named no is in it, so the save meets a missing
        // parent folder and is not expected to create one.
        file = folder + QStringLiteral("/no/such/option.dat");
    } else if (place == QLatin1String("full device")) {
        // Every write to this device fails with the error for a full disk, while opening it
        // succeeds. It is a device, not a regular file, so there is no content to compare
        // afterwards.
        file = QStringLiteral("/dev/full");
    } else {
        // Catches a misspelt place in the table, which would otherwise run against an empty
        // folder.
        QFAIL(qPrintable(QStringLiteral("unknown place ") + place));
    }
}

// Saves the options the optionsfile helper saves, in this process or as the user nobody
// through the helper; `reason` is what the save returned.
void saveAt(const QString &file, const QString &helper, bool asNobody, QString &reason)
{
    // An empty reason means the options were saved. The helper's whole output is taken as the
    // reason, so both ways give a text that can be compared with the same column.
    if (asNobody) {
        const HelperRun run = runHelper(helper, QStringLiteral("save"), file, true);
        QVERIFY2(run.finished, qPrintable(run.errors));
        reason = run.printed;
    } else {
        // These are the values of kNewLine: the wrong-answer cue is 1 here and stands third in the
        // line.
        const OptionsResult save = SaveOptions(make(16777215, 0, 0, 1, 20), file);
        // Status and reason must agree: no reason goes with Saved, and any reason goes with
        // NotSaved.
        QCOMPARE(save.status, save.reason.isEmpty() ? OptionsResult::Status::Saved : OptionsResult::Status::NotSaved);
        reason = save.reason;
    }
}

// No temporary file is left behind in the folder, whatever happened.
void expectNoTemporaryFile(const QString &folder)
{
    // Hidden is needed because a save's temporary file has a name that begins with a point. System
    // adds links that lead nowhere and special files.
    const QStringList left =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    // Besides option.dat the folder may hold filler, which fillUp() writes to use up the space,
    // and no, the first part of the path of the missing folder.
    for (const QString &name : left)
        QVERIFY2(name == QLatin1String("option.dat") || name == QLatin1String("filler") || name == QLatin1String("no"),
                 qPrintable(name));
}

// Runs a command that needs root: as it is when the test is root, through sudo without a
// password otherwise. Empty when it worked, else what went wrong.
QString runPrivileged(QStringList command)
{
    // With -n sudo fails at once when it would need a password, so a test run without a terminal
    // does not hang at a prompt.
    if (::geteuid() != 0)
        command = QStringList{QStringLiteral("sudo"), QStringLiteral("-n")} + command;
    QProcess process;
    process.start(command.first(), command.mid(1));
    if (process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        return {};
    // The text begins with the command, so it is not empty even when the program printed nothing.
    // Callers rely on that to tell failure from success. errorString() adds the reason when the
    // program could not be started.
    return command.join(u' ') + QStringLiteral(": ") + QString::fromLocal8Bit(process.readAllStandardError())
        + process.errorString();
}

// Two throw-away users, each with a group of their own, who share a third group: two pupils
// of one class in the class's folder. Made with useradd for the run, removed at its end;
// what a killed run left is removed by the next one.
class Accounts
{
public:
    // Does not throw: after construction the caller has to look at failure before using the names.
    Accounts();
    ~Accounts();
    // A copy would remove the same users a second time.
    Q_DISABLE_COPY_MOVE(Accounts)

    QString failure; // why they could not be made; empty when they were
    // The group both pupils share, and the two user names. Each user name is also the name of that
    // user's own group.
    QString group, first, second;

private:
    // A name is added after the tool that makes it has succeeded. If the constructor stops
    // halfway, the destructor still removes exactly what exists.
    QStringList m_users, m_groups; // made, to remove
};

// An array and not a pointer, so that sizeof gives its length, with the closing zero byte
// included.
constexpr char kAccountPrefix[] = "tsifrotest";

// A name of an earlier run's whose process is gone.
bool isStaleAccount(const char *name)
{
    const QByteArray text(name);
    if (!text.startsWith(kAccountPrefix))
        return false;
    // Takes off the prefix and the one letter at the end, which leaves the process number:
    // tsifrotest4242a gives 4242.
    const QByteArray digits = text.mid(qsizetype(sizeof kAccountPrefix - 1)).chopped(1);
    bool ok = false;
    const int pid = digits.toInt(&ok);
    // Signal 0 delivers nothing and just asks whether the process exists. ESRCH alone means it is
    // gone; a refusal for lack of rights means it lives under another user, and its accounts are
    // kept. Numbers of 0 and below are ruled out first, because kill() takes them for groups of
    // processes.
    return ok && pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH;
}

void removeStaleAccounts()
{
    // The names are copied into lists first and the accounts removed afterwards. The entry points
    // to storage that the next call reuses, and deleting while walking would change the database
    // being read.
    QStringList users, groups;
    ::setpwent();
    while (const passwd *entry = ::getpwent()) {
        if (isStaleAccount(entry->pw_name))
            users << QString::fromLocal8Bit(entry->pw_name);
    }
    ::endpwent();
    // Results are ignored, here and for the groups: an old account that cannot be removed does not
    // stop this run, because the new names contain another process number.
    for (const QString &user : std::as_const(users))
        runPrivileged({QStringLiteral("userdel"), user});
    ::setgrent();
    // Read after the users are gone, since userdel normally takes a user's own group along. What
    // is found here is mostly the shared group of the earlier run.
    while (const group *entry = ::getgrent()) {
        if (isStaleAccount(entry->gr_name))
            groups << QString::fromLocal8Bit(entry->gr_name);
    }
    ::endgrent();
    for (const QString &name : std::as_const(groups))
        runPrivileged({QStringLiteral("groupdel"), name});
}

// The account tools wait for no lock another one holds; a few tries get past it.
QString runAccountTool(const QStringList &command)
{
    // Any failure is repeated, not just a lock, so an error that lasts costs about two seconds of
    // waiting before the last error is returned. Empty means that one of the tries worked.
    QString error;
    for (int attempt = 0; attempt < 10; ++attempt) {
        error = runPrivileged(command);
        if (error.isEmpty())
            break;
        QThread::msleep(200);
    }
    return error;
}

Accounts::Accounts()
{
    // Runs the command true to find out whether sudo works without a password. The opening words
    // of the failure text matter: accounts() looks for them to decide between skipping a test and
    // failing it.
    if (::geteuid() != 0 && runPrivileged({QStringLiteral("true")}) != QString()) {
        failure = QStringLiteral("this test makes throw-away users and must run as root or with sudo without a "
                                 "password; it is neither");
        return;
    }
    // The folders are named because an ordinary user's search path often lacks them, although sudo
    // would find the tool there.
    if (QStandardPaths::findExecutable(QStringLiteral("useradd"),
                                       {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")})
            .isEmpty()) {
        failure = QStringLiteral("no useradd on this system");
        return;
    }
    // Has to come before the new accounts are made, while the accounts found under the prefix
    // belong to other runs.
    removeStaleAccounts();
    // The process number keeps runs at the same time apart and lets a later run see whether this
    // one is still alive. For process 4242 the names are tsifrotest4242g, tsifrotest4242a and
    // tsifrotest4242b.
    const QString stem = QString::fromLatin1(kAccountPrefix) + QString::number(::getpid());
    group = stem + u'g';
    first = stem + u'a';
    second = stem + u'b';
    // The shared group comes first, because useradd is told to put both users into it and refuses
    // a group that does not exist.
    failure = runAccountTool({QStringLiteral("groupadd"), group});
    if (!failure.isEmpty())
        return;
    m_groups << group;
    for (const QString &user : {first, second}) {
        // --user-group gives each user a group of the same name, which runAs() and
        // makeClassFolder() later use as the group name. The accounts get no home folder and no
        // login shell.
        failure =
            runAccountTool({QStringLiteral("useradd"), QStringLiteral("--no-create-home"),
                            QStringLiteral("--user-group"), QStringLiteral("--no-log-init"), QStringLiteral("--groups"),
                            group, QStringLiteral("--shell"), QStringLiteral("/usr/sbin/nologin"), user});
        if (!failure.isEmpty())
            return;
        m_users << user;
    }
}

Accounts::~Accounts()
{
    // userdel takes the user's own group with it.
    for (const QString &user : std::as_const(m_users))
        runAccountTool({QStringLiteral("userdel"), user});
    // The shared group was made on its own, so it has to be removed on its own.
    for (const QString &name : std::as_const(m_groups))
        runAccountTool({QStringLiteral("groupdel"), name});
}

// Runs the optionsfile helper as `user` (as this process when empty), in the C locale,
// where the system's own texts are English.
HelperRun runAs(const QString &user, const QString &helper, const QStringList &arguments)
{
    QStringList command;
    if (!user.isEmpty()) {
        // Only root may take on another user's identity, so a test that is not root goes through
        // sudo. With an empty user neither sudo nor setpriv is used.
        if (::geteuid() != 0)
            command << QStringLiteral("sudo") << QStringLiteral("-n");
        // --init-groups loads the user's further groups, so membership in the class group counts.
        // That is the difference from runHelper(), which drops all groups.
        command << QStringLiteral("setpriv") << QStringLiteral("--reuid=") + user << QStringLiteral("--regid=") + user
                << QStringLiteral("--init-groups") << QStringLiteral("--");
    }
    // env stands after sudo and setpriv, right before the helper, so the locale settings reach it
    // even if sudo clears the environment.
    command << QStringLiteral("env") << QStringLiteral("-u") << QStringLiteral("LANGUAGE") << QStringLiteral("LC_ALL=C")
            << QStringLiteral("LANG=C") << helper << arguments;
    QProcess process;
    process.start(command.first(), command.mid(1));
    HelperRun run;
    run.finished =
        process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    run.printed = QString::fromUtf8(process.readAllStandardOutput());
    // The whole command goes in front of the error text, because sudo, setpriv or env may be the
    // one that failed and not the helper.
    run.errors = command.join(u' ') + QStringLiteral(": ") + QString::fromLocal8Bit(process.readAllStandardError())
        + QStringLiteral(" (exit code %1)").arg(process.exitCode());
    return run;
}

// The file's POSIX access list as the system stores it; empty when it has none.
QByteArray accessList(const QString &path)
{
    // The bytes are kept as they are and compared as a whole, not decoded. Any failure of the call
    // gives an empty array: no list, a file system without such lists, or a list longer than the
    // buffer. Permissions that fit into the mode bits are not stored this way.
    QByteArray value(4096, '\0');
    const ssize_t size =
        ::getxattr(nativePath(path).constData(), "system.posix_acl_access", value.data(), size_t(value.size()));
    return size < 0 ? QByteArray() : value.left(size);
}

// What a save must not change about the file.
struct Keeps
{
    uid_t owner;
    gid_t group;
    mode_t mode;
    // How many names the file has; 2 after a hard link was made. A replacement under one name
    // would leave the old content under the other.
    nlink_t links;
    QByteArray acl;
    ino_t inode; // changes when the file is replaced by a new one

    // Compares the inode too. A caller that wants to allow a replacement has to set the two inodes
    // equal before comparing, as saveKeepsWhatTheFileHas() does.
    bool operator==(const Keeps &) const = default;
};

// When the file cannot be examined all fields are zero. A real file has at least one link, so a
// check of the link count tells the two apart.
Keeps keepsOf(const QString &path)
{
    struct stat status = {};
    if (::stat(nativePath(path).constData(), &status) != 0)
        return {};
    // The mask drops the bits for the kind of file and keeps the permissions along with the
    // set-user, set-group and sticky bits.
    return {status.st_uid, status.st_gid, status.st_mode & 07777, status.st_nlink, accessList(path), status.st_ino};
}

// Writes the mode as four octal digits, so 0640 appears as 0640. The inode is left out because it
// has been made equal by the time the text is used.
QString describe(const Keeps &keeps)
{
    return QStringLiteral("%1:%2 %3, %4 links, access list of %5 bytes")
        .arg(keeps.owner)
        .arg(keeps.group)
        .arg(keeps.mode, 4, 8, QLatin1Char('0'))
        .arg(keeps.links)
        .arg(keeps.acl.size());
}

// Makes the folder and option.dat in it, as root would for a class: the folder root's and
// the class group's (0775) in a group folder, else the first pupil's (0755); the file the
// first pupil's, of the class group (0664) in a group folder, else of the pupil's own group
// (0640 for "own file", else 0664). Empty when it worked, else what went wrong.
QString makeClassFolder(const QString &place, const Accounts &pupils, const QString &folder, const QString &source)
{
    // The source is a plain file of the test's own user. The install command then copies it with
    // owner, group and mode set in one step, which the test itself could not do without root.
    QFile old(source);
    if (!old.open(QIODevice::WriteOnly) || old.write(kOldLine) != kOldLine.size())
        return QStringLiteral("cannot write ") + source;
    old.close();
    const bool group = place == QLatin1String("group folder");
    // The mode is given to install explicitly, so the umask of the caller plays no part. Without
    // -d the second call below copies a file instead of making a folder.
    QString error = runPrivileged({QStringLiteral("install"), QStringLiteral("-d"), QStringLiteral("-o"),
                                   group ? QStringLiteral("0") : pupils.first, QStringLiteral("-g"),
                                   group ? pupils.group : pupils.first, QStringLiteral("-m"),
                                   group ? QStringLiteral("0775") : QStringLiteral("0755"), folder});
    if (!error.isEmpty())
        return error;
    return runPrivileged({QStringLiteral("install"), QStringLiteral("-o"), pupils.first, QStringLiteral("-g"),
                          group ? pupils.group : pupils.first, QStringLiteral("-m"),
                          place == QLatin1String("own file") ? QStringLiteral("0640") : QStringLiteral("0664"), source,
                          folder + QStringLiteral("/option.dat")});
}

// Names a person gives a copy of option.dat, and names close to those a save gives its
// temporary file: a start keeps every one of them.
const char *const kKeptNames[] = {
    "option.dat.backup",
    "option.dat.origin",
    "option.dat.bak",
    "option.dat.Backup1",
    "option.dat.AbCdEf",
    "option.dat.XXXXXX",
    "option.dat.Ab12Cd",
    "option.dat.old",
    "option.dat~",
    "option.dat.копия",
    ".option.dat.swp",
    ".option.dat.AbCdEf",
    "tsifrokhod-option.dat.Ab12Cd",   // no leading point
    ".tsifrokhod-option.dat",         // no tail
    ".tsifrokhod-option.dat.",        // an empty tail
    ".tsifrokhod-option.dat.Ab12C",   // five in the tail
    ".tsifrokhod-option.dat.Ab12CdE", // seven
    ".tsifrokhod-option.dat.Ab-2Cd",  // a dash
    ".tsifrokhod-option.dat.Ab1ЁCd",  // a Cyrillic letter
    ".Tsifrokhod-option.dat.Ab12Cd",  // other letter case of the program
    ".tsifrokhod-Option.dat.Ab12Cd",  // other letter case of the file
    ".tsifrokhod-other.dat.Ab12Cd",   // another file's
    ".tsifrokhod-option.dat_Ab12Cd",  // underscore for the point
    ".tsifrokhod-option.dat.Ab12Cd~", // an editor's copy of ours
};

} // namespace

// The test library treats two of the slots specially: init() runs before each row of each test,
// cleanupTestCase() once after the last one. accounts() and path() are not slots, so they are not
// taken for tests.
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
    void saveOverLongerFile_data();
    void saveOverLongerFile();
    void saveRefusesReadOnlyFile();
    void saveIntoMissingFolderFails();
    void saveLeavesNoTemporaryFiles();
    void saveWhereTheFolderIsHostile_data();
    void saveWhereTheFolderIsHostile();
    void loadWithoutReadPermission();
    void loadRemovesLeftoverTemporaryFile_data();
    void loadRemovesLeftoverTemporaryFile();
    void loadRemovesLeftoverBeforeCreating();
    void reasonOfError_data();
    void reasonOfError();
    void everyReasonIsRussian();
    void realFailureIsRussian_data();
    void realFailureIsRussian();
    void saveKeepsWhatTheFileHas_data();
    void saveKeepsWhatTheFileHas();
    void cleanupTestCase();

private:
    // The throw-away users, made at the first test that needs them; null (the test failed or
    // was skipped) when they cannot be made.
    const Accounts *accounts();

    // Lives from its first use to the end of the run because making users is slow and needs root,
    // while the folder in m_dir is replaced for each row.
    std::unique_ptr<Accounts> m_accounts;
    std::unique_ptr<QTemporaryDir> m_dir;
    // A name inside the current row's folder. Valid once init() has run.
    QString path(const QString &name = QStringLiteral("option.dat")) const { return m_dir->filePath(name); }
};

void TestOptions::init()
{
    // Assigning the new folder destroys the old object, which deletes the previous row's folder
    // with all that was left in it.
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
    // The values 7 and 3 differ on purpose: right 7 and wrong 3 must come out as 3,7, which a pair
    // of equal cues could not show.
    QTest::newRow("wrong before right") << make(0, 0, 7, 3, 10) << QByteArray("0,0,3,7,10\r\n");
    // -32768 and 32767 are the ends of the 16-bit range, so the line shows that no digit or sign
    // is lost there.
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
    // Values other than 0 and 1 are legal for the switches and come back unchanged: 2 stays 2 and
    // -1 stays -1.
    QTest::newRow("unusual switches kept") << QByteArray("255,2,-1,1,99\r\n") << make(255, 2, 1, -1, 99);
    QTest::newRow("no line end") << QByteArray("255,1,1,1,99") << make(255, 1, 1, 1, 99);
    QTest::newRow("LF line end") << QByteArray("255,1,1,1,99\n") << make(255, 1, 1, 1, 99);
    // A line end separates numbers just as a comma does, so five short lines equal one line of
    // five.
    QTest::newRow("five lines") << QByteArray("255\r\n1\r\n1\r\n1\r\n99\r\n") << make(255, 1, 1, 1, 99);
    QTest::newRow("mixed lines and commas") << QByteArray("255,1\n1\r\n1,99") << make(255, 1, 1, 1, 99);
    QTest::newRow("blanks before numbers") << QByteArray("  255, 1,\t1,1,   99\r\n") << make(255, 1, 1, 1, 99);
    QTest::newRow("blanks after numbers") << QByteArray("255 ,1 ,1,1,99 \r\n") << make(255, 1, 1, 1, 99);
    QTest::newRow("empty item gives 0") << QByteArray("255,,1,1,99\r\n") << make(255, 0, 1, 1, 99);
    // The comma before the line end opens a fifth item, which is empty and counts as 0. Without
    // that comma there would be four items, and the file would be damaged.
    QTest::newRow("empty fifth item gives 0") << QByteArray("255,1,1,1,\r\n") << make(255, 1, 1, 1, 0);
    QTest::newRow("word gives 0") << QByteArray("red,1,1,1,99\r\n") << make(0, 1, 1, 1, 99);
    // An item is a number as a whole or it is 0: 1x does not give 1.
    QTest::newRow("number with letters gives 0") << QByteArray("255,1x,1,1,99\r\n") << make(255, 0, 1, 1, 99);
    QTest::newRow("plus sign") << QByteArray("+255,1,1,1,+20\r\n") << make(255, 1, 1, 1, 20);
    QTest::newRow("Cyrillic word gives 0") << QByteArray("255,1,1,1,\xd0\xb4\xd0\xb0\r\n") << make(255, 1, 1, 1, 0);
    QTest::newRow("more than five numbers") << QByteArray("255,1,1,1,99,7,8\r\n") << make(255, 1, 1, 1, 99);
    // Whatever follows the fifth number is not looked at, so neither the odd bytes nor the
    // oversized number makes the file damaged.
    QTest::newRow("garbage after fifth") << QByteArray("255,1,1,1,99\r\n\x01\x02\xff 99999999999")
                                         << make(255, 1, 1, 1, 99);
    // Each field at an end of its range. In the line the third value, 32767, is the wrong-answer
    // cue and the fourth, 0, the right-answer cue, hence their swapped places in make().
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
    // Minus zero is an accepted number and not an error; the value is plain 0.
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
    // The item lands in a 32-bit field, the colour, and in a 16-bit one, the count, so both ways
    // of reading a number are covered. For +-5 the line is +-5,1,1,1,+-5 and both fields must be
    // 0.
    QCOMPARE(parse.options, make(value, 1, 1, 1, value));
}

// A word in place of a number is forgiven and gives 0, but too few items or a number outside its
// field's range spoils the whole file. The reason has to name the count found or the number at
// fault.
void TestOptions::damaged_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("reasonPart");

    QTest::newRow("empty file") << QByteArray() << QStringLiteral("0 из пяти");
    QTest::newRow("four numbers") << QByteArray("255,1,1,1\r\n") << QStringLiteral("4 из пяти");
    QTest::newRow("four numbers, no line end") << QByteArray("255,1,1,1") << QStringLiteral("4 из пяти");
    // One more than the largest 32-bit value; 2147483647 is accepted in the table for writing.
    QTest::newRow("colour beyond 32 bits") << QByteArray("2147483648,1,1,1,99\r\n") << QStringLiteral("2147483648");
    QTest::newRow("switch beyond 16 bits") << QByteArray("255,32768,1,1,99\r\n") << QStringLiteral("32768");
    QTest::newRow("count below 16 bits") << QByteArray("255,1,1,1,-32769\r\n") << QStringLiteral("-32769");
    // Too long even for 64 bits. The reason must still show all the digits, so it has to quote the
    // text of the item and not a converted value.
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

    // Created counts as success like Read and Saved: all three give an empty message, so there is
    // nothing to show to the pupil.
    QTest::newRow("read: no message") << Status::Read << QString() << true << QString();
    QTest::newRow("created: no message") << Status::Created << QString() << true << QString();
    QTest::newRow("saved: no message") << Status::Saved << QString() << true << QString();
    // The reason is a part of a sentence without a final point. The message puts the file's name
    // before it and the point after it, so a reason with its own point would give two.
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
    // The result is filled in by hand and no file is touched, so this checks the wording alone.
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
    // Twelve characters and the two of the line end, which shows that carriage return and line
    // feed are both written.
    QCOMPARE(QFileInfo(path()).size(), 14);
}

void TestOptions::readsExistingFile()
{
    writeFile(path(), "16777215,0,1,0,20\r\n");
    const OptionsResult load = LoadOptions(path());
    QCOMPARE(load.status, OptionsResult::Status::Read);
    QCOMPARE(load.options, make(16777215, 0, 0, 1, 20));
    // Reading an existing file must not write it anew.
    QCOMPARE(readFile(path()), QByteArray("16777215,0,1,0,20\r\n"));
}

void TestOptions::damagedFileIsLeftAlone_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("four numbers") << QByteArray("255,1,1,1\r\n");
    // 40000 is above 32767, the largest count a 16-bit field can hold.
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
    // The program goes on with the defaults, but they must not overwrite the file: its content
    // stays for a person to look at until the next save.
    QCOMPARE(readFile(path()), content);
}

void TestOptions::folderNamedLikeTheFile()
{
    // A folder takes the place of the file, so it can be neither read nor created.
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("option.dat")));
    const OptionsResult load = LoadOptions(path());
    QCOMPARE(load.status, OptionsResult::Status::NotCreated);
    QVERIFY(load.message().contains(QStringLiteral("option.dat")));
    QVERIFY(load.message().contains(QStringLiteral("папка")));
    QCOMPARE(load.options, defaultOptions());
    QVERIFY(QFileInfo(path()).isDir());

    // Saving meets the same obstacle and must report it too. The options that the failed load
    // returned are usable values, here the defaults.
    const OptionsResult save = SaveOptions(load.options, path());
    QCOMPARE(save.status, OptionsResult::Status::NotSaved);
    QVERIFY(!save.reason.isEmpty());
}

void TestOptions::saveOverLongerFile_data()
{
    QTest::addColumn<QString>("keep"); // what a new file would lose, so the save rewrites the file

    QTest::newRow("nothing: replaced by a new file") << "nothing";
    QTest::newRow("a second name: rewritten in place") << "second name";
    QTest::newRow("an access list: rewritten in place") << "access list";
}

// A save over a file longer than the new line, whether it replaces the file or rewrites it
// where it is: the file holds the new line alone afterwards, nothing of the old one behind it.
void TestOptions::saveOverLongerFile()
{
    QFETCH(QString, keep);

    // 32 bytes, against 14 for the new line. A rewrite in place that did not cut the file off
    // would leave the last 18 old bytes behind it.
    const QByteArray old("255,1,1,1,99,7,8,9\r\nmore lines\r\n");
    writeFile(path(), old);
    if (keep == QLatin1String("second name")) {
        // A hard link: both names mean the same inode. A new file put in place of option.dat would
        // leave copy.dat with the old content, so the save has to write into the existing file.
        QCOMPARE(::link(nativePath(path()).constData(), nativePath(path(QStringLiteral("copy.dat"))).constData()), 0);
    } else if (keep == QLatin1String("access list")) {
        if (QStandardPaths::findExecutable(QStringLiteral("setfacl")).isEmpty())
            QSKIP("no setfacl here (Debian package acl)");
        QProcess setfacl;
        // An entry for one named user does not fit into the mode bits, so the file now has
        // something that a plainly created new file would lack.
        setfacl.start(QStringLiteral("setfacl"), {QStringLiteral("-m"), QStringLiteral("u:%1:r").arg(kNobody), path()});
        QVERIFY(setfacl.waitForFinished(30000));
        const QString error = QString::fromLocal8Bit(setfacl.readAllStandardError());
        if (error.contains(QLatin1String("not supported")))
            QSKIP(qPrintable(QStringLiteral("the file system holds no access lists: ") + error));
        QVERIFY2(setfacl.exitCode() == 0, qPrintable(error));
    }
    // The inode number is noted before the save, since a rewrite keeps it and a replacement
    // changes it.
    struct stat before = {};
    QCOMPARE(::stat(nativePath(path()).constData(), &before), 0);

    const OptionsResult load = LoadOptions(path());
    QCOMPARE(load.status, OptionsResult::Status::Read);
    Options options = load.options;
    options.TestCount = 20;
    QCOMPARE(SaveOptions(options, path()).status, OptionsResult::Status::Saved);
    QCOMPARE(readFile(path()), QByteArray("255,1,1,1,20\r\n"));
    // The second name must show the new line as well, which proves that the two names were not
    // torn apart.
    if (keep == QLatin1String("second name"))
        QCOMPARE(readFile(path(QStringLiteral("copy.dat"))), QByteArray("255,1,1,1,20\r\n"));
    struct stat after = {};
    QCOMPARE(::stat(nativePath(path()).constData(), &after), 0);
    // Rewritten where it is, or replaced by a new file where that keeps everything.
    QCOMPARE(after.st_ino == before.st_ino, keep != QLatin1String("nothing"));
}

void TestOptions::saveRefusesReadOnlyFile()
{
    writeFile(path(), "255,1,1,1,99\r\n");
    // The owner keeps the right to read and loses the right to write. Root could write all the
    // same, so the refusal must hold when the tests run as root too.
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
    // The folders no and such do not exist, and a save does not make them.
    const OptionsResult save = SaveOptions(defaultOptions(), m_dir->filePath(QStringLiteral("no/such/option.dat")));
    QCOMPARE(save.status, OptionsResult::Status::NotSaved);
    QVERIFY(!save.reason.isEmpty());
}

void TestOptions::saveLeavesNoTemporaryFiles()
{
    // The first round creates the file and the next two save over it, so both ways are checked for
    // leftovers. The last round writes the colour 2, which the final comparison expects.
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

    // A null array and not just an empty one: the test asks isNull() to tell no file from a file
    // without content.
    const QByteArray none;
    QTest::newRow("own folder") << "own folder" << true << "" << kNewLine;
    QTest::newRow("read-only folder, writable file: saved in place")
        << "read-only folder, own file" << true << "" << kNewLine;
    QTest::newRow("shared folder, another user's file open to all: saved in place")
        << "sticky folder, root's file open to all" << true << "" << kNewLine;
    QTest::newRow("read-only folder, no file")
        << "read-only folder, no file" << true << "нет прав на запись в папку" << none;
    // The refusal is about the file although the folder is open to all, so the reason must speak
    // of the file and not of the folder.
    QTest::newRow("another user's file") << "open folder, root's file" << true << "нет прав на запись в этот файл"
                                         << kOldLine;
    QTest::newRow("read-only file") << "open folder, read-only own file" << true << "файл защищён от записи"
                                    << kOldLine;
    QTest::newRow("read-only file, as root") << "read-only file" << false << "файл защищён от записи" << kOldLine;
    QTest::newRow("folder of that name") << "folder named like the file" << false
                                         << "на месте файла находится папка с тем же именем" << none;
    QTest::newRow("missing folder") << "missing folder" << false << "нет папки, в которой он должен лежать" << none;
    // The old line must survive a full disk. A save that emptied the file before knowing whether
    // the new content fits would lose it.
    QTest::newRow("full disk") << "full file system" << false << "на диске нет места" << kOldLine;
    QTest::newRow("full disk, no file") << "full file system, no file" << false << "на диске нет места" << none;
    // The reason is the same as for a full disk, but here it comes from writing into an existing
    // target.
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
    // Who can reach the folders matters only when the helper really changes to nobody. Without
    // root it runs as the present user, who owns them.
    if (asNobody && root && !helper.unreachable.isEmpty())
        QSKIP(qPrintable(helper.unreachable));

    const QString folder = m_dir->filePath(QStringLiteral("folder"));
    QVERIFY(QDir().mkdir(folder));
    const QByteArray folderName = nativePath(folder);
    // Runs on every way out of the test, failed checks and skips included, and before the next
    // init() deletes the folder. Detaching works even if something still uses the file system.
    // Where nothing was mounted the call fails without effect.
    auto unmount = qScopeGuard([&] { ::umount2(folderName.constData(), MNT_DETACH); });
    QString file = folder + QStringLiteral("/option.dat");
    // Nobody gets the file when the helper will run as nobody. Otherwise it is the present user,
    // for whom giving a file to himself is allowed without root.
    makePlace(place, folder, file, root && asNobody ? kNobody : ::geteuid());
    // A failed check inside makePlace() ended that function and not this one. Without this
    // question the test would go on with a place that is half made.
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
    // No file means no regular file: a folder of that name and the device /dev/full satisfy this
    // as well as a name that does not exist.
    if (content.isNull())
        QVERIFY(!QFileInfo(file).isFile());
    else
        QCOMPARE(readFile(file), content);
    if (place == QLatin1String("folder named like the file"))
        QVERIFY(QFileInfo(file).isDir());
    // Looks before the guard takes the small file system away, so it sees the folder inside the
    // mount and not the empty one beneath it.
    expectNoTemporaryFile(folder);
}

void TestOptions::loadWithoutReadPermission()
{
    // The file has to belong to somebody other than the user who loads it, or mode 0600 would let
    // him read it.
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
    // A file that cannot be read is reported with the same message as a damaged one, and the
    // reason names the missing right. The helper prints the whole message for load.
    QVERIFY2(run.printed.contains(QStringLiteral("повреждён: нет прав на его чтение.")), qPrintable(run.printed));
    QCOMPARE(readFile(path()), kOldLine);
}

void TestOptions::loadRemovesLeftoverTemporaryFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind"); // file, folder, link or another user's file
    QTest::addColumn<bool>("removed");

    // What a save names its temporary file: a point, the program's name, the file's name, a
    // point and six letters or digits.
    for (const char *name : {".tsifrokhod-option.dat.Ab12Cd", ".tsifrokhod-option.dat.QWERTY",
                             ".tsifrokhod-option.dat.qwerty", ".tsifrokhod-option.dat.123456"})
        QTest::addRow("ours: %s", name) << QString::fromLatin1(name) << QStringLiteral("file") << true;
    // The right name alone is not enough: what carries it must also be a regular file of the
    // user's own, otherwise it stays.
    for (const char *kind : {"folder", "link", "another user's file"})
        QTest::addRow("ours, but: %s", kind)
            << QStringLiteral(".tsifrokhod-option.dat.Ab12Cd") << QString::fromLatin1(kind) << false;

    for (const char *name : kKeptNames)
        QTest::addRow("kept: %s", name) << QString::fromUtf8(name) << QStringLiteral("file") << false;
}

void TestOptions::loadRemovesLeftoverTemporaryFile()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(bool, removed);

    writeFile(path(), "16777215,0,1,0,20\r\n");
    const QString leftover = path(name);
    // The link's target lies in another folder, so the test can tell apart removing the link,
    // removing its target and leaving both alone.
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath(QStringLiteral("kept"));
    if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkdir(leftover));
    } else if (kind == QLatin1String("link")) {
        writeFile(target, "kept");
        QVERIFY(QFile::link(target, leftover));
    } else {
        writeFile(leftover, "255,1,1");
        if (kind == QLatin1String("another user's file")) {
            // Giving a file away needs root or sudo. Where neither is at hand the row is skipped,
            // not failed.
            const QString error = runPrivileged({QStringLiteral("chown"), QStringLiteral("65534"), leftover});
            if (!error.isEmpty())
                QSKIP(qPrintable(QStringLiteral("cannot give a file to another user: ") + error));
        }
    }

    const OptionsResult load = LoadOptions(path());
    // Clearing away leftovers is a side effect of loading. It must change neither the result nor
    // option.dat itself.
    QCOMPARE(load.status, OptionsResult::Status::Read);
    QCOMPARE(load.options, make(16777215, 0, 0, 1, 20));
    // exists() follows a link and would say no for one whose target is gone, so the link itself is
    // asked for as well.
    QCOMPARE(QFileInfo::exists(leftover) || QFileInfo(leftover).isSymLink(), !removed);
    QCOMPARE(readFile(path()), QByteArray("16777215,0,1,0,20\r\n"));
    if (kind == QLatin1String("link"))
        QCOMPARE(readFile(target), QByteArray("kept"));
    else if (!removed && kind != QLatin1String("folder"))
        QCOMPARE(readFile(leftover), QByteArray("255,1,1"));
}

void TestOptions::loadRemovesLeftoverBeforeCreating()
{
    // There is no option.dat, so the load goes the way of a first start. The leftover has to
    // disappear on that way too, and a copy made by hand must be neither deleted nor read in place
    // of the missing file.
    writeFile(path(QStringLiteral(".tsifrokhod-option.dat.XyZ4bc")), "255,1,");
    writeFile(path(QStringLiteral("option.dat.backup")), "16777215,0,1,0,20\r\n");
    QCOMPARE(LoadOptions(path()).status, OptionsResult::Status::Created);
    // The listing is sorted by name, so the expected names have to stand in this order.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden),
             (QStringList{QStringLiteral("option.dat"), QStringLiteral("option.dat.backup")}));
    QCOMPARE(readFile(path()), QByteArray("255,1,1,1,99\r\n"));
    QCOMPARE(readFile(path(QStringLiteral("option.dat.backup"))), QByteArray("16777215,0,1,0,20\r\n"));
}

void TestOptions::reasonOfError_data()
{
    QTest::addColumn<int>("error");
    QTest::addColumn<ErrorPlace>("place");
    QTest::addColumn<QString>("reason");

    // The same error number gives another phrase depending on the place: what is refused is
    // writing to the file in one case and to the folder in the other.
    QTest::newRow("EACCES, file") << EACCES << ErrorPlace::File << "нет прав на запись в этот файл";
    QTest::newRow("EPERM, file") << EPERM << ErrorPlace::File << "нет прав на запись в этот файл";
    QTest::newRow("EACCES, folder") << EACCES << ErrorPlace::Folder << "нет прав на запись в папку";
    QTest::newRow("EPERM, folder") << EPERM << ErrorPlace::Folder << "нет прав на запись в папку";
    QTest::newRow("EROFS") << EROFS << ErrorPlace::Folder << "диск доступен только для чтения";
    QTest::newRow("ENOSPC") << ENOSPC << ErrorPlace::File << "на диске нет места";
    QTest::newRow("EDQUOT") << EDQUOT << ErrorPlace::File << "кончилось место на диске, отведённое пользователю";
    QTest::newRow("EFBIG") << EFBIG << ErrorPlace::File << "файл стал бы больше, чем позволено";
    QTest::newRow("EISDIR") << EISDIR << ErrorPlace::File << "на месте файла находится папка с тем же именем";
    QTest::newRow("EMFILE is not a full disk")
        << EMFILE << ErrorPlace::Folder << "программа открыла слишком много файлов";
    QTest::newRow("ENFILE is not a full disk")
        << ENFILE << ErrorPlace::Folder << "в системе открыто слишком много файлов";
    QTest::newRow("EIO") << EIO << ErrorPlace::File << "ошибка ввода-вывода";
    QTest::newRow("ENOENT") << ENOENT << ErrorPlace::Folder << "нет папки, в которой он должен лежать";
    QTest::newRow("ENOTDIR") << ENOTDIR << ErrorPlace::Folder << "нет папки, в которой он должен лежать";
    QTest::newRow("ELOOP") << ELOOP << ErrorPlace::File << "слишком много ссылок на пути к нему";
    QTest::newRow("ENAMETOOLONG") << ENAMETOOLONG << ErrorPlace::Folder << "слишком длинное имя файла или папки";
    QTest::newRow("ENOMEM") << ENOMEM << ErrorPlace::File << "не хватает памяти";
    QTest::newRow("ETXTBSY") << ETXTBSY << ErrorPlace::File << "файл занят";
    QTest::newRow("ENXIO") << ENXIO << ErrorPlace::File << "нет устройства, на котором он лежит";
    QTest::newRow("ESTALE") << ESTALE << ErrorPlace::File << "сетевой диск недоступен";
    // A failure without an error number gets the same phrase as EIO, so the message is not left
    // without a reason.
    QTest::newRow("no error number") << 0 << ErrorPlace::File << "ошибка ввода-вывода";
    // The number is put in from the system's constant, so the row does not depend on its value.
    // The fallback gives the number and not the system's own text, which could be in another
    // language.
    QTest::newRow("EXDEV, no phrase of its own")
        << EXDEV << ErrorPlace::File << QStringLiteral("системная ошибка номер %1").arg(EXDEV);
    QTest::newRow("unknown number") << 4321 << ErrorPlace::File << "системная ошибка номер 4321";
}

void TestOptions::reasonOfError()
{
    QFETCH(int, error);
    QFETCH(ErrorPlace, place);
    QFETCH(QString, reason);
    QCOMPARE(::reasonOfError(error, place), reason);
}

void TestOptions::everyReasonIsRussian()
{
    // The system's own texts are English here.
    const QByteArray locale = std::setlocale(LC_ALL, nullptr);
    // The old name was copied into a byte array first, because the string that setlocale()
    // returned may be overwritten by this next call.
    std::setlocale(LC_ALL, "C");
    // A failed check leaves the function from inside the loops, so the locale is put back by a
    // guard and not by a last line.
    auto restore = qScopeGuard([&] { std::setlocale(LC_ALL, locale.constData()); });
    static const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
    // Goes through 200 numbers with both places, defined errors and gaps alike. A phrase taken
    // from the system would be English in this locale and be caught by its Latin letters.
    for (int error = 0; error < 200; ++error) {
        for (const ErrorPlace place : {ErrorPlace::File, ErrorPlace::Folder}) {
            const QString reason = ::reasonOfError(error, place);
            QVERIFY2(!reason.isEmpty() && !reason.contains(latin),
                     qPrintable(QStringLiteral("errno %1: %2").arg(error).arg(reason)));
            QVERIFY2(!reason.endsWith(u'.'), qPrintable(reason));
        }
    }
}

void TestOptions::realFailureIsRussian_data()
{
    QTest::addColumn<QString>("place");         // how the folder and the file are made
    QTest::addColumn<bool>("asPupil");          // run as a throw-away unprivileged user
    QTest::addColumn<QStringList>("arguments"); // of the optionsfile helper, after the path
    QTest::addColumn<QString>("expected");      // what the message box says, in part

    // The first entry is the helper's command and what follows are further arguments. The test
    // puts the file's path between them, so load with no-free-files is run as load, path,
    // no-free-files.
    const QStringList save{QStringLiteral("save-message")};
    const QStringList load{QStringLiteral("load")};
    const QString noFreeFiles = QStringLiteral("no-free-files");
    QTest::newRow("save with every file descriptor taken")
        << "own file" << false << save + QStringList{noFreeFiles}
        << "Не удалось сохранить настройки в файл option.dat: программа открыла слишком много файлов.";
    QTest::newRow("save running out of descriptors halfway: the folder opens, the new file does not")
        << "own file" << false << save + QStringList{QStringLiteral("one-free-file")}
        << "Не удалось сохранить настройки в файл option.dat: программа открыла слишком много файлов.";
    // The second name forces a rewrite in place, so the shortage is met on that way as well as on
    // the way that makes a new file.
    QTest::newRow("save in place with every file descriptor taken")
        << "own file with a second name" << false << save + QStringList{noFreeFiles}
        << "Не удалось сохранить настройки в файл option.dat: программа открыла слишком много файлов.";
    QTest::newRow("load with every file descriptor taken")
        << "own file" << false << load + QStringList{noFreeFiles}
        << "повреждён: его не удалось прочитать (программа открыла слишком много файлов).";
    QTest::newRow("first start with every file descriptor taken")
        << "empty folder" << false << load + QStringList{noFreeFiles}
        << "Не удалось создать файл настроек option.dat: программа открыла слишком много файлов.";
    QTest::newRow("save into a read-only folder, as a pupil")
        << "read-only folder" << true << save << "option.dat: нет прав на запись в папку.";
    QTest::newRow("first start in a read-only folder, as a pupil")
        << "read-only folder" << true << load
        << "Не удалось создать файл настроек option.dat: нет прав на запись в папку.";
    QTest::newRow("save over root's file, as a pupil")
        << "root's file" << true << save << "option.dat: нет прав на запись в этот файл.";
    QTest::newRow("load of a file closed to the pupil")
        << "root's closed file" << true << load << "повреждён: нет прав на его чтение.";
    QTest::newRow("save to a name too long")
        << "name too long" << false << save << "option.dat: слишком длинное имя файла или папки.";
    QTest::newRow("save to links in a circle")
        << "links in a circle" << false << save << "option.dat: слишком много ссылок на пути к нему.";
}

void TestOptions::realFailureIsRussian()
{
    QFETCH(QString, place);
    QFETCH(bool, asPupil);
    QFETCH(QStringList, arguments);
    QFETCH(QString, expected);

    const Accounts *pupils = nullptr;
    if (asPupil) {
        pupils = accounts();
        // accounts() has already recorded the skip or the failure, so there is nothing to add
        // here.
        if (pupils == nullptr)
            return;
    }
    const SharedHelper helper(m_dir->path());
    QVERIFY2(helper.failure.isEmpty(), qPrintable(helper.failure));
    // The folders need to be passable for others only when the helper runs as a pupil.
    if (asPupil && !helper.unreachable.isEmpty())
        QSKIP(qPrintable(helper.unreachable));

    const QString folder = m_dir->filePath(QStringLiteral("folder"));
    QVERIFY(QDir().mkdir(folder));
    QString file = folder + QStringLiteral("/option.dat");
    QCOMPARE(::chmod(nativePath(folder).constData(), 0755), 0);
    if (place.startsWith(QLatin1String("own file"))) {
        writeFile(file, kOldLine);
        // A file with two names is rewritten in place, never replaced.
        if (place.endsWith(QLatin1String("second name")))
            QCOMPARE(::link(nativePath(file).constData(), nativePath(folder + QStringLiteral("/copy.dat")).constData()),
                     0);
    } else if (place == QLatin1String("read-only folder")) {
        QVERIFY2(runPrivileged({QStringLiteral("chown"), QStringLiteral("0:0"), folder}).isEmpty(), "chown");
        QCOMPARE(::chmod(nativePath(folder).constData(), 0555), 0);
    } else if (place.startsWith(QLatin1String("root's"))) {
        const QString source = m_dir->filePath(QStringLiteral("source"));
        writeFile(source, kOldLine);
        // With 0600 the pupil cannot even read the file; with 0644 he can read it but not write
        // it.
        const QString mode = place.contains(QLatin1String("closed")) ? QStringLiteral("0600") : QStringLiteral("0644");
        const QString error =
            runPrivileged({QStringLiteral("install"), QStringLiteral("-o"), QStringLiteral("0"), QStringLiteral("-g"),
                           QStringLiteral("0"), QStringLiteral("-m"), mode, source, file});
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // The folder is opened to everybody, so a refusal can come from the file alone, and the
        // expected phrase has to name the file.
        QVERIFY2(runPrivileged({QStringLiteral("chmod"), QStringLiteral("0777"), folder}).isEmpty(), "chmod");
    } else if (place == QLatin1String("name too long")) {
        // 300 letters exceed the limit of 255 bytes that the usual Linux file systems set for one
        // name.
        file = folder + u'/' + QString(300, u'o');
    } else if (place == QLatin1String("links in a circle")) {
        // option.dat points to circle and circle points back to option.dat, both by relative
        // names, so following them never reaches a file.
        QVERIFY(QFile::link(QStringLiteral("circle"), file));
        QVERIFY(QFile::link(QStringLiteral("option.dat"), folder + QStringLiteral("/circle")));
    } else {
        // The one place without a branch of its own. The comparison also makes an unknown place
        // fail.
        QCOMPARE(place, QStringLiteral("empty folder"));
    }

    const HelperRun run = runAs(asPupil ? pupils->first : QString(), helper.path,
                                QStringList{arguments.first(), file} + arguments.mid(1));
    QVERIFY2(run.finished, qPrintable(run.errors));
    QVERIFY2(run.printed.contains(expected), qPrintable(run.printed));
    static const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
    QString withoutName = run.printed;
    // The file's name is the one Latin text the message may contain, so it is taken out before the
    // search for Latin letters.
    withoutName.remove(QLatin1String(kOptionsFileName));
    QVERIFY2(!withoutName.contains(latin), qPrintable(run.printed));
    // None of these rows runs out of space, so a message about a full disk would name the wrong
    // cause.
    QVERIFY2(!run.printed.contains(QStringLiteral("нет места")), qPrintable(run.printed));
    // A failed save, or a failed load, must leave the old line untouched.
    if (place.startsWith(QLatin1String("own file")))
        QCOMPARE(readFile(file), kOldLine);
    ::chmod(nativePath(folder).constData(), 0755);
}

void TestOptions::saveKeepsWhatTheFileHas_data()
{
    QTest::addColumn<QString>("place");
    // Who saves, in turn, and whether that save replaces the file by a new one or rewrites it.
    QTest::addColumn<QStringList>("saves");

    // The second pupil can write the file as a member of the group, but a new file of his would
    // belong to him, and only root can give a file away; so he has to rewrite. The owner can make
    // a new file with the same owner and group, so his save may replace the old one.
    QTest::newRow("group folder: another pupil of the group saves, then the owner, then the other again")
        << "group folder" << QStringList{"second rewrites", "first replaces", "second rewrites"};
    QTest::newRow("a file with two names") << "two names" << QStringList{"first rewrites", "first rewrites"};
    // The list has to survive both saves, and the second one succeeds only through the entry that
    // lets that user write.
    QTest::newRow("a file with an access list: the owner saves, then the user it lets in")
        << "access list" << QStringList{"first rewrites", "second rewrites"};
    QTest::newRow("own file, mode 0640, nothing else to keep: replaced") << "own file" << QStringList{"first replaces"};
}

void TestOptions::saveKeepsWhatTheFileHas()
{
    QFETCH(QString, place);
    QFETCH(QStringList, saves);

    const Accounts *pupils = accounts();
    if (pupils == nullptr)
        return;
    const SharedHelper helper(m_dir->path());
    QVERIFY2(helper.failure.isEmpty(), qPrintable(helper.failure));
    if (!helper.unreachable.isEmpty())
        QSKIP(qPrintable(helper.unreachable));

    const QString folder = m_dir->filePath(QStringLiteral("class"));
    const QString file = folder + QStringLiteral("/option.dat");
    const QString otherName = folder + QStringLiteral("/option-copy.dat");
    QString error = makeClassFolder(place, *pupils, folder, m_dir->filePath(QStringLiteral("source")));
    QVERIFY2(error.isEmpty(), qPrintable(error));
    if (place == QLatin1String("two names")) {
        // Makes a hard link, so the file has two names from here on and the link count checked
        // below is 2.
        error = runPrivileged({QStringLiteral("ln"), file, otherName});
        QVERIFY2(error.isEmpty(), qPrintable(error));
    } else if (place == QLatin1String("access list")) {
        if (QStandardPaths::findExecutable(QStringLiteral("setfacl")).isEmpty())
            QSKIP("no setfacl here (Debian package acl)");
        error = runPrivileged({QStringLiteral("setfacl"), QStringLiteral("-m"),
                               QStringLiteral("u:%1:rw,g:%1:r").arg(pupils->second), file});
        if (error.contains(QLatin1String("not supported")))
            QSKIP(qPrintable(QStringLiteral("the file system holds no access lists: ") + error));
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // Makes sure that there is a list to lose. Without one, comparing it before and after the
        // saves would prove nothing.
        QVERIFY(!accessList(file).isEmpty());
    }

    Keeps before = keepsOf(file);
    // Also catches a file that could not be examined, for which keepsOf() gives 0 links.
    QCOMPARE(before.links, nlink_t(place == QLatin1String("two names") ? 2 : 1));
    for (qsizetype i = 0; i < saves.size(); ++i) {
        // A step such as second rewrites is split at the blank: the first word chooses the user
        // and the ending tells what must happen to the inode.
        const QString who = saves[i].section(u' ', 0, 0);
        const bool replaces = saves[i].endsWith(QLatin1String("replaces"));
        // 10, 20 and 30 in turn, so each save writes another line and a save that did nothing
        // cannot pass for one that worked.
        const int count = 10 * int(i + 1);
        const HelperRun run = runAs(who == QLatin1String("first") ? pupils->first : pupils->second, helper.path,
                                    {QStringLiteral("save"), file, QString::number(count)});
        QVERIFY2(run.finished, qPrintable(run.errors));
        // The helper prints the reason of a refusal, so an empty output means that the options
        // were saved.
        QVERIFY2(run.printed.isEmpty(), qPrintable(saves[i] + QStringLiteral(": ") + run.printed));

        const QByteArray line = "16777215,0,1,0," + QByteArray::number(count) + "\r\n";
        QCOMPARE(readFile(file), line);
        if (place == QLatin1String("two names"))
            QCOMPARE(readFile(otherName), line);
        Keeps after = keepsOf(file);
        // The inode is set aside and the old one put in its place, so the comparison of the two
        // covers owner, group, mode, links and access list. Whether the inode changed is then
        // judged by itself, according to the step.
        const ino_t inode = after.inode;
        after.inode = before.inode;
        QVERIFY2(after == before,
                 qPrintable(saves[i] + QStringLiteral(": ") + describe(after) + QStringLiteral(", was ")
                            + describe(before)));
        QVERIFY2(replaces ? inode != before.inode : inode == before.inode, qPrintable(saves[i]));
        // Examined again because the inode in after was overwritten. The next save is compared
        // with the state this one left, not with the start.
        before = keepsOf(file);
        QStringList expected{QStringLiteral("option.dat")};
        // Goes to the front because the listing is sorted by name and a dash comes before a point.
        if (place == QLatin1String("two names"))
            expected.prepend(QStringLiteral("option-copy.dat"));
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 expected);
    }
}

const Accounts *TestOptions::accounts()
{
    // The object is kept even when making the users failed, so later tests get the same failure
    // text at once and nothing is tried twice.
    if (!m_accounts)
        m_accounts = std::make_unique<Accounts>();
    if (!m_accounts->failure.isEmpty()) {
        // Missing rights are a matter of how the test was started, so the test is skipped. Any
        // other failure, such as a useradd that goes wrong, makes it fail. The words compared here
        // must stay the beginning of the text set in the constructor.
        if (::geteuid() != 0 && m_accounts->failure.startsWith(QLatin1String("this test")))
            QTest::qSkip(qPrintable(m_accounts->failure), __FILE__, __LINE__);
        else
            QTest::qFail(qPrintable(m_accounts->failure), __FILE__, __LINE__);
        // The calls above record the outcome but do not leave the test function, so the caller
        // must return when it gets null.
        return nullptr;
    }
    return m_accounts.get();
}

void TestOptions::cleanupTestCase()
{
    // Destroys the accounts object here, while the application still runs and can start the tools
    // that remove the users and the group. If no test needed the users, there is nothing to do.
    m_accounts.reset();
}

QTEST_GUILESS_MAIN(TestOptions)
#include "tst_options.moc"
