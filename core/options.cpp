#include "core/options.h"

#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRandomGenerator>
#include <QScopeGuard>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <limits>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

struct Field
{
    const char *name; // Russian, for messages
    qint64 min, max;
};

// In file order.
constexpr Field kFields[5] = {
    {"цвет фона", std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()},
    {"звук при запуске", std::numeric_limits<qint16>::min(), std::numeric_limits<qint16>::max()},
    {"звук при неверном ответе", std::numeric_limits<qint16>::min(), std::numeric_limits<qint16>::max()},
    {"звук при правильном ответе", std::numeric_limits<qint16>::min(), std::numeric_limits<qint16>::max()},
    {"количество тестов", std::numeric_limits<qint16>::min(), std::numeric_limits<qint16>::max()},
};

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

enum class ItemKind { Number, NotANumber, TooLarge };

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// One item's text without its line end or comma. A whole number, with blanks around it,
// is a number; anything else reads as 0. A number has at most one sign, right before its
// digits: "+-5" or "- 5" is not a number.
ItemKind readItem(QByteArrayView item, qint64 &value)
{
    qsizetype first = 0;
    qsizetype last = item.size();
    while (first < last && isBlank(item[first]))
        ++first;
    while (last > first && isBlank(item[last - 1]))
        --last;
    const char *begin = item.data() + first;
    const char *end = item.data() + last;
    bool negative = false;
    if (begin != end && (*begin == '+' || *begin == '-')) {
        negative = *begin == '-';
        ++begin;
    }
    // from_chars would take a sign of its own here, so the digits are checked first.
    if (begin == end || !isDigit(*begin))
        return ItemKind::NotANumber;
    quint64 magnitude = 0;
    const auto [stop, error] = std::from_chars(begin, end, magnitude);
    if (stop != end)
        return ItemKind::NotANumber;
    if (error == std::errc::result_out_of_range || magnitude > quint64(std::numeric_limits<qint64>::max()))
        return ItemKind::TooLarge;
    if (error != std::errc())
        return ItemKind::NotANumber;
    value = negative ? -qint64(magnitude) : qint64(magnitude);
    return ItemKind::Number;
}

// Errors that say only that the folder lets us make no file, or not rename one over the
// file: a shared folder, where the file itself may still be written in place.
bool isRefusal(int error)
{
    return error == EACCES || error == EPERM;
}

int openRetrying(const char *name, int flags, mode_t mode = 0)
{
    int fd;
    do
        fd = ::open(name, flags, mode);
    while (fd < 0 && errno == EINTR);
    return fd;
}

// Writes all of `line`; 0, or the errno of the write that failed.
int writeAll(int fd, const QByteArray &line)
{
    qsizetype written = 0;
    while (written < line.size()) {
        const ssize_t n = ::write(fd, line.constData() + written, size_t(line.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : EIO;
        written += n;
    }
    return 0;
}

// Devices and some file systems cannot sync; only a real failure to store counts.
int syncData(int fd)
{
    if (::fsync(fd) != 0 && (errno == EIO || errno == ENOSPC || errno == EDQUOT))
        return errno;
    return 0;
}

// The plain save: truncates the file and writes the line into it. Used where a new file
// would not keep what the old one has (its owner, group, mode, other names or access list)
// or where the folder lets no temporary file be made or renamed over the file, so a kill
// halfway may leave the file short there, as it would with any plain save.
QString writeInPlace(const QByteArray &name, const QByteArray &line, bool existed)
{
    // A file that is there is opened without O_CREAT: some shared folders refuse O_CREAT on
    // another user's file even where writing into it is allowed. O_NONBLOCK keeps a pipe
    // named like the file from holding the save until someone reads it.
    const int flags = O_WRONLY | O_TRUNC | O_CLOEXEC | O_NONBLOCK | (existed ? 0 : O_CREAT);
    const int fd = openRetrying(name.constData(), flags, 0666);
    if (fd < 0)
        return reasonOfError(errno, existed ? ErrorPlace::File : ErrorPlace::Folder);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);

    int error = writeAll(fd, line);
    if (error == 0)
        error = syncData(fd);
    if (::close(fd) != 0 && errno != EINTR && error == 0)
        error = errno;
    return error == 0 ? QString() : reasonOfError(error, ErrorPlace::File);
}

// The folder and the name of a path, as the system takes them.
struct PathParts
{
    QByteArray folder;
    QByteArray name;
};

PathParts splitPath(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return {QByteArray("."), path};
    return {slash == 0 ? QByteArray("/") : path.left(slash), path.mid(slash + 1)};
}

// A save's temporary file: a point (hidden in file managers and `ls`), the program's name,
// the file's name, a point and six random letters or digits, ".tsifrokhod-option.dat.k3Xq9Z".
// No person names a copy like that, so a start may remove every such file of the user's.
constexpr char kTemporaryPrefix[] = ".tsifrokhod-";
constexpr qsizetype kTemporaryTail = 6;
constexpr char kTailCharacters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

bool isTailCharacter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || isDigit(c);
}

