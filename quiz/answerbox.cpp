#include "quiz/answerbox.h"

#include <QFocusEvent>
#include <QKeyEvent>

#include <algorithm>

AnswerBox::AnswerBox(QWidget *parent)
    : QLineEdit(parent)
{
    // The length limit counts UTF-16 units, so a character outside the basic plane typed or
    // put into a box with one place left would leave half of it behind, at the end or, with
    // the caret at the start, before the entry. Drop that half.
    connect(this, &QLineEdit::textChanged, this, [this](const QString &text) {
        QString whole;
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
                whole.append(text.mid(i, 2));
                ++i;
            } else if (!text.at(i).isSurrogate()) {
                whole.append(text.at(i));
            }
        }
        if (whole != text) {
            const int caret = cursorPosition();
            setText(whole);
            setCursorPosition(std::min(caret, int(whole.size())));
        }
    });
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

void AnswerBox::keyPressEvent(QKeyEvent *event)
{
    const QString before = text();
    const QString typed = event->text();
    const bool replacesSelection = hasSelectedText();
    QLineEdit::keyPressEvent(event);
    // A character typed, as the box types one (no Ctrl, Alt or Meta), with no room for it.
    const bool character = !typed.isEmpty() && QChar::isPrint(typed.toUcs4().constFirst())
        && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (character && !replacesSelection && !isReadOnly() && text() == before
        && before.size() + typed.size() > maxLength())
        emit keyRefused();
}
