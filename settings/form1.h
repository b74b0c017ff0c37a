#pragma once

#include "common/windowlock.h"
#include "settings/options.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>

class ClickablePicture;
class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class SeriesSlider;
class QUrl;

// The settings window: the three sound switches, the number of tests in a series and the
// main window's colour, written to option.dat on leaving. It also holds the about message
// and the link for a letter to the author, and disables the main window while it is open.
class Form1 : public QWidget
{
    Q_OBJECT

public:
    // options are changed in place and are in force at once; setMainBackground recolours
    // the main window as soon as a colour is chosen.
    Form1(QWidget *mainWindow, Options &options, std::function<void(qint32 bgr)> setMainBackground);

    // Shows the window, then disables the main window until the settings are left.
    void open();

    // What hands the mail link to the desktop; QDesktopServices::openUrl unless replaced.
    void setUrlOpener(std::function<bool(const QUrl &)> openUrl);

    void Command1_Click(); // "Настроить цвет фона"
    void Image1_Click();   // the exit picture: save and leave
    void Image2_Click();   // the about picture
    void Label1_Click();   // the mail link "Написать автору"
    void Slider1_Change(int position);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void createControls();
    void placeControls();
    void connectControls();
    void Form_Load();
    void leave();

    QWidget *m_mainWindow;
    Options &m_options;
    std::function<void(qint32)> m_setMainBackground;
    std::function<bool(const QUrl &)> m_openUrl;
    WindowLock m_lock;
    QColor m_dialogColor{Qt::black}; // where the colour dialog starts: the last colour confirmed here
    bool m_left = false;             // the settings have been saved and the main window enabled

    QString AboutText; // the about message, built afresh each time it is shown

    QGroupBox *Frame1 = nullptr;  // "Настройка звукового сопровождения"
    QCheckBox *Check1 = nullptr;  // start cue switch
    QCheckBox *Check2 = nullptr;  // wrong-answer cue switch
    QCheckBox *Check3 = nullptr;  // right-answer cue switch
    QGroupBox *Frame2 = nullptr;  // "Количество тестов"
    QLabel *Label2 = nullptr;     // the counts written under the slider's positions
    QLabel *Label3 = nullptr;     // a thin strip in the frame, its caption cut off
    SeriesSlider *Slider1 = nullptr;   // tests in a series, by position 1 .. 10
    QPushButton *Command1 = nullptr; // "Настроить цвет фона"
    ClickablePicture *Label1 = nullptr; // the mail link "Написать автору"
    ClickablePicture *Image2 = nullptr; // about picture
    ClickablePicture *Image1 = nullptr; // exit picture
};