QByteArray temporaryName(const QByteArray &fileName)
{
    QByteArray name = kTemporaryPrefix + fileName + '.';
    for (qsizetype i = 0; i < kTemporaryTail; ++i)
        name += kTailCharacters[QRandomGenerator::global()->bounded(int(sizeof kTailCharacters - 1))];
    return name;
}

bool isTemporaryName(QByteArrayView name, const QByteArray &fileName)
{
    const QByteArray start = kTemporaryPrefix + fileName + '.';
    if (name.size() != start.size() + kTemporaryTail || !name.startsWith(start))
        return false;
    for (qsizetype i = start.size(); i < name.size(); ++i) {
        if (!isTailCharacter(name[i]))
            return false;
    }
    return true;
}

// A save killed between making its temporary file and renaming it leaves that file behind.
// Only regular files of the user's own with exactly that name go: links, folders, other
// users' files and other names stay. A link is never followed, and unlinking a name that a
// link took in the meantime removes the link only, never what it points to.
void removeLeftoverTemporaryFiles(const QString &path)
{
    const PathParts parts = splitPath(QFile::encodeName(path));
    DIR *folder = ::opendir(parts.folder.constData());
    if (folder == nullptr)
        return;
    const int folderFd = ::dirfd(folder);
    const uid_t user = ::geteuid();
    QList<QByteArray> leftovers;
    while (const dirent *entry = ::readdir(folder)) {
        if (isTemporaryName(entry->d_name, parts.name))
            leftovers << QByteArray(entry->d_name);
    }
    for (const QByteArray &name : std::as_const(leftovers)) {
        struct stat status = {};
        if (::fstatat(folderFd, name.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(status.st_mode)
            && status.st_uid == user)
            ::unlinkat(folderFd, name.constData(), 0);
    }
    ::closedir(folder);
}

// The extended attributes of a file (its access list among them), names with their values;
// false when they cannot all be read.
bool readAttributes(const QByteArray &name, int fd, QMap<QByteArray, QByteArray> &attributes)
{
    const auto list = [&](char *buffer, size_t size) {
        return fd >= 0 ? ::flistxattr(fd, buffer, size) : ::listxattr(name.constData(), buffer, size);
    };
    const auto get = [&](const char *attribute, void *buffer, size_t size) {
        return fd >= 0 ? ::fgetxattr(fd, attribute, buffer, size)
                       : ::getxattr(name.constData(), attribute, buffer, size);
    };
    ssize_t size = list(nullptr, 0);
    if (size < 0)
        return errno == ENOTSUP; // a file system without them
    QByteArray names(size, '\0');
    size = list(names.data(), size_t(names.size()));
    if (size < 0)
        return false;
    names.truncate(size);
    for (const QByteArray &attribute : names.split('\0')) {
        if (attribute.isEmpty())
            continue;
        ssize_t length = get(attribute.constData(), nullptr, 0);
        if (length < 0)
            return false;
        QByteArray value(length, '\0');
        length = get(attribute.constData(), value.data(), size_t(value.size()));
        if (length < 0)
            return false;
        value.truncate(length);
        attributes.insert(attribute, value);
    }
    return true;
}

// Gives the new file the old one's group and mode and tells whether it now matches the old
// file in everything a replace could lose: owner, group, mode and extended attributes (a
// POSIX access list is the attribute "system.posix_acl_access").
bool takesOverEverything(int fd, const QByteArray &oldName, const struct stat &old)
{
    struct stat made = {};
    if (::fstat(fd, &made) != 0)
        return false;
    if (made.st_gid != old.st_gid && ::fchown(fd, uid_t(-1), old.st_gid) != 0)
        return false;
    if (::fchmod(fd, old.st_mode & 07777) != 0 || ::fstat(fd, &made) != 0)
        return false;
    // The system drops a set-group-id bit it will not grant without saying so.
    if (made.st_uid != old.st_uid || made.st_gid != old.st_gid || (made.st_mode & 07777) != (old.st_mode & 07777))
        return false;
    QMap<QByteArray, QByteArray> oldAttributes, newAttributes;
    return readAttributes(oldName, -1, oldAttributes) && readAttributes({}, fd, newAttributes)
        && oldAttributes == newAttributes;
}

// How the attempt to replace the file in one step went.
struct Replacement
{
    enum class Outcome {
        Done,    // the new file is in place
        Failed,  // neither the old nor a new file could be written: `reason` says why
        NotHere, // a new file cannot keep all the old one has, or the folder allows none
    };
    Outcome outcome = Outcome::Done;
    QString reason;
};

// Writes the line into a new temporary file beside `target` and renames it over the file.
// `old` is the file there, or null when there is none. NotHere when the folder allows no
// new file or no rename, or the new file would not keep all that `old` has; nothing is
// left behind then, and the old file is untouched.
Replacement replaceWhole(const QByteArray &target, const QByteArray &line, const struct stat *old)
{
    using Outcome = Replacement::Outcome;
    const auto failed = [](int error, ErrorPlace place) {
        return Replacement{Outcome::Failed, reasonOfError(error, place)};
    };
    // Where there is no file yet, a failure is the folder's: no new file can be made there.
    const ErrorPlace place = old != nullptr ? ErrorPlace::File : ErrorPlace::Folder;
    const PathParts parts = splitPath(target);
    // O_PATH: making and renaming files needs no right to list the folder.
    const int folderFd = openRetrying(parts.folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0)
        return failed(errno, ErrorPlace::Folder);
    const auto closeFolder = qScopeGuard([folderFd] { ::close(folderFd); });

    QByteArray temporary;
    int fd = -1;
    // A file that is there is replaced by one kept private until it has the old one's mode;
    // a new one gets what a plain save would give it.
    const mode_t mode = old != nullptr ? 0600 : 0666;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = temporaryName(parts.name);
        do
            fd = ::openat(folderFd, temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        while (fd < 0 && errno == EINTR);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        return isRefusal(errno) ? Replacement{Outcome::NotHere, {}} : failed(errno, ErrorPlace::Folder);
    const auto discard = [&] { ::unlinkat(folderFd, temporary.constData(), 0); };

    if (old != nullptr && !takesOverEverything(fd, target, *old)) {
        ::close(fd);
        discard();
        return {Outcome::NotHere, {}};
    }
    int error = writeAll(fd, line);
    if (error == 0)
        error = syncData(fd);
    if (::close(fd) != 0 && errno != EINTR && error == 0)
        error = errno;
    if (error != 0) {
        discard();
        return failed(error, ErrorPlace::File);
    }
    if (::renameat(folderFd, temporary.constData(), folderFd, parts.name.constData()) != 0) {
        error = errno;
        discard();
        // A shared folder with the sticky bit lets no one rename over another's file.
        if (isRefusal(error) || error == EBUSY)
            return {Outcome::NotHere, {}};
        return failed(error, place);
    }
    // The rename itself is stored with the folder.
    const int syncFd = openRetrying(parts.folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (syncFd >= 0) {
        ::fsync(syncFd);
        ::close(syncFd);
    }
    return {};
}

// Saves into `target`, the path of a regular file (`old` its status) or of none (null): in
// one step where that keeps everything, in place otherwise.
QString saveTo(const QByteArray &target, const QByteArray &line, const struct stat *old)
{
    const Replacement replacement = replaceWhole(target, line, old);
    if (replacement.outcome == Replacement::Outcome::NotHere)
        return writeInPlace(target, line, old != nullptr);
    return replacement.reason;
}

// Why the options could not be written, in Russian; empty when they were.
QString saveReason(const Options &options, const QString &path)
{
    const QByteArray line = optionsLine(options);
    QByteArray target = QFile::encodeName(path);
    struct stat status = {};
    if (::lstat(target.constData(), &status) != 0)
        return errno == ENOENT ? saveTo(target, line, nullptr) : reasonOfError(errno, ErrorPlace::Folder);
    if (S_ISLNK(status.st_mode)) {
        // A link named like the file: the file it points to is saved, and the link stays.
        if (::stat(target.constData(), &status) != 0)
            return errno == ENOENT ? writeInPlace(target, line, false) : reasonOfError(errno, ErrorPlace::File);
        char *resolved = ::realpath(target.constData(), nullptr);
        if (resolved == nullptr)
            return reasonOfError(errno, ErrorPlace::File);
        target = resolved;
        ::free(resolved);
    }
    if (S_ISDIR(status.st_mode))
        return reasonOfError(EISDIR, ErrorPlace::File);
    // A file the user has made read-only is left alone, even where the folder (or root)
    // would let us replace it.
    if (!(status.st_mode & S_IWUSR))
        return QStringLiteral("файл защищён от записи");
    // A plain save could not open it for writing either.
    if (::faccessat(AT_FDCWD, target.constData(), W_OK, AT_EACCESS) != 0)
        return reasonOfError(errno, ErrorPlace::File);
    // Only a regular file of the user's own with no other name may be replaced by a new one;
    // any other is rewritten, so that its owner, group and other names stay.
    if (!S_ISREG(status.st_mode) || status.st_uid != ::geteuid() || status.st_nlink != 1)
        return writeInPlace(target, line, true);
    return saveTo(target, line, &status);
}

// Reads the whole file; 0, or the errno of the call that failed.
int readWhole(const QByteArray &name, QByteArray &content)
{
    const int fd = openRetrying(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    char block[4096];
    int error = 0;
    for (;;) {
        const ssize_t n = ::read(fd, block, sizeof block);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            error = errno;
        if (n <= 0)
            break;
        content.append(block, n);
    }
    ::close(fd);
    return error;
}

OptionsResult outcome(OptionsResult::Status status, const Options &options, const QString &reason = {})
{
    OptionsResult result;
    result.status = status;
    result.options = options;
    result.reason = reason;
    return result;
}

// A file that cannot be used leaves the defaults in force.
OptionsResult damaged(const QString &reason)
{
    return outcome(OptionsResult::Status::Damaged, defaultOptions(), reason);
}

} // namespace

QString reasonOfError(int error, ErrorPlace place)
{
    switch (error) {
    case EACCES:
    case EPERM:
        return place == ErrorPlace::File ? QStringLiteral("нет прав на запись в этот файл")
                                         : QStringLiteral("нет прав на запись в папку");
    case ENOSPC:
        return QStringLiteral("на диске нет места");
    case EDQUOT:
        return QStringLiteral("кончилось место на диске, отведённое пользователю");
    case EFBIG:
        return QStringLiteral("файл стал бы больше, чем позволено");
    case EROFS:
        return QStringLiteral("диск доступен только для чтения");
    case EISDIR:
        return QStringLiteral("на месте файла находится папка с тем же именем");
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("нет папки, в которой он должен лежать");
    case ELOOP:
        return QStringLiteral("слишком много ссылок на пути к нему");
    case ENAMETOOLONG:
        return QStringLiteral("слишком длинное имя файла или папки");
    case EMFILE:
        return QStringLiteral("программа открыла слишком много файлов");
    case ENFILE:
        return QStringLiteral("в системе открыто слишком много файлов");
    case ENOMEM:
        return QStringLiteral("не хватает памяти");
    case ETXTBSY:
    case EBUSY:
        return QStringLiteral("файл занят");
    case EAGAIN:
        return QStringLiteral("файл временно недоступен");
    case ENXIO:
    case ENODEV:
        return QStringLiteral("нет устройства, на котором он лежит");
    case ESTALE:
    case ENOTCONN:
    case ETIMEDOUT:
    case EHOSTUNREACH:
        return QStringLiteral("сетевой диск недоступен");
    case 0:
    case EIO:
        return QStringLiteral("ошибка ввода-вывода");
    default:
        return QStringLiteral("системная ошибка номер %1").arg(error);
    }
}

Options defaultOptions()
{
    return {.BackgroundColor = 255, .SoundAtStart = 1, .SoundOnRight = 1, .SoundOnWrong = 1, .TestCount = 99};
}

QByteArray optionsLine(const Options &options)
{
    QByteArray line;
    line += QByteArray::number(options.BackgroundColor) + ',';
    line += QByteArray::number(options.SoundAtStart) + ',';
    line += QByteArray::number(options.SoundOnWrong) + ',';
    line += QByteArray::number(options.SoundOnRight) + ',';
    line += QByteArray::number(options.TestCount) + "\r\n";
    return line;
}

QString OptionsResult::message() const
{
    switch (status) {
    case Status::Read:
    case Status::Created:
    case Status::Saved:
        break;
    case Status::Damaged:
        return QStringLiteral("Файл настроек option.dat повреждён: %1.\n\n"
                              "Программа запущена с настройками по умолчанию. Исправить файл можно "
                              "в окне «Настройки»: при выходе из него файл будет записан заново.")
            .arg(reason);
    case Status::NotCreated:
        return QStringLiteral("Не удалось создать файл настроек option.dat: %1.\n\n"
                              "Программа запущена с настройками по умолчанию.")
            .arg(reason);
    case Status::NotSaved:
        // The new settings stay in force for this run; only the file keeps the old ones.
        return QStringLiteral("Не удалось сохранить настройки в файл %1: %2.\n\n"
                              "Новые настройки действуют до закрытия программы.")
            .arg(QLatin1String(kOptionsFileName), reason);
    }
    return {};
}

OptionsResult parseOptions(const QByteArray &content)
{
    qint64 values[5] = {};
    qsizetype pos = 0;
    for (int index = 0; index < 5; ++index) {
        if (pos >= content.size())
            return damaged(QStringLiteral("в нём %1 из пяти чисел").arg(index));
        qsizetype stop = pos;
        while (stop < content.size() && content[stop] != ',' && content[stop] != '\r' && content[stop] != '\n')
            ++stop;
        qint64 value = 0;
        const ItemKind kind = readItem(QByteArrayView(content).sliced(pos, stop - pos), value);
        const Field &field = kFields[index];
        if (kind == ItemKind::TooLarge || (kind == ItemKind::Number && (value < field.min || value > field.max))) {
            return damaged(
                QStringLiteral("число %1 (%2) не помещается в допустимые пределы от %3 до %4")
                    .arg(QString::fromLatin1(content.sliced(pos, stop - pos).trimmed()), QString::fromUtf8(field.name))
                    .arg(field.min)
                    .arg(field.max));
        }
        values[index] = kind == ItemKind::Number ? value : 0;
        // A CR LF pair is one line end.
        pos = stop;
        if (pos < content.size() && content[pos] == '\r' && pos + 1 < content.size() && content[pos + 1] == '\n')
            pos += 2;
        else if (pos < content.size())
            pos += 1;
    }
    Options options;
    options.BackgroundColor = qint32(values[0]);
    options.SoundAtStart = qint16(values[1]);
    options.SoundOnWrong = qint16(values[2]);
    options.SoundOnRight = qint16(values[3]);
    options.TestCount = qint16(values[4]);
    return outcome(OptionsResult::Status::Read, options);
}

OptionsResult LoadOptions(const QString &path)
{
    removeLeftoverTemporaryFiles(path);
    const QFileInfo info(path);
    if (info.isFile()) {
        QByteArray content;
        const int error = readWhole(QFile::encodeName(path), content);
        if (error != 0) {
            return damaged(
                isRefusal(error)
                    ? QStringLiteral("нет прав на его чтение")
                    : QStringLiteral("его не удалось прочитать (%1)").arg(reasonOfError(error, ErrorPlace::File)));
        }
        return parseOptions(content);
    }

    const Options defaults = defaultOptions();
    if (info.exists() && info.isDir())
        return outcome(OptionsResult::Status::NotCreated, defaults,
                       QStringLiteral("на его месте находится папка с тем же именем"));
    const OptionsResult save = SaveOptions(defaults, path);
    if (!save.ok())
        return outcome(OptionsResult::Status::NotCreated, defaults, save.reason);
    return outcome(OptionsResult::Status::Created, defaults);
}

OptionsResult SaveOptions(const Options &options, const QString &path)
{
    const QString reason = saveReason(options, path);
    return outcome(reason.isEmpty() ? OptionsResult::Status::Saved : OptionsResult::Status::NotSaved, options, reason);
}
