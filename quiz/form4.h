#pragma once

#include "common/childwindow.h"

class QLabel;
class QPushButton;

// The results window at the end of a series: tests passed, wrong and right answers, and
// the choice to go on ("ДА") or to end the program ("НЕТ"). It disables the main window
// while it is open.
class Form4 : public ChildWindow
{
    Q_OBJECT

public:
    // tests and errors are the main window's counters as they stand now, errors at most
    // tests; lastVerdict, the verdict on the answer that ended the series, is told first to
    // a screen reader.
    Form4(QWidget *mainWindow, int tests, int errors, const QString &lastVerdict = QString());

    void Command1_Click(); // "ДА"
    void Command2_Click(); // "НЕТ"

signals:
    // "НЕТ": the main window is enabled again, and the program is to end at once.
    void endProgram();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void createControls(qreal dpi);
    void Form_Load(int tests, int errors, const QString &lastVerdict);

    QLabel *Label1 = nullptr;        // "Вы прошли :  "
    QLabel *Label2 = nullptr;        // tests passed
    QLabel *Label3 = nullptr;        // "из них:"
    QLabel *Label4 = nullptr;        // "тестов,"
    QLabel *Label5 = nullptr;        // wrong answers
    QLabel *Label6 = nullptr;        // "неправильно !"
    QLabel *Label7 = nullptr;        // "Желаете продолжить ?"
    QLabel *Label8 = nullptr;        // right answers
    QLabel *Label9 = nullptr;        // "правильно !"
    QPushButton *Command1 = nullptr; // "ДА"
    QPushButton *Command2 = nullptr; // "НЕТ"
};
