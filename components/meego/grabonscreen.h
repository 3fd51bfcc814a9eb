#pragma once

#include <QQuickItem>
#include <QQuickItemGrabResult>
#include <QQuickRenderControl>
#include <QQuickWindow>
#include <QSharedPointer>

// Takes `item`, shown in `window`, as an image of `size`. A grab needs a
// window on screen (for a view inside a widget, the widget's window, which
// may not exist yet): until there is one nothing is taken, and `retry` is
// called again after each frame of `window`.
template <typename Receiver>
QSharedPointer<QQuickItemGrabResult> grabOnScreen(QQuickWindow *window, QQuickItem *item, const QSize &size,
                                                  Receiver *receiver, void (Receiver::*retry)())
{
    QWindow *shown = QQuickRenderControl::renderWindowFor(window);
    if (!shown)
        shown = window;
    if (!shown->isVisible()) {
        QObject::connect(window, &QQuickWindow::afterRendering, receiver, retry,
                         Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
        return {};
    }
    QObject::disconnect(window, &QQuickWindow::afterRendering, receiver, retry);
    return item->grabToImage(size);
}
