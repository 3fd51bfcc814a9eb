#include "windowmodel.h"

#include <QApplication>
#include <QQuickRenderControl>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QWidget>

QMxWindow::QMxWindow(QQuickItem *parent) : QQuickItem(parent)
{
    const QWidgetList widgets = QApplication::topLevelWidgets();
    for (QWidget *w : widgets) {
        const Qt::WindowFlags flags = w->windowFlags();
        if (flags & Qt::FramelessWindowHint)
            continue;
        // Changing the flags re-creates the native window and hides it; a
        // window the user already sees must not vanish because its frame went.
        const bool wasVisible = w->isVisible();
        w->setWindowFlags(flags | Qt::FramelessWindowHint);
        if (wasVisible)
            w->show();
    }
}

static QWidget *widgetForWindow(const QWindow *window)
{
    const QWidgetList widgets = QApplication::topLevelWidgets();
    for (QWidget *w : widgets) {
        if (w->windowHandle() == window)
            return w;
    }
    return nullptr;
}

bool QMxWindow::targetWindow(const QQuickItem *item, QWidget **widget, QWindow **window)
{
    *widget = nullptr;
    *window = nullptr;
    QQuickWindow *quickWindow = item ? item->window() : nullptr;
    if (!quickWindow)
        return false;

    if (QWindow *render = QQuickRenderControl::renderWindowFor(quickWindow)) {
        if (QWidget *w = widgetForWindow(render))
            *widget = w;
        else
            *window = render;
        return true;
    }
    // A QQuickWidget whose top-level widget has no native window yet still
    // has a widget to move; its offscreen Qt Quick window must never be used.
    const QWidgetList all = QApplication::allWidgets();
    for (QWidget *w : all) {
        auto *view = qobject_cast<QQuickWidget *>(w);
        if (view && view->quickWindow() == quickWindow) {
            *widget = view->window();
            return true;
        }
    }
    if (QWidget *w = widgetForWindow(quickWindow))
        *widget = w;
    else
        *window = quickWindow;
    return true;
}

void QMxWindow::resetMove()
{
    moving = false;
}

void QMxWindow::resetResize()
{
    resizing = false;
}

void QMxWindow::dragPointMove(int x, int y)
{
    if (!moving) {
        moving = true;
        moveAnchor = QPoint(x, y);
        return;
    }
    QWidget *widget;
    QWindow *window;
    if (!targetWindow(this, &widget, &window)) {
        qWarning("QMxWindow: no window to move");
        return;
    }
    const QPoint offset(x - moveAnchor.x(), y - moveAnchor.y());
    if (widget)
        widget->move(widget->pos() + offset);
    else
        window->setFramePosition(window->framePosition() + offset);
}

void QMxWindow::dragPointResize(int x, int y)
{
    if (!resizing) {
        resizing = true;
        resizeAnchor = QPoint(x, y);
        return;
    }
    QWidget *widget;
    QWindow *window;
    if (!targetWindow(this, &widget, &window)) {
        qWarning("QMxWindow: no window to resize");
        return;
    }
    const int dx = x - resizeAnchor.x();
    const int dy = y - resizeAnchor.y();
    if (widget) {
        const QSize size = widget->geometry().size();
        widget->resize(size.width() + dx, size.height() + dy);
    } else {
        // A bare window does not keep its own limits the way a widget does.
        const QSize size = window->geometry().size();
        const QSize wanted(size.width() + dx, size.height() + dy);
        window->resize(wanted.expandedTo(window->minimumSize()).boundedTo(window->maximumSize()));
    }
}
