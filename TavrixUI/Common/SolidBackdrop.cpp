/*
 * Climbs the parent chain collecting the solid fills beneath a widget, bottom first, until one is
 * opaque. A result therefore starts with an opaque colour; whatever might paint something else in
 * between gives nullopt.
 */
#include "TavrixUI/Common/SolidBackdrop.hpp"

#include <QWidget>

#include <algorithm>

namespace tavrix {

namespace {

bool paintsOverItsChildrensBackdrop(const QWidget& w) {
    return w.autoFillBackground() || w.testAttribute(Qt::WA_StyledBackground) || w.graphicsEffect();
}

// Whether a child stacked under `above` in `parent` is drawn over `area`.
bool lowerSiblingOverlaps(const QWidget& parent, const QWidget& above, const QRect& area) {
    for (const QObject* child : parent.children()) {
        // Children are listed in stacking order, so those after `above` lie over it and do not
        // matter.
        if (child == &above) return false;
        const auto* w = qobject_cast<const QWidget*>(child);
        if (w && !w->isWindow() && w->isVisible() && w->geometry().intersects(area)) return true;
    }
    return false;
}

} // namespace

std::optional<std::vector<QColor>> solidBackdropOf(const QWidget& widget) {
    if (widget.isWindow() || widget.graphicsEffect()) return std::nullopt;
    std::vector<QColor> fills;
    const QWidget* child = &widget;
    QRect area = widget.geometry();
    // `area` is kept in the coordinates of `p`: a widget at (5, 5) in a panel at (10, 20) lies at
    // (15, 25) in the panel's parent.
    for (const QWidget* p = widget.parentWidget(); p; child = p, area.translate(p->pos()), p = p->parentWidget()) {
        const auto* backdrop = dynamic_cast<const SolidBackdrop*>(p);
        if (!backdrop || paintsOverItsChildrensBackdrop(*p) || lowerSiblingOverlaps(*p, *child, area))
            return std::nullopt;
        std::optional<std::vector<QColor>> own = backdrop->fillsUnder(area);
        if (!own) return std::nullopt;
        const auto opaque = std::find_if(own->rbegin(), own->rend(), [](const QColor& c) { return c.alpha() == 255; });
        // Fills hidden under the topmost opaque one are dropped: of opaque, translucent, opaque,
        // translucent, the last two remain. They go in front because an ancestor paints below its
        // descendants.
        fills.insert(fills.begin(), opaque == own->rend() ? own->begin() : std::prev(opaque.base()), own->end());
        if (opaque != own->rend()) return fills;
        if (p->isWindow()) return std::nullopt;
    }
    return std::nullopt;
}

} // namespace tavrix
