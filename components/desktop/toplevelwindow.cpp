#include "toplevelwindow.h"

#include <QGuiApplication>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QResizeEvent>
#include <QScreen>

QTopLevelWindow::QTopLevelWindow()
    : QMainWindow(nullptr)
    , m_view(new QQuickWidget)
{
    setVisible(false);
    setCentralWidget(m_view);
    setAttribute(Qt::WA_DeleteOnClose);
}

QTopLevelWindow::~QTopLevelWindow()
{
    // The child windows are deleted by the widget base, after the set is
    // gone: they must not report back to it.
    for (QTopLevelWindow *child : qAsConst(m_childWindows))
        disconnect(child, &QObject::destroyed, this, nullptr);
    m_childWindows.clear();
    // The items shown here belong to the QML that declared them; take them
    // out before the view's window goes, so they survive this window.
    if (QQuickWindow *qw = m_view->quickWindow()) {
        const auto children = qw->contentItem()->childItems();
        for (QQuickItem *child : children)
            child->setParentItem(nullptr);
    }
}

void QTopLevelWindow::registerChildWindow(QTopLevelWindow *child)
{
    if (!m_childWindows.contains(child)) {
        m_childWindows.insert(child);
        // Drop the child from the set when it goes, so hiding never touches
        // a deleted window.
        connect(child, &QObject::destroyed, this,
                [this, child] { m_childWindows.remove(child); });
    }
    child->setParent(this);
}

void QTopLevelWindow::hideChildWindows()
{
    for (QTopLevelWindow *child : qAsConst(m_childWindows))
        child->setVisible(false);
}

void QTopLevelWindow::initPosition()
{
    if (!m_positionIsDefined)
        centerOnParent();
    for (QTopLevelWindow *child : qAsConst(m_childWindows))
        child->initPosition();
}

void QTopLevelWindow::setWindowFlags(Qt::WindowFlags flags)
{
    QWidget::setWindowFlags(flags | Qt::Window);
}

void QTopLevelWindow::setWindowPosition(int x, int y)
{
    m_positionIsDefined = true;
    move(x, y);
}

void QTopLevelWindow::centerOnParent()
{
    QRect area;
    if (parentWidget()) {
        area = parentWidget()->geometry();
    } else if (QScreen *screen = QGuiApplication::primaryScreen()) {
        area = screen->geometry();
    }
    const QPoint centre((area.left() + area.right()) / 2, (area.top() + area.bottom()) / 2);
    QRect g = geometry();
    g.moveCenter(centre);
    setGeometry(g);
}

bool QTopLevelWindow::event(QEvent *e)
{
    switch (e->type()) {
    case QEvent::Resize:
        emit sizeChanged(static_cast<QResizeEvent *>(e)->size());
        break;
    case QEvent::Show:
        emit visibilityChanged();
        break;
    case QEvent::Hide:
        hideChildWindows();
        emit visibilityChanged();
        break;
    case QEvent::ParentChange:
        setAttribute(Qt::WA_DeleteOnClose, !parentWidget());
        break;
    case QEvent::WindowStateChange:
        emit windowStateChanged();
        break;
    default:
        break;
    }
    return QMainWindow::event(e);
}
