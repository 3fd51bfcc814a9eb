#pragma once

#include <QPoint>
#include <QQuickItem>

class QWidget;
class QWindow;

// Invisible item through which the QML shell drags and resizes the frameless
// main window. The slots take the pointer position in the coordinates of the
// reporting mouse area; that area travels with the window (or with its bottom
// right corner), so the offset from the anchor is what the window still has
// to follow.
class QMxWindow : public QQuickItem
{
    Q_OBJECT
public:
    explicit QMxWindow(QQuickItem *parent = nullptr);

    // The real top-level window that shows item: the widget window around a
    // QQuickWidget, or the Qt Quick window itself. Exactly one of the two
    // results is set when a window is found.
    static bool targetWindow(const QQuickItem *item, QWidget **widget, QWindow **window);

public slots:
    void resetMove();
    void resetResize();
    void dragPointMove(int x, int y);
    void dragPointResize(int x, int y);

private:
    bool moving = false;
    // Starts idle like the move drag: the first resize drag records its
    // anchor before the window follows.
    bool resizing = false;
    QPoint moveAnchor;
    QPoint resizeAnchor;
};
