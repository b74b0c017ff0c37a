#pragma once

// How an answer goes from a key to its verdict and cue. A typed digit lands in the answer box
// Text3 (an AnswerBox: at most two characters, never half of one); a keypad button's click goes
// through AppendDigit, which sets the box to appendDigitText's result. Enter on anything but a
// button (keyPressEvent) or a click on the check button Command2 runs Command2_Click, which hands
// the box's text and the series length Options::TestCount to DrillEngine::check. The engine
// refuses an entry whose leading number is not from 1 to 99 (isValidEntry); otherwise it
// compares the text with the product of the factors on show (productText), counts the error,
// moves on to the next test and question, and says in its Outcome whether the series has ended.
// The window writes the outcome's verdict line into Text4 and calls PlayCue on the right-answer
// player MCIWnd2 or the wrong-answer player MCIWnd1 (none for a refused entry), which rewinds a
// player at its end and plays it when that cue's switch in Options is 1; the players come from
// the CuePlayerFactory (in the program, WavPlayer, which mixes into the sound stream of
// audio/SoundOutput). Then the box is emptied, the counters and the question shown anew, the
// verdict with the question told to a screen reader (describeAnswerBox, the Announcer), and at
// the end of a series the results window Form4 opened. The answer's journal line is taken then
// and written once that frame is on the screen (writeJournalAfterFrame).

#include "core/cueplayer.h"
#include "core/drillengine.h"
#include "core/options.h"
#include "core/questiongenerator.h"
#include "progress/journalrecorder.h"

#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <array>
#include <memory>

class Announcer;
class AnswerBox;
class ClickablePicture;
class QLabel;
class QLineEdit;
class QPushButton;
class QTextEdit;

// The main window: the question, the answer box with its keypad, the verdict line and the
// test and error counters. It owns the three hidden sound players and opens the results
// and settings windows.
class Form3 : public QWidget
{
    Q_OBJECT

public:
    // openPlayer opens each of the three sound files as the window is created.
    Form3(Options &options, const CuePlayerFactory &openPlayer, QuestionGenerator generator, QWidget *parent = nullptr);
    ~Form3() override;

    void NewQuestion();
    void Command2_Click(); // the check button "Проверка"
    void AppendDigit(QChar digit);
    void Text3_GotFocus();
    void Image1_Click(); // the settings picture

    qint16 testNumber() const { return m_drill.testNumber(); }
    QString factorA() const { return m_drill.factorA(); }
    QString factorB() const { return m_drill.factorB(); }
    QString product() const { return m_drill.product(); }
    QString answer() const { return m_drill.answer(); }
    bool resultsShown() const { return m_drill.resultsShown(); }
    // The results window while it is open.
    QWidget *resultsWindow() const;
    // The settings window while it is open.
    QWidget *settingsWindow() const;
    // The progress window «Успехи» (F3) while it is open.
    QWidget *progressWindow() const;
    void openProgressWindow();

signals:
    // "НЕТ" in the results window: the program is to end at once.
    void endProgram();
    // The settings window's mail link: the desktop is to open this address.
    void openUrlRequested(const QUrl &url);

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void createControls();
    void createQuestion();
    void createCounters();
    void createVerdictBox();
    void createButtons();
    void placeControls(qreal dpi);
    void connectControls();
    // Takes the options read at the start of the constructor (see there).
    void Form_Load(const OptionsResult &load);
    void setVerdictLine(const QString &text);
    void writeJournalAfterFrame();
    QString spokenAnswerBox() const;
    void describeAnswerBox();
    void showQuestion();
    void showCounters();
    void setBackgroundColor(qint32 bgr);
    // Hands the activation the window manager gave this disabled window on to the child
    // window (or the child's dialog), asking again a few times while it is not taken.
    void passActivationOn(int attempt);

    Options &m_options;
    // The test number, the error count, the question and ResultsShown; the window shows
    // them in Label7, Label8, Text1 and Text2.
    DrillEngine m_drill;

    QLabel *Label1 = nullptr;                 // "Сколько будет:"
    QLineEdit *Text1 = nullptr;               // first factor
    QLabel *Label2 = nullptr;                 // "X"
    QLineEdit *Text2 = nullptr;               // second factor
    QLabel *Label6 = nullptr;                 // "="
    AnswerBox *Text3 = nullptr;               // the answer box
    QLabel *Label5 = nullptr;                 // "Тест №"
    QLabel *Label7 = nullptr;                 // test number
    QLabel *Label3 = nullptr;                 // "Ошибок:"
    QLabel *Label8 = nullptr;                 // error count
    QTextEdit *Text4 = nullptr;               // the verdict line
    QPushButton *Command2 = nullptr;          // the check button
    std::array<QPushButton *, 10> m_keypad{}; // Command1, Command3 .. Command11: digits 1 .. 9, 0
    ClickablePicture *Image1 = nullptr;       // settings picture
    Announcer *m_verdictAnnouncer = nullptr;  // tells a screen reader each verdict and each digit entered

    std::unique_ptr<CuePlayer> MCIWnd1; // wrong-answer cue, sound/bum.wav
    std::unique_ptr<CuePlayer> MCIWnd2; // right-answer cue, sound/Good.wav
    std::unique_ptr<CuePlayer> MCIWnd3; // start cue, sound/hello.wav

    bool m_placed = false;
    bool m_answerCuesPrepared = false; // the answer cues are decoded once the first frame is out
    bool m_loaded = false;             // the first question has been described
    bool m_journalWritePosted = false; // the event that writes the journal's waiting lines is on its way
    QPointer<QWidget> m_resultsWindow;
    QPointer<QWidget> m_settingsWindow;
    JournalRecorder m_journal; // every judged answer goes into journal.csv
    QPointer<QWidget> m_progressWindow;
};
