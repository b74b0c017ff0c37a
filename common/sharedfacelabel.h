#pragma once

#include "common/sharedface.h"

#include <QLabel>

// A label whose caption is drawn from a face the window has loaded at another size (see
// SharedFace), so that showing it costs no font set-up of its own. It looks and reads as
// the QLabel it is; a caption the shared face cannot draw the same way is drawn by QLabel.
class SharedFaceLabel : public QLabel
{
    Q_OBJECT

public:
    SharedFaceLabel(const QString &caption, QWidget *parent);

    // `source`: a font of the window in use anyway, of the same family and weight.
    void drawFromFace(const QFont &source);

    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // True when the caption is one the shared face draws: plain text without frame, margin or
    // indent; `m_face` is then made for the label's font.
    bool sharesFace() const;

    QFont m_source;
    mutable SharedFace m_face;
    bool m_shared = false;
};
