/*
 * Paints a line edit's panel by finding a ready picture of its current look and copying it,
 * rendering that picture on a miss. apply() puts a box under this style; drawPrimitive then
 * diverts that box's panel to drawPanel and passes the rest to the base style. drawPanel draws
 * straight onto the target when a copy could differ, and otherwise goes through m_panels, which
 * the boxes of one style object share and which const paint calls modify.
 */
#include "common/cachedpanelstyle.h"

#include <QApplication>
#include <QLineEdit>
#include <QPaintEngine>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOptionFrame>

#include <algorithm>
#include <cmath>

namespace {

// A few boxes in a few looks each (with and without the focus, enabled or not).
constexpr size_t kMostPanels = 16;

bool isWhole(qreal value)
{
    return value == std::floor(value);
}

} // namespace

// A fresh instance of the application's style, because QProxyStyle takes ownership of its base and
// would otherwise take over the one the application uses.
CachedPanelStyle::CachedPanelStyle(QObject *owner)
    : QProxyStyle(QStyleFactory::create(QApplication::style()->name()))
{
    setParent(owner);
}

void CachedPanelStyle::apply(QLineEdit *box)
{
    // A widget does not own the style set on it, so the owner given to the constructor must
    // outlive the box.
    box->setStyle(this);
    // Qt no longer paints the window beneath the box, so both paths of drawPanel must fill the
    // whole rectangle, corners included.
    box->setAttribute(Qt::WA_OpaquePaintEvent);
}

void CachedPanelStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                                     const QWidget *widget) const
{
    if (element == PE_PanelLineEdit && widget && widget->style() == this)
        drawPanel(option, painter, widget);
    else
        QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void CachedPanelStyle::drawPanel(const QStyleOption *option, QPainter *painter, const QWidget *widget) const
{
    // What the window paints beneath the box, where it is not covered by the panel.
    const QWidget *parent = widget->parentWidget();
    // Without a parent the brush is NoBrush, which fails the solid pattern test below and leads to
    // direct drawing.
    const QBrush beneath = parent ? parent->palette().brush(parent->backgroundRole()) : QBrush(Qt::NoBrush);
    const auto *frame = qstyleoption_cast<const QStyleOptionFrame *>(option);
    const QPaintEngine *engine = painter->paintEngine();
    const QPaintDevice *device = engine ? engine->paintDevice() : nullptr;
    const QTransform transform = painter->deviceTransform();
    // The corner in device pixels: (10, 20) can be copied exactly, while (10.5, 20) would need
    // resampling and is drawn directly.
    const QPointF origin = transform.map(QPointF(option->rect.topLeft()));
    // A copy of an image of the target's own pixel format, pixel for pixel, is the same as
    // drawing there; anything else is drawn there.
    const bool copied = frame && device && device->devType() == QInternal::Image && beneath.style() == Qt::SolidPattern
        && beneath.isOpaque() && transform.type() <= QTransform::TxTranslate && isWhole(origin.x())
        && isWhole(origin.y()) && painter->device()->devicePixelRatio() == 1 && painter->opacity() == 1
        && painter->compositionMode() == QPainter::CompositionMode_SourceOver;
    if (!copied) {
        painter->save();
        // Lines a patterned brush up with the parent's own: for a box at (30, 40) the origin
        // becomes (-30, -40), the parent's top left corner.
        painter->setBrushOrigin(-widget->pos());
        painter->fillRect(option->rect, beneath);
        painter->restore();
        QProxyStyle::drawPrimitive(PE_PanelLineEdit, option, painter, widget);
        return;
    }

    const QImage::Format format = static_cast<const QImage *>(device)->format();
    const QRgb background = beneath.color().rgba();
    const qint64 palette = option->palette.cacheKey();
    // Whatever changes the panel's pixels must be compared here, or a box would get the picture of
    // another look.
    const auto same = [&](const Panel &p) {
        return p.size == option->rect.size() && p.state == int(option->state) && p.direction == option->direction
            && p.palette == palette && p.lineWidth == frame->lineWidth && p.midLineWidth == frame->midLineWidth
            && p.features == int(frame->features) && p.background == background && p.format == format;
    };
    auto found = std::find_if(m_panels.begin(), m_panels.end(), same);
    if (found == m_panels.end()) {
        // Drops the picture added first, not the one least used, before adding, so the cache stays
        // within kMostPanels.
        if (m_panels.size() >= kMostPanels)
            m_panels.erase(m_panels.begin());
        QImage picture(option->rect.size(), format);
        picture.fill(beneath.color());
        {
            // The state the box's painter has when the style draws into it.
            QPainter p(&picture);
            p.setPen(painter->pen());
            p.setBrush(painter->brush());
            p.setFont(painter->font());
            p.setRenderHints(painter->renderHints());
            p.setBackground(painter->background());
            p.setBackgroundMode(painter->backgroundMode());
            // Moves the rectangle's corner to the picture's (0, 0), wherever the box has it.
            p.translate(-option->rect.topLeft());
            p.setBrushOrigin(painter->brushOrigin());
            QProxyStyle::drawPrimitive(PE_PanelLineEdit, option, &p, widget);
        }
        // The inner block has ended the painter, so nothing paints on the picture when it is
        // moved; the values follow the field order of Panel.
        m_panels.push_back(Panel{option->rect.size(), int(option->state), int(option->direction), palette,
                                 frame->lineWidth, frame->midLineWidth, int(frame->features), background, format,
                                 std::move(picture)});
        // Erasing and appending invalidate the earlier iterator.
        found = std::prev(m_panels.end());
    }
    painter->drawImage(option->rect.topLeft(), found->picture);
}
