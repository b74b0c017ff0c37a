#pragma once

#include <QLineEdit>

// The answer box. It never keeps half a character, it reports every gain of focus and every character it had no room
// for, and it lets its owner have the last word on the caret: Qt selects the whole text when focus arrives by Tab and
// places the caret under the pointer when it arrives by a click, after the focus handler has run.
class AnswerBox : public QLineEdit
{
    Q_OBJECT

public:
    explicit AnswerBox(QWidget *parent = nullptr);

signals:
    void gotFocus();
    // A character was typed while the box had no room for it, so nothing changed.
    void keyRefused();

protected:
    void focusInEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    bool m_focusedByClick = false;
};
