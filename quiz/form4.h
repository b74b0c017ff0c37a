#pragma once

#include "common/windowlock.h"

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

// The results window at the end of a series: tests passed, wrong and right answers, and
// the choice to go on ("ДА") or to end the program ("НЕТ"). It disables the main window
// while it is open.
class Form4 : public QWidget
{
    Q_OBJECT

public:
    // testsCaption and errorsCaption are the main window's counters as they stand now.
    Form4(QWidget *mainWindow, const QString &testsCaption, const QString &errorsCaption,
          std::function<void()> endProgram);

    void Command1_Click(); // "ДА"
    void Command2_Click(); // "НЕТ"

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void Form_Load(const QString &testsCaption, const QString &errorsCaption);

    QWidget *m_mainWindow;
    WindowLock m_lock;
    std::function<void()> m_endProgram;
    bool m_answered = false;

    QLabel *Label1 = nullptr; // "Вы прошли :  "
    QLabel *Label2 = nullptr; // tests passed
    QLabel *Label3 = nullptr; // "из них:"
    QLabel *Label4 = nullptr; // "тестов,"
    QLabel *Label5 = nullptr; // wrong answers
    QLabel *Label6 = nullptr; // "неправильно !"
    QLabel *Label7 = nullptr; // "Желаете продолжить ?"
    QLabel *Label8 = nullptr; // right answers
    QLabel *Label9 = nullptr; // "правильно !"
    QPushButton *Command1 = nullptr; // "ДА"
    QPushButton *Command2 = nullptr; // "НЕТ"
};
