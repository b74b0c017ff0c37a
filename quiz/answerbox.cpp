#include "quiz/answerbox.h"

#include <QFocusEvent>

AnswerBox::AnswerBox(QWidget *parent)
    : QLineEdit(parent)
{
}

void AnswerBox::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    m_focusedByClick = event->reason() == Qt::MouseFocusReason;
    emit gotFocus();
}

void AnswerBox::mousePressEvent(QMouseEvent *event)
{
    QLineEdit::mousePressEvent(event);
    // The click that brought the focus has just moved the caret; put it back.
    if (m_focusedByClick) {
        m_focusedByClick = false;
        emit gotFocus();
    }
}
