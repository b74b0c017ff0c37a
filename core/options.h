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
    qint16 TestCount = 0;       // tests in a series

    bool operator==(const Options &) const = default;
};

inline constexpr char kOptionsFileName[] = "option.dat";

Options defaultOptions();

// The file's line: the five values in file order (the wrong-answer switch before the
// right-answer one), joined by commas, ended by CR LF.
QByteArray optionsLine(const Options &options);

// What reading, loading or saving the options came to: one shape for all three.
struct OptionsResult
{
    enum class Status {
        Read,       // the file (or the content given) held five fitting numbers
        Created,    // there was no file: the defaults were set and written into a new one
        Saved,      // the file was written
        Damaged,    // the file cannot be read, or it does not hold five fitting numbers
        NotCreated, // there was no file and none could be made
        NotSaved,   // the file could not be written
    };
    Status status = Status::Read;
    Options options; // in force afterwards: what was read, the defaults, or what was to be saved
    QString reason;  // Russian, why it failed, worded to end "...option.dat: <reason>."; empty on success

    bool ok() const { return status == Status::Read || status == Status::Created || status == Status::Saved; }
    // The text of the message box that tells the pupil of a failure; empty on success.
    QString message() const;
};

// Reads the file's content. Each of the five numbers ends at a comma, a line end or the end
// of the file, so they may stand on one line or on several; blanks before a number are
// skipped; an empty item or one that is not a whole number gives 0; whatever follows the
// fifth number is ignored. Damaged (with the defaults) when fewer than five items are there
// or a number does not fit its field; Read otherwise.
OptionsResult parseOptions(const QByteArray &content);

// Where a failing call was aimed: at the options file itself or at the folder it lies in.
enum class ErrorPlace { File, Folder };

// The cause a system call reported (an errno value), in Russian, worded to complete a
// sentence about the file ("...option.dat: <reason>."). Never the system's own text, which
// is English under the C locale: a cause without a phrase of its own is named by its number.
QString reasonOfError(int error, ErrorPlace place);

// Reads the options from the file (Read), or sets the defaults and writes a new file when
// there is none (Created). Only a regular file counts as present. Damaged or NotCreated
// leave the defaults in force; a damaged file is left as it is. First removes the temporary
// files that a save killed halfway may have left beside it: regular files of the user's own
// named exactly as a save names them (".tsifrokhod-option.dat." and six random letters or
// digits), never a link and never a name a person would give a copy.
OptionsResult LoadOptions(const QString &path = QString::fromLatin1(kOptionsFileName));

// Writes the options (Saved), replacing the file in one step (a temporary file beside it,
// renamed over it) so that it never holds a partial line. The file is replaced only where
// the new one keeps everything the old one had: the user owns it, it has no other name (hard
// link), no access list or other extended attribute the new file would lack, and the new
// file takes its group and mode. Everywhere else (another user's file in a shared folder, a
// linked file, a file with an access list, a folder that allows no new file or no rename),
// a file that may be written is rewritten in place, as a plain save does. NotSaved when
// neither works. A link named like the file is followed: the file it points to is saved.
OptionsResult SaveOptions(const Options &options, const QString &path = QString::fromLatin1(kOptionsFileName));
