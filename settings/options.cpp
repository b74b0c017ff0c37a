#include "settings/options.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <limits>

#include <fcntl.h>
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

// What the system said, in Russian, for a sentence about the file ("...: <reason>."). The
// pupil sees it in a message box, so it names the cause the system reported, not a guess.
enum class Target { File, Folder };

QString reasonOfError(int error, Target target)
{
    switch (error) {
    case EACCES:
    case EPERM:
        return target == Target::File ? QStringLiteral("нет прав на запись в этот файл")
                                      : QStringLiteral("нет прав на запись в папку");
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("на диске нет места");
    case EROFS:
        return QStringLiteral("диск доступен только для чтения");
    case EISDIR:
        return QStringLiteral("на месте файла находится папка с тем же именем");
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("нет папки, в которой он должен лежать");
    case 0:
    case EIO:
        return QStringLiteral("ошибка ввода-вывода");
    default:
        return QStringLiteral("ошибка ввода-вывода (%1)").arg(QString::fromLocal8Bit(std::strerror(error)));
    }
}

// QFileDevice tells "no space" apart on its own; for everything else errno, read right after
// the failing call, has the cause.
QString reasonOf(const QFileDevice &file, int error, Target target)
{
    if (file.error() == QFileDevice::ResourceError && error != EMFILE && error != ENFILE)
        return reasonOfError(ENOSPC, target);
    return reasonOfError(error, target);
}

// The plain save: truncates the file and writes the line into it. Used where the folder
// lets no temporary file be made or renamed over the file (a school's shared folder), so a
// kill halfway may leave the file short there, as it would with any plain save.
QString writeInPlace(const QString &path, const QByteArray &line)
{
    const QByteArray name = QFile::encodeName(path);
    const bool existed = QFileInfo::exists(path);
    // A file that is there is opened without O_CREAT: some shared folders refuse O_CREAT on
    // another user's file even where writing into it is allowed.
    const int flags = O_WRONLY | O_TRUNC | O_CLOEXEC | (existed ? 0 : O_CREAT);
    int fd;
    do
        fd = ::open(name.constData(), flags, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return reasonOfError(errno, existed ? Target::File : Target::Folder);

    qsizetype written = 0;
    while (written < line.size()) {
        const ssize_t n = ::write(fd, line.constData() + written, size_t(line.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int error = n < 0 ? errno : EIO;
            ::close(fd);
            return reasonOfError(error, Target::File);
        }
        written += n;
    }
    // Devices and some file systems cannot sync; only a real failure to store counts.
    if (::fsync(fd) != 0 && (errno == EIO || errno == ENOSPC || errno == EDQUOT)) {
        const int error = errno;
        ::close(fd);
        return reasonOfError(error, Target::File);
    }
    if (::close(fd) != 0 && errno != EINTR)
        return reasonOfError(errno, Target::File);
    return {};
}

// What QSaveFile calls the temporary file it makes beside option.dat: the file's name, a
// point and six random Latin letters.
bool isTemporaryName(const QString &name, const QString &fileName)
{
    if (name.size() != fileName.size() + 7 || !name.startsWith(fileName) || name[fileName.size()] != u'.')
        return false;
    for (qsizetype i = fileName.size() + 1; i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        if (!((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')))
            return false;
    }
    return true;
}

// A save killed between making its temporary file and renaming it leaves that file behind.
// Only regular files of exactly that name go; links, folders and other names stay.
void removeLeftoverTemporaryFiles(const QString &path)
{
    const QFileInfo info(path);
    const QString fileName = info.fileName();
    QDir folder = info.absoluteDir();
    const QStringList names = folder.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        const QFileInfo candidate(folder.filePath(name));
        if (isTemporaryName(name, fileName) && candidate.isFile() && !candidate.isSymLink())
            folder.remove(name);
    }
}

// Why the options could not be written, in Russian; empty when they were.
QString saveReason(const Options &options, const QString &path)
{
    const QFileInfo info(path);
    if (info.isDir())
        return reasonOfError(EISDIR, Target::File);
    if (info.exists()) {
        // A file the user has made read-only is left alone, even where the folder (or root)
        // would let us replace it.
        if (!(info.permissions() & QFileDevice::WriteOwner))
            return QStringLiteral("файл защищён от записи");
        // A plain save could not open it for writing either.
        if (::faccessat(AT_FDCWD, QFile::encodeName(path).constData(), W_OK, AT_EACCESS) != 0)
            return reasonOfError(errno, Target::File);
    }

    const QByteArray line = optionsLine(options);
    // Unbuffered: with a buffer, commit() renames even when its final flush failed, so a
    // full disk left an empty file. Written straight through, a failing write reports at
    // once, with its errno, and nothing is renamed.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        const int error = errno;
        if (error == EACCES || error == EPERM)
            return writeInPlace(path, line);
        return reasonOf(file, error, Target::Folder);
    }
    if (file.write(line) != line.size()) {
        const int error = errno;
        QString reason = reasonOf(file, error, Target::File);
        file.cancelWriting();
        return reason;
    }
    if (!file.commit()) {
        const int error = errno;
        // The new line was written but may not replace the file: a shared folder where
        // the file belongs to someone else. The temporary file is gone, the old one whole.
        if (file.error() == QFileDevice::RenameError)
            return writeInPlace(path, line);
        return reasonOf(file, error, Target::File);
    }
    return {};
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
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            const int error = errno;
            return damaged(
                error == EACCES || error == EPERM
                    ? QStringLiteral("нет прав на его чтение")
                    : QStringLiteral("его не удалось прочитать (%1)").arg(reasonOfError(error, Target::File)));
        }
        return parseOptions(file.readAll());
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
