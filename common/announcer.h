#pragma once

#include <QString>
#include <QWidget>

// Tells a screen reader something while the focus stays where it is, such as the verdict
// after a check while the pupil goes on typing in the answer box. It is a notification to
// assistive technology that shows again with each message, which Orca speaks at once;
// changes of a focused control's name or description reach Orca empty with Qt 6.4. It draws
// nothing and has no size.
class Announcer : public QWidget
{
    Q_OBJECT

public:
    explicit Announcer(QWidget *parent);

    void announce(const QString &message);
    QString message() const { return m_message; }

private:
    QString m_message;
};
