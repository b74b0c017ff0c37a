/*
 * Turns a share of errors into a cell colour by blending neighbouring steps of a fixed scale, and
 * picks a readable text colour for it.
 */
#include "progress/errorscale.h"

#include "common/colors.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Nine steps, lightest first (the "yellow, orange, red" sequential scale of map makers).
constexpr std::array<QRgb, 9> kSteps = {0xffffcc, 0xffeda0, 0xfed976, 0xfeb24c, 0xfd8d3c,
                                        0xfc4e2a, 0xe31a1c, 0xbd0026, 0x800026};

} // namespace

QColor errorShareColor(double share)
{
    // A share of 0.3 gives position 2.4: four tenths of the way from step 2 to step 3, which is
    // the colour (254, 201, 101).
    const double position = std::clamp(share, 0.0, 1.0) * double(kSteps.size() - 1);
    const auto low = size_t(std::floor(position));
    // At a share of 1 `low` is already the last step, so `high` must stop there too.
    const size_t high = std::min(low + 1, kSteps.size() - 1);
    const double t = position - double(low);
    const QColor a(kSteps[low]), b(kSteps[high]);
    return QColor::fromRgb(int(std::lround(a.red() + (b.red() - a.red()) * t)),
                           int(std::lround(a.green() + (b.green() - a.green()) * t)),
                           int(std::lround(a.blue() + (b.blue() - a.blue()) * t)));
}

QColor untriedColor()
{
    return QColor(0xd9, 0xd9, 0xd9);
}

QColor textColorOn(const QColor &background)
{
    const QColor black(Qt::black);
    const QColor white(Qt::white);
    // A tie goes to black.
    return contrastRatio(background, black) >= contrastRatio(background, white) ? black : white;
}
