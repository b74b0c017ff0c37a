#include "settings/options.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <charconv>
#include <limits>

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

// Qt's own error strings are in English; the pupil sees the reason in Russian.
QString reasonOf(const QFileDevice &file)
{
    switch (file.error()) {
    case QFileDevice::PermissionsError:
        return QStringLiteral("нет прав доступа");
    case QFileDevice::ResourceError:
        return QStringLiteral("на диске нет места");
    default:
        return QStringLiteral("ошибка ввода-вывода");
    }
}

QString damagedMessage(const QString &reason)
{
    return QStringLiteral("Файл настроек option.dat повреждён: %1.\n\n"
                          "Программа запущена с настройками по умолчанию. Исправить файл можно "
                          "в окне «Настройки»: при выходе из него файл будет записан заново.")
        .arg(reason);
}

} // namespace

Options defaultOptions()
{
    Options options;
    options.BackgroundColor = 255;
    options.SoundAtStart = 1;
    options.SoundOnRight = 1;
    options.SoundOnWrong = 1;
    options.TestCount = 99;
    return options;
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

OptionsParse parseOptions(const QByteArray &content)
{
    qint64 values[5] = {};
    qsizetype pos = 0;
    for (int index = 0; index < 5; ++index) {
        if (pos >= content.size()) {
            OptionsParse result;
            result.problem = QStringLiteral("в нём %1 из пяти чисел").arg(index);
            return result;
        }
        qsizetype stop = pos;
        while (stop < content.size() && content[stop] != ',' && content[stop] != '\r' && content[stop] != '\n')
            ++stop;
        qint64 value = 0;
        const ItemKind kind = readItem(QByteArrayView(content).sliced(pos, stop - pos), value);
        const Field &field = kFields[index];
        if (kind == ItemKind::TooLarge || (kind == ItemKind::Number && (value < field.min || value > field.max))) {
            OptionsParse result;
            result.problem = QStringLiteral("число %1 (%2) не помещается в допустимые пределы от %3 до %4")
                                 .arg(QString::fromLatin1(content.sliced(pos, stop - pos).trimmed()),
                                      QString::fromUtf8(field.name))
                                 .arg(field.min)
                                 .arg(field.max);
            return result;
        }
        values[index] = kind == ItemKind::Number ? value : 0;
        // A CR LF pair is one line end.
        pos = stop;
        if (pos < content.size() && content[pos] == '\r' && pos + 1 < content.size() && content[pos + 1] == '\n')
            pos += 2;
        else if (pos < content.size())
            pos += 1;
    }
    OptionsParse result;
    result.ok = true;
    result.options.BackgroundColor = qint32(values[0]);
    result.options.SoundAtStart = qint16(values[1]);
    result.options.SoundOnWrong = qint16(values[2]);
    result.options.SoundOnRight = qint16(values[3]);
    result.options.TestCount = qint16(values[4]);
    return result;
}

OptionsLoad LoadOptions(Options &options, const QString &path)
{
    OptionsLoad load;
    const QFileInfo info(path);
    if (info.isFile()) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            options = defaultOptions();
            load.status = OptionsLoad::Status::Damaged;
            load.message = damagedMessage(QStringLiteral("его не удалось прочитать (%1)").arg(reasonOf(file)));
            return load;
        }
        const OptionsParse parse = parseOptions(file.readAll());
        if (!parse.ok) {
            options = defaultOptions();
            load.status = OptionsLoad::Status::Damaged;
            load.message = damagedMessage(parse.problem);
            return load;
        }
        options = parse.options;
        load.status = OptionsLoad::Status::Read;
        return load;
    }

    options = defaultOptions();
    if (info.exists() && info.isDir()) {
        load.status = OptionsLoad::Status::NotCreated;
        load.message = QStringLiteral("Не удалось создать файл настроек option.dat: на его месте находится папка "
                                      "с тем же именем.\n\nПрограмма запущена с настройками по умолчанию.");
        return load;
    }
    const QString error = SaveOptions(options, path);
    if (!error.isEmpty()) {
        load.status = OptionsLoad::Status::NotCreated;
        load.message = QStringLiteral("Не удалось создать файл настроек option.dat: %1.\n\n"
                                      "Программа запущена с настройками по умолчанию.")
                           .arg(error);
        return load;
    }
    load.status = OptionsLoad::Status::Created;
    return load;
}

QString SaveOptions(const Options &options, const QString &path)
{
    const QFileInfo info(path);
    if (info.isDir())
        return QStringLiteral("на месте файла находится папка с тем же именем");
    // A file the user has made read-only is left alone, even where the folder would let us
    // replace it.
    if (info.exists() && !(info.permissions() & QFileDevice::WriteOwner))
        return QStringLiteral("файл защищён от записи");

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("файл не удалось открыть для записи (%1)").arg(reasonOf(file));
    const QByteArray line = optionsLine(options);
    if (file.write(line) != line.size()) {
        const QString reason = reasonOf(file);
        file.cancelWriting();
        return QStringLiteral("файл не удалось записать (%1)").arg(reason);
    }
    if (!file.commit())
        return QStringLiteral("файл не удалось записать (%1)").arg(reasonOf(file));
    return {};
}
