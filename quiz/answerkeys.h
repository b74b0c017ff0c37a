#pragma once

#include <QObject>
#include <QPointer>

class QKeyEvent;
class QLineEdit;
class QWidget;

// Whether a key belongs in the answer box wherever it is typed: a digit, or Backspace, with
// no Ctrl, Alt or Meta held.
bool isAnswerKey(const QKeyEvent &event);

// Sends the digits and Backspace typed on the buttons it watches to the answer box, which
// takes them under its own rules (at most two characters, at its caret), as if they had been
// typed there. Once a results window has been shown, a check leaves the focus on the button
// that ran it; without this, an answer typed next would be lost on the button. The focus
// stays where it is, and every other key (Enter, Space, Tab) is the button's as before.
class AnswerKeys : public QObject
{
    Q_OBJECT

public:
    AnswerKeys(QLineEdit *answerBox, QObject *parent);

    void watch(QWidget *button);

signals:
    // A key passed on changed what the box holds (a screen reader, whose focus is on the
    // button, is told the new entry).
    void entryChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QLineEdit> m_answerBox;
};
