#include "menu.h"

#include "toplevelwindow.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>

QtMenu::QtMenu(QObject *parent)
    : QtMenuBase(parent)
    , m_menu(new QMenu)
{
    connect(m_menu, &QMenu::aboutToHide, this, &QtMenu::menuClosed);
}

QtMenu::~QtMenu()
{
    delete m_menu;
}

QAction *QtMenu::nativeAction()
{
    return m_menu->menuAction();
}

QString QtMenu::text() const
{
    return m_menu->title();
}

void QtMenu::setText(const QString &text)
{
    m_menu->setTitle(text);
}

void QtMenu::setSelectedIndex(int index)
{
    m_selectedIndex = index;
    const QList<QAction *> actions = m_menu->actions();
    if (index >= 0 && index < actions.size())
        m_menu->setActiveAction(actions.at(index));
    emit selectedIndexChanged();
}

void QtMenu::setHoveredIndex(int index)
{
    m_hoveredIndex = index;
    const QList<QAction *> actions = m_menu->actions();
    if (index >= 0 && index < actions.size())
        m_menu->setActiveAction(actions.at(index));
    emit hoveredIndexChanged();
}

QQmlListProperty<QtMenuBase> QtMenu::menuItems()
{
    return QQmlListProperty<QtMenuBase>(this, nullptr, &QtMenu::appendItem, nullptr, nullptr,
                                        nullptr);
}

void QtMenu::appendItem(QQmlListProperty<QtMenuBase> *list, QtMenuBase *item)
{
    auto *menu = qobject_cast<QtMenu *>(list->object);
    if (!menu || !item)
        return;
    item->setParent(menu);
    menu->m_menuItems.append(item);
    menu->m_menu->addAction(item->nativeAction());
}

int QtMenu::minimumWidth() const
{
    return m_menu->minimumSize().width();
}

void QtMenu::setMinimumWidth(int width)
{
    m_menu->setMinimumWidth(width);
}

void QtMenu::showPopup(qreal x, qreal y, int atActionIndex)
{
    if (m_menu->isVisible())
        return;
    const QList<QAction *> actions = m_menu->actions();
    QAction *atAction = atActionIndex >= 0 && atActionIndex < actions.size()
                            ? actions.at(atActionIndex)
                            : nullptr;

    QWidget *active = QApplication::activeWindow();
    int menuBarHeight = 0;
    if (auto *tlw = qobject_cast<QTopLevelWindow *>(active))
        menuBarHeight = tlw->menuBar()->geometry().height();
    QPoint point(int(x), int(y + menuBarHeight));
    // Without an active window there is nothing to map from: the point is
    // taken as screen coordinates.
    if (active)
        point = active->mapToGlobal(point);

    setHoveredIndex(m_selectedIndex);
    m_menu->popup(point, atAction);
}

void QtMenu::hidePopup()
{
    m_menu->close();
}

void QtMenu::clearMenuItems()
{
    m_menu->clear();
    for (QtMenuBase *item : qAsConst(m_menuItems))
        delete item;
    m_menuItems.clear();
}

void QtMenu::addMenuItem(const QString &text)
{
    auto *item = new QtMenuItem(this);
    item->setText(text);
    m_menuItems.append(item);
    m_menu->addAction(item->nativeAction());
    connect(item->nativeAction(), &QAction::triggered, this, &QtMenu::emitSelected);
    connect(item->nativeAction(), &QAction::hovered, this, &QtMenu::emitHovered);
    if (m_menu->actions().size() == 1)
        emit selectedIndexChanged();
}

QString QtMenu::itemTextAt(int index) const
{
    const QList<QAction *> actions = m_menu->actions();
    if (index >= 0 && index < actions.size())
        return actions.at(index)->text();
    return QString();
}

void QtMenu::emitSelected()
{
    auto *action = qobject_cast<QAction *>(sender());
    if (!action)
        return;
    m_selectedIndex = m_menu->actions().indexOf(action);
    emit selectedIndexChanged();
}

void QtMenu::emitHovered()
{
    auto *action = qobject_cast<QAction *>(sender());
    if (!action)
        return;
    m_hoveredIndex = m_menu->actions().indexOf(action);
    emit hoveredIndexChanged();
}
