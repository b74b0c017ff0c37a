/*
 * Reroutes digit and Backspace presses from watched buttons to the answer box: an event filter
 * tests the key and sends the box a copy.
 */
#include "quiz/answerkeys.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWidget>

bool isAnswerKey(const QKeyEvent &event)
{
    if (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    if (event.key() == Qt::Key_Backspace)
        return true;
    const QString text = event.text();
    // The size test comes first because keys such as Shift carry empty text, on which front() is
    // invalid.
    return text.size() == 1 && text.front() >= QLatin1Char('0') && text.front() <= QLatin1Char('9');
}

AnswerKeys::AnswerKeys(QLineEdit *answerBox, QObject *parent)
    : QObject(parent)
    , m_answerBox(answerBox)
{
}

void AnswerKeys::watch(QWidget *button)
{
    button->installEventFilter(this);
}

bool AnswerKeys::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || !m_answerBox)
        return QObject::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    if (!isAnswerKey(*key))
        return false;
    QKeyEvent typed(QEvent::KeyPress, key->key(), key->modifiers(), key->text(), key->isAutoRepeat(),
                    ushort(key->count()));
    const QString before = m_answerBox->text();
    QCoreApplication::sendEvent(m_answerBox, &typed);
    // Handling the key could delete the box, so the QPointer is tested again; Backspace with the
    // caret at 0 changes nothing and emits nothing.
    if (m_answerBox && m_answerBox->text() != before)
        emit entryChanged();
    return true;
}
