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

// Reads the options from the file (Read), or sets the defaults and writes a new file when
// there is none (Created). Only a regular file counts as present. Damaged or NotCreated
// leave the defaults in force; a damaged file is left as it is. First removes the temporary
// file that a save killed halfway may have left beside it.
OptionsResult LoadOptions(const QString &path = QString::fromLatin1(kOptionsFileName));

// Writes the options (Saved), replacing the file in one step (a temporary file beside it,
// renamed over it) so that it never holds a partial line. Where the folder allows no
// temporary file or no rename over the file, a file that may be written is rewritten in
// place, as a plain save does. NotSaved when neither works.
OptionsResult SaveOptions(const Options &options, const QString &path = QString::fromLatin1(kOptionsFileName));
