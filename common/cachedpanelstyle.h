#pragma once

#include <QImage>
#include <QProxyStyle>

#include <vector>

class QLineEdit;

// The application's style, except that a line edit's panel (its base and its rounded frame)
// is drawn once for each look into a picture, together with the window background at its
// corners, and copied from that picture at every paint after: stroking the antialiased frame
// is most of what repainting a line edit costs. The copy is the same pixels, as the picture
// is drawn by the same style on the same kind of image. The box paints all of itself, so the
// window is not painted beneath it. Where the box is drawn on anything else (a scaled
// painter, a printer) or over a background that is not one colour, it is drawn directly.
class CachedPanelStyle : public QProxyStyle
{
    Q_OBJECT

public:
    // The style lives as long as `owner`.
    explicit CachedPanelStyle(QObject *owner);

    // Draws `box` with this style. The box must not overlap a sibling beneath it, which it
    // paints over.
    void apply(QLineEdit *box);

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;

private:
    struct Panel
    {
        QSize size;
        int state;
        int direction;
        qint64 palette;
        int lineWidth;
        int midLineWidth;
        int features;
        QRgb background;
        QImage::Format format;
        QImage picture;
    };

    void drawPanel(const QStyleOption *option, QPainter *painter, const QWidget *widget) const;

    mutable std::vector<Panel> m_panels;
};
