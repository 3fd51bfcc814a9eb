#include "menubar.h"

#include "menu.h"
#include "toplevelwindow.h"
#include "windowitem.h"

#include <QMenu>
#include <QMenuBar>

QtMenuBar::QtMenuBar(QQuickItem *parent)
    : QQuickItem(parent)
{
    setFlag(ItemHasContents, false);
    connect(this, &QQuickItem::parentChanged, this, &QtMenuBar::updateParent);
}

QQmlListProperty<QtMenu> QtMenuBar::menus()
{
    return QQmlListProperty<QtMenu>(this, nullptr, &QtMenuBar::appendMenu, nullptr, nullptr,
                                    nullptr);
}

void QtMenuBar::appendMenu(QQmlListProperty<QtMenu> *list, QtMenu *menu)
{
    auto *bar = qobject_cast<QtMenuBar *>(list->object);
    if (!bar || !menu)
        return;
    menu->setParent(bar);
    bar->m_menus.append(menu);
    if (bar->m_nativeMenuBar)
        bar->m_nativeMenuBar->addMenu(menu->nativeMenu());
}

void QtMenuBar::componentComplete()
{
    QQuickItem::componentComplete();
    // QML sets the parent object before the bar can listen for it.
    updateParent();
}

void QtMenuBar::updateParent()
{
    auto *windowItem = qobject_cast<QWindowItem *>(parentItem());
    if (!windowItem)
        windowItem = qobject_cast<QWindowItem *>(parent());
    if (windowItem && windowItem->topLevelWindow())
        m_nativeMenuBar = windowItem->topLevelWindow()->menuBar();
    if (m_nativeMenuBar) {
        m_nativeMenuBar->clear();
        for (QtMenu *menu : qAsConst(m_menus))
            m_nativeMenuBar->addMenu(menu->nativeMenu());
    }
}
