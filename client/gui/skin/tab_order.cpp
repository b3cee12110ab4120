/*
 * Collects the Tab stops of each area, sorts them by position in the window and links neighbours
 * with setTabOrder.
 */
#include "gui/skin/tab_order.h"

#include <QWidget>

#include <algorithm>

namespace {

// A widget with a focus proxy is left out, since its focus goes to the proxy.
bool TakesTab(const QWidget *widget) {
    return (widget->focusPolicy() & Qt::TabFocus) && !widget->focusProxy();
}

QList<QWidget *> StopsInReadingOrder(QWidget *window, QWidget *area) {
    QList<QWidget *> stops;
    if (TakesTab(area))
        stops << area;
    // The window test skips children in separate windows, for which mapTo(window) would be
    // invalid.
    for (QWidget *child : area->findChildren<QWidget *>())
        if (TakesTab(child) && child->window() == window)
            stops << child;
    std::stable_sort(stops.begin(), stops.end(), [window](const QWidget *a, const QWidget *b) {
        const QPoint pa = a->mapTo(window, QPoint(0, 0));
        const QPoint pb = b->mapTo(window, QPoint(0, 0));
        return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
    });
    return stops;
}

} // namespace

void ChainTabStops(QWidget *window, const QList<QWidget *> &areas) {
    QList<QWidget *> chain;
    for (QWidget *area : areas)
        for (QWidget *stop : StopsInReadingOrder(window, area))
            if (!chain.contains(stop))
                chain << stop;
    // Stops A, B, C give the pairs A-B and B-C; fewer than two stops give none.
    for (qsizetype i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain[i - 1], chain[i]);
}
