#include "windowitem.h"

#include "toplevelwindow.h"

#include <QApplication>
#include <QMenuBar>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QTimer>

QWindowItem::QWindowItem(QTopLevelWindow *window)
    : QQuickItem(nullptr)
    , m_window(window ? window : new QTopLevelWindow)
{
    connect(m_window, &QTopLevelWindow::visibilityChanged, this, &QWindowItem::visibilityChanged);
    connect(m_window, &QTopLevelWindow::windowStateChanged, this, &QWindowItem::windowStateChanged);
    connect(m_window, &QTopLevelWindow::sizeChanged, this, &QWindowItem::updateSize);
    connect(qApp, &QCoreApplication::aboutToQuit, m_window, &QWidget::close);
    m_window->view()->setResizeMode(QQuickWidget::SizeRootObjectToView);
    // Moves of the window reach x and y bindings through the filter.
    m_window->installEventFilter(this);
}

QWindowItem::~QWindowItem()
{
    if (m_window)
        m_window->removeEventFilter(this);
}

void QWindowItem::componentComplete()
{
    if (m_window) {
        for (QQuickItem *p = parentItem(); p; p = p->parentItem()) {
            if (auto *outer = qobject_cast<QWindowItem *>(p)) {
                if (outer->topLevelWindow())
                    outer->topLevelWindow()->registerChildWindow(m_window);
                break;
            }
        }
        if (QQuickWindow *qw = m_window->view()->quickWindow())
            setParentItem(qw->contentItem());
        if (!m_window->parentWidget())
            m_window->initPosition();
    }
    QQuickItem::componentComplete();
    if (m_delayedVisible && m_window) {
        m_window->setWindowFlags(m_window->windowFlags());
        showDeferred();
    }
}

void QWindowItem::showDeferred()
{
    QTimer::singleShot(1, m_window.data(), SLOT(show()));
}

bool QWindowItem::eventFilter(QObject *, QEvent *event)
{
    if (event->type() == QEvent::Move)
        emit positionChanged();
    else if (event->type() == QEvent::Resize)
        emit sizeChanged();
    return false;
}

void QWindowItem::updateSize(QSize newSize)
{
    QQuickItem::setSize(QSizeF(newSize.width(), newSize.height()));
    emit sizeChanged();
}

int QWindowItem::menuBarAllowance() const
{
    if (!m_window)
        return 0;
    const int h = m_window->menuBar()->sizeHint().height();
    return h ? h + 1 : 0;
}

int QWindowItem::x() const { return m_window ? m_window->x() : 0; }
int QWindowItem::y() const { return m_window ? m_window->y() : 0; }
int QWindowItem::height() const { return m_window ? m_window->geometry().height() : 0; }
int QWindowItem::width() const { return m_window ? m_window->geometry().width() : 0; }
int QWindowItem::minimumHeight() const { return m_window ? m_window->minimumHeight() : 0; }
int QWindowItem::maximumHeight() const { return m_window ? m_window->maximumHeight() : 0; }
int QWindowItem::minimumWidth() const { return m_window ? m_window->minimumWidth() : 0; }
int QWindowItem::maximumWidth() const { return m_window ? m_window->maximumWidth() : 0; }
bool QWindowItem::isVisible() const { return m_window && m_window->isVisible(); }

bool QWindowItem::windowDecoration() const
{
    return m_window && !(m_window->windowFlags() & Qt::FramelessWindowHint);
}

bool QWindowItem::modal() const
{
    return m_window && m_window->windowModality() != Qt::NonModal;
}

Qt::WindowState QWindowItem::windowState() const
{
    if (!m_window)
        return Qt::WindowNoState;
    return Qt::WindowState(int(m_window->windowState() & ~Qt::WindowActive));
}

QString QWindowItem::title() const
{
    return m_window ? m_window->windowTitle() : QString();
}

void QWindowItem::setX(int x)
{
    if (m_window)
        m_window->setWindowPosition(x, m_window->y());
}

void QWindowItem::setY(int y)
{
    if (m_window)
        m_window->setWindowPosition(m_window->x(), y);
}

void QWindowItem::setHeight(int h)
{
    if (!m_window)
        return;
    m_window->resize(m_window->width(), h + menuBarAllowance());
    QQuickItem::setHeight(h);
}

void QWindowItem::setWidth(int w)
{
    if (!m_window)
        return;
    m_window->resize(w, m_window->height());
    QQuickItem::setWidth(w);
}

void QWindowItem::setMinimumHeight(int h)
{
    if (m_window)
        m_window->setMinimumHeight(h + menuBarAllowance());
}

void QWindowItem::setMaximumHeight(int h)
{
    if (m_window)
        m_window->setMaximumHeight(h + menuBarAllowance());
}

void QWindowItem::setMinimumWidth(int w)
{
    if (m_window)
        m_window->setMinimumWidth(w);
}

void QWindowItem::setMaximumWidth(int w)
{
    if (m_window)
        m_window->setMaximumWidth(w);
}

void QWindowItem::setVisible(bool visible)
{
    if (!m_window)
        return;
    m_window->setWindowFlags(m_window->windowFlags());
    if (visible) {
        if (isComponentComplete())
            showDeferred();
        else
            m_delayedVisible = true;
    } else {
        m_window->setVisible(false);
    }
}

void QWindowItem::setWindowDecoration(bool decoration)
{
    if (!m_window)
        return;
    const bool wasVisible = m_window->isVisible();
    const Qt::WindowFlags flags = m_window->windowFlags();
    m_window->setWindowFlags(decoration ? flags & ~Qt::FramelessWindowHint
                                        : flags | Qt::FramelessWindowHint);
    if (wasVisible)
        m_window->setVisible(true);
    emit windowDecorationChanged();
}

void QWindowItem::setModal(bool modal)
{
    if (!m_window)
        return;
    const bool wasVisible = m_window->isVisible();
    m_window->setVisible(false);
    m_window->setWindowModality(modal ? Qt::WindowModal : Qt::NonModal);
    const Qt::WindowFlags flags = m_window->windowFlags();
    m_window->setWindowFlags(modal ? flags | Qt::WindowStaysOnTopHint
                                   : flags & ~Qt::WindowStaysOnTopHint);
    if (wasVisible)
        m_window->setVisible(true);
    emit modalityChanged();
}

void QWindowItem::setClose(bool close)
{
    if (close && m_window)
        m_window->close();
}

void QWindowItem::setWindowState(Qt::WindowState state)
{
    if (m_window)
        m_window->setWindowState(state);
}

void QWindowItem::setTitle(const QString &title)
{
    if (m_window)
        m_window->setWindowTitle(title);
    emit titleChanged();
}
