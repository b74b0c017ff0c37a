/*
 * Writes answers to a CSV file and reads them back, one answer to a line. On the way out
 * journalLine() builds the line, with entryField() guarding the typed text, and
 * JournalWriter::append() adds it to the file. On the way in readJournal() loads the file,
 * parseJournal() cuts it into lines, and parseJournalLine() splits a line into fields and checks
 * them before it yields an entry. Both directions share the header and the yes/no words, so a
 * change to the format has to be made on both sides.
 */
#include "progress/journal.h"

#include "core/options.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <array>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The columns in file order; the right/wrong column and the series mark read "да" or "нет"
// and "да" or nothing.
const QByteArray kHeader = QByteArrayLiteral(
    "дата и время,первый множитель,второй множитель,ответ,верно,секунды,конец серии,тестов в серии,ошибок в серии");
// Sizes the arrays in Fields and is the exact count parseJournalLine() asks for. The readers
// address the columns by number, so a new column means going through those indices too.
constexpr int kColumns = 9;
const QByteArray kYes = QByteArrayLiteral("да");
const QByteArray kNo = QByteArrayLiteral("нет");

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Digits only, at most `maxDigits` of them.
std::optional<int> wholeNumber(QByteArrayView text, int maxDigits)
{
    // The limit on digits also keeps the sum below from overflowing. Empty text is refused, not
    // read as 0.
    if (text.isEmpty() || text.size() > maxDigits)
        return std::nullopt;
    int value = 0;
    for (const char c : text) {
        if (!isDigit(c))
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// Gives -1 when a character is not a digit, which no run of digits can give. The range must lie
// inside the text; readDateTime() makes sure of it by checking the length first.
int digitsAt(QByteArrayView text, qsizetype at, qsizetype count)
{
    int value = 0;
    for (qsizetype i = at; i < at + count; ++i) {
        if (!isDigit(text[i]))
            return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// "2026-12-25 09:15:03", read by hand: the progress window reads a year of lines at once.
bool readDateTime(QByteArrayView text, QDate &date, int &secondsOfDay)
{
    if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':' || text[16] != ':')
        return false;
    const int year = digitsAt(text, 0, 4), month = digitsAt(text, 5, 2), day = digitsAt(text, 8, 2);
    const int hour = digitsAt(text, 11, 2), minute = digitsAt(text, 14, 2), second = digitsAt(text, 17, 2);
    if (year < 0 || month < 0 || day < 0 || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0
        || second > 59)
        return false;
    date = QDate(year, month, day);
    secondsOfDay = (hour * 60 + minute) * 60 + second;
    // Refuses days the calendar lacks, such as 30 February. The two outputs are already set by
    // then, so they count only when the result is true.
    return date.isValid();
}

// "4.2" or "4": tenths of a second.
std::optional<int> readTenths(QByteArrayView text)
{
    // "4.2" gives 4 * 10 + 2 = 42 and "4" gives 40; "4." and "4.25" are refused, as exactly one
    // digit must follow the point.
    const qsizetype point = text.indexOf('.');
    if (point < 0) {
        const auto whole = wholeNumber(text, 6);
        return whole ? std::optional<int>(*whole * 10) : std::nullopt;
    }
    const auto whole = wholeNumber(text.first(point), 6);
    const auto tenth = wholeNumber(text.sliced(point + 1), 1);
    if (!whole || !tenth)
        return std::nullopt;
    return *whole * 10 + *tenth;
}

// A line's fields: views into the line, or into `unquoted` for a field that was in quotes.
struct Fields
{
    // A view may point into `unquoted` of the same object or into the caller's line, so both must
    // outlive its use.
    std::array<QByteArrayView, kColumns> view;
    std::array<QByteArray, kColumns> unquoted;
    int count = 0;
};

// The quoted field that starts after the quote at `i`; "" in it is one quote. Moves `i` past
// the closing quote; false when the quote is left open.
bool readQuoted(QByteArrayView line, qsizetype &i, QByteArray &field)
{
    const qsizetype n = line.size();
    // Steps over the opening quote. The content a""b between quotes comes out as a"b.
    ++i;
    while (i < n) {
        if (line[i] != '"') {
            field += line[i++];
        } else if (i + 1 < n && line[i + 1] == '"') {
            field += '"';
            i += 2;
        } else {
            ++i;
            return true;
        }
    }
    return false;
}

// Splits a line into its fields; a field in double quotes may hold commas. False when a
// quote is left open, stray text follows a closing quote, or there are too many fields.
bool splitFields(QByteArrayView line, Fields &fields)
{
    qsizetype i = 0;
    const qsizetype n = line.size();
    while (true) {
        if (fields.count == kColumns)
            return false;
        const int k = fields.count++;
        if (i < n && line[i] == '"') {
            if (!readQuoted(line, i, fields.unquoted[size_t(k)]) || (i < n && line[i] != ','))
                return false;
            fields.view[size_t(k)] = fields.unquoted[size_t(k)];
        } else {
            // A comma at the very end of the line leads here once more with nothing left and
            // yields an empty field. The three empty series columns of an ordinary line depend on
            // that.
            const qsizetype comma = line.sliced(i).indexOf(',');
            const qsizetype end = comma < 0 ? n : i + comma;
            fields.view[size_t(k)] = line.sliced(i, end - i);
            i = end;
        }
        if (i >= n)
            return true;
        ++i; // the comma
    }
}

bool startsFormula(QChar c)
{
    // The apostrophe is in the list so that the mark can be undone: '5 is written as ''5, and
    // entryFromField() takes off just one.
    return c == u'=' || c == u'+' || c == u'-' || c == u'@' || c == u'\t' || c == u'\'';
}

QByteArray entryField(const QString &entry)
{
    QString text = entry;
    text.replace(u'\r', u' ').replace(u'\n', u' ');
    if (!text.isEmpty() && startsFormula(text.front()))
        text.prepend(u'\'');
    QByteArray field = text.toUtf8();
    // The apostrophe is added before the quoting, so it ends up inside the quotes. Inner quotes
    // are doubled before the outer pair goes on: =1,"2" becomes "'=1,""2""".
    if (field.contains(',') || field.contains('"') || field.startsWith(' ') || field.endsWith(' ')) {
        field.replace("\"", "\"\"");
        field = '"' + field + '"';
    }
    return field;
}

QString entryFromField(QByteArrayView field)
{
    QString text = QString::fromUtf8(field);
    if (text.startsWith(u'\''))
        text.remove(0, 1);
    return text;
}

bool readSeries(const std::array<QByteArrayView, kColumns> &fields, JournalEntry &entry)
{
    // The three series columns are either all empty or all filled; a line with only some of them
    // is refused.
    if (fields[6].isEmpty())
        return fields[7].isEmpty() && fields[8].isEmpty();
    if (fields[6] != kYes)
        return false;
    const auto tests = wholeNumber(fields[7], 2);
    const auto errors = wholeNumber(fields[8], 2);
    // With two digits at most, the tests run from 1 to 99 and the errors from 0 to the number of
    // tests.
    if (!tests || !errors || *tests < 1 || *errors > *tests)
        return false;
    entry.seriesEnd = true;
    entry.seriesTests = *tests;
    entry.seriesErrors = *errors;
    return true;
}

int openWith(const QByteArray &name, int access)
{
    int fd;
    do
        fd = ::open(name.constData(), access | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    while (fd < 0 && errno == EINTR);
    return fd;
}

// Opened for reading too, to see how the last line ends; a file that may be written but not
// read is still written.
int openForAppend(const QByteArray &name)
{
    const int fd = openWith(name, O_RDWR);
    if (fd < 0 && errno == EACCES)
        return openWith(name, O_WRONLY);
    return fd;
}

// Repeats only a call that was interrupted before writing anything. A short count is returned as
// it is, so that append() can take the partial line off again.
ssize_t writeOnce(int fd, const QByteArray &bytes)
{
    ssize_t n;
    do
        n = ::write(fd, bytes.constData(), size_t(bytes.size()));
    while (n < 0 && errno == EINTR);
    return n;
}

} // namespace

QDateTime JournalEntry::dateTime() const
{
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(secondsOfDay * 1000));
}

void JournalEntry::setDateTime(const QDateTime &local)
{
    date = local.date();
    // Fractions of a second are dropped, since the file keeps whole seconds.
    secondsOfDay = local.time().msecsSinceStartOfDay() / 1000;
}

QByteArray journalHeader()
{
    return kHeader + "\r\n";
}

QByteArray journalLine(const JournalEntry &entry)
{
    QByteArray line = entry.dateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toLatin1();
    // The tenths are written from whole numbers, 42 as 4.2 and 5 as 0.5, so the decimal point does
    // not depend on the locale. A full line reads 2026-12-25 09:15:03,7,8,56,да,4.2,да,10,2.
    line += ',' + QByteArray::number(entry.factorA) + ',' + QByteArray::number(entry.factorB) + ','
        + entryField(entry.entry) + ',' + (entry.right ? kYes : kNo) + ',' + QByteArray::number(entry.tenths / 10) + '.'
        + QByteArray::number(entry.tenths % 10) + ',';
    if (entry.seriesEnd)
        line += kYes + ',' + QByteArray::number(entry.seriesTests) + ',' + QByteArray::number(entry.seriesErrors);
    else
        line += ",,";
    return line + "\r\n";
}

std::optional<JournalEntry> parseJournalLine(QByteArrayView line)
{
    Fields split;
    if (!splitFields(line, split) || split.count != kColumns)
        return std::nullopt;
    const auto &fields = split.view;
    JournalEntry entry;
    const auto a = wholeNumber(fields[1], 1);
    const auto b = wholeNumber(fields[2], 1);
    const auto tenths = readTenths(fields[5]);
    // Both factors must be single digits from 2 to 8. One bad field rejects the whole line, and
    // the half-filled entry is dropped with it.
    if (!readDateTime(fields[0], entry.date, entry.secondsOfDay) || !a || !b || *a < 2 || *a > 8 || *b < 2 || *b > 8
        || !tenths || (fields[4] != kYes && fields[4] != kNo) || !readSeries(fields, entry))
        return std::nullopt;
    entry.factorA = *a;
    entry.factorB = *b;
    entry.tenths = *tenths;
    entry.right = fields[4] == kYes;
    entry.entry = entryFromField(fields[3]);
    return entry;
}

JournalReadout parseJournal(QByteArrayView content)
{
    JournalReadout readout;
    // The mark has to go first: left in place it would make the first line differ from kHeader,
    // and the header would be counted as skipped.
    if (content.startsWith("\xEF\xBB\xBF"))
        content = content.sliced(3);
    // A guess of 48 bytes a line; a wrong one costs only memory or a reallocation.
    readout.entries.reserve(content.size() / 48);
    qsizetype start = 0;
    const qsizetype n = content.size();
    while (start < n) {
        qsizetype end = start;
        // Line ends are sought without regard to quotes, which works because entryField() leaves
        // no line break inside an entry.
        while (end < n && content[end] != '\n' && content[end] != '\r')
            ++end;
        const QByteArrayView line = content.sliced(start, end - start);
        if (!line.isEmpty() && line != kHeader) {
            if (auto entry = parseJournalLine(line))
                readout.entries.append(std::move(*entry));
            else
                ++readout.skipped;
        }
        // CR LF is stepped over as one line end. After a last line without an end, `start` passes
        // `n` and the loop stops.
        start = end + (end + 1 < n && content[end] == '\r' && content[end + 1] == '\n' ? 2 : 1);
    }
    return readout;
}

JournalReadout readJournal(const QString &path)
{
    QFile file(path);
    // Checked before opening, so that a journal not yet begun is told apart from one that cannot
    // be read.
    if (!QFileInfo::exists(path)) {
        JournalReadout readout;
        readout.missing = true;
        return readout;
    }
    // Cleared so that a value left by an earlier call is not taken for the cause; if open() sets
    // none, EIO stands in.
    errno = 0;
    if (!file.open(QIODevice::ReadOnly)) {
        JournalReadout readout;
        readout.failure = journalFailureReason(errno == 0 ? EIO : errno, true);
        return readout;
    }
    const QByteArray content = file.readAll();
    // readAll() returns what it got even when it fails midway, so only error() shows that the
    // content is incomplete.
    if (file.error() != QFileDevice::NoError) {
        JournalReadout readout;
        readout.failure = journalFailureReason(EIO, true);
        return readout;
    }
    return parseJournal(content);
}

JournalWriter::JournalWriter(QString path)
    : m_path(std::move(path))
{
}

bool JournalWriter::append(const JournalEntry &entry)
{
    const QByteArray name = QFile::encodeName(m_path);
    // Asked before the open, which creates the file. If the open fails, the answer decides whether
    // the reason speaks of the file or of its folder.
    const bool existed = QFileInfo::exists(m_path);
    const int fd = openForAppend(name);
    if (fd < 0) {
        m_reason = journalFailureReason(errno, existed);
        return false;
    }
    struct stat status = {};
    const off_t size = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) ? status.st_size : 0;
    QByteArray bytes;
    // A new or empty file gets its header in the same write as the first entry.
    if (size == 0) {
        bytes = journalHeader();
    } else {
        // A line left without its end by a program killed while writing it stays alone.
        char last = '\n';
        // Where the file could be opened for writing only, pread() fails, `last` keeps its '\n'
        // and no line end is added.
        if (::pread(fd, &last, 1, size - 1) == 1 && last != '\n' && last != '\r')
            bytes = QByteArrayLiteral("\r\n");
    }
    bytes += journalLine(entry);
    const ssize_t written = writeOnce(fd, bytes);
    int error = written < 0 ? errno : 0;
    if (written >= 0 && written < bytes.size()) {
        // Cut short (a full disk): the part is taken off again, so the file ends with a whole line.
        error = ENOSPC;
        // `size` is the length before this write, so a header or line end sent along goes too:
        // with 500 bytes before and 20 of 60 written, the file is cut from 520 back to 500. If the
        // cut fails, its own error is reported.
        if (S_ISREG(status.st_mode) && ::ftruncate(fd, size) != 0)
            error = errno;
    }
    // close() can report a write that failed late. An earlier error is kept, being nearer to the
    // cause.
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error != 0) {
        m_reason = journalFailureReason(error, true);
        return false;
    }
    // An old reason must not outlive a later success.
    m_reason.clear();
    return true;
}

