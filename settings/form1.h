#pragma once

#include "common/childwindow.h"
#include "core/options.h"

#include <QColor>
#include <QString>
#include <QUrl>

class ClickablePicture;
class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class SeriesSlider;

// The settings window: the three sound switches, the number of tests in a series and the
// main window's colour, written to option.dat on leaving. It also holds the about message
// and the link for a letter to the author, and disables the main window while it is open.
class Form1 : public ChildWindow
{
    Q_OBJECT

public:
    // options are changed in place and are in force at once.
    Form1(QWidget *mainWindow, Options &options);

    void Command1_Click(); // "Настроить цвет фона"
    void Image1_Click();   // the exit picture: save and leave
    void Image2_Click();   // the about picture
    void Label1_Click();   // the mail link "Написать автору"
    void Slider1_Change(int position);

signals:
    // A colour was chosen: the main window takes it at once.
    void backgroundChosen(qint32 bgr);
    // The mail link was followed: the desktop is to open this mailto: address. Nothing is
    // told to the pupil either way, so the window does not wait for the outcome.
    void openUrlRequested(const QUrl &url);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    // Leaving: option.dat written.
    void aboutToLeave() override;

private:
    void createControls();
    void createSoundFrame();
    void createSeriesFrame();
    void createOtherControls();
    void placeControls();
    void connectControls();
    void Form_Load();

    Options &m_options;
    QColor m_dialogColor{Qt::black}; // where the colour dialog starts: the last colour confirmed here

    QString AboutText; // the about message, built afresh each time it is shown

    QGroupBox *Frame1 = nullptr;        // "Настройка звукового сопровождения"
    QCheckBox *Check1 = nullptr;        // start cue switch
    QCheckBox *Check2 = nullptr;        // wrong-answer cue switch
    QCheckBox *Check3 = nullptr;        // right-answer cue switch
    QGroupBox *Frame2 = nullptr;        // "Количество тестов"
    QLabel *Label2 = nullptr;           // the counts written under the slider's positions
    QLabel *Label3 = nullptr;           // a thin strip in the frame, its caption cut off
    SeriesSlider *Slider1 = nullptr;    // tests in a series, by position 1 .. 10
    QPushButton *Command1 = nullptr;    // "Настроить цвет фона"
    ClickablePicture *Label1 = nullptr; // the mail link "Написать автору"
    ClickablePicture *Image2 = nullptr; // about picture
    ClickablePicture *Image1 = nullptr; // exit picture
};
