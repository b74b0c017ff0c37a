#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// The five settings of the program, in force for the whole run and kept between runs in
// "option.dat". A sound switch is on only when it equals 1.
struct Options
{
    qint32 BackgroundColor = 0; // main window background, 0x00BBGGRR (red in the low byte)
    qint16 SoundAtStart = 0;    // start cue switch
    qint16 SoundOnRight = 0;    // right-answer cue switch
    qint16 SoundOnWrong = 0;    // wrong-answer cue switch
    qint16 TestCount = 0;       // tests in a series; a slider position while the settings are open

    bool operator==(const Options &) const = default;
};

inline constexpr char kOptionsFileName[] = "option.dat";

Options defaultOptions();

// The file's line: the five values in file order (the wrong-answer switch before the
// right-answer one), joined by commas, ended by CR LF.
QByteArray optionsLine(const Options &options);

// Reads the file's content. Each of the five numbers ends at a comma, a line end or the end
// of the file, so they may stand on one line or on several; blanks before a number are
// skipped; an empty item or one that is not a whole number gives 0; whatever follows the
// fifth number is ignored. Fails (with a Russian reason) when fewer than five items are
// there or a number does not fit its field.
struct OptionsParse
{
    bool ok = false;
    Options options;
    QString problem; // why the content is unusable, when !ok
};
OptionsParse parseOptions(const QByteArray &content);

// What LoadOptions found. Anything but Read or Created leaves the defaults in force and a
// message for the pupil; a damaged file is left as it is.
struct OptionsLoad
{
    enum class Status { Read, Created, Damaged, NotCreated };
    Status status = Status::Read;
    QString message; // Russian, for a message box; empty for Read and Created
};

// Reads the options from the file, or sets the defaults and writes a new file when there
// is none. Only a regular file counts as present. First removes the temporary file that a
// save killed halfway may have left beside it.
OptionsLoad LoadOptions(Options &options, const QString &path = QString::fromLatin1(kOptionsFileName));

// Writes the options, replacing the file in one step (a temporary file beside it, renamed
// over it) so that it never holds a partial line. Where the folder allows no temporary file
// or no rename over the file, a file that may be written is rewritten in place, as a plain
// save does. Returns an empty text on success, otherwise the Russian reason, worded to end
// the sentence "...option.dat: <reason>."
QString SaveOptions(const Options &options, const QString &path = QString::fromLatin1(kOptionsFileName));