// An error of 0 means that the failing call named no cause; it is told as an input/output error.
// For a file that did not exist the folder is blamed, since creating the file is what failed.
QString journalFailureReason(int error, bool fileExisted)
{
    // Worded as the settings file's reasons are, and never the system's own (English) text.
    return reasonOfError(error == 0 ? EIO : error, fileExisted ? ErrorPlace::File : ErrorPlace::Folder);
}

QString writeJournalCopy(const QList<JournalEntry> &entries, const QString &path)
{
    QByteArray content = journalHeader();
    for (const JournalEntry &entry : entries)
        content += journalLine(entry);
    // QSaveFile writes to a temporary file and puts it in place in commit(), so a failure before
    // that leaves a file already at `path` as it was.
    QSaveFile file(path);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly))
        return journalFailureReason(errno == 0 ? EACCES : errno, QFileInfo::exists(path));
    if (file.write(content) != content.size()) {
        // Qt's ResourceError is told as a full disk, whatever errno holds; for other errors errno
        // decides.
        const int error = file.error() == QFileDevice::ResourceError ? ENOSPC : (errno == 0 ? EIO : errno);
        file.cancelWriting();
        return journalFailureReason(error, true);
    }
    errno = 0;
    // Content still in the buffer is written out here, so a failure to write may show only now.
    if (!file.commit())
        return journalFailureReason(errno == 0 ? EIO : errno, true);
    return {};
}
