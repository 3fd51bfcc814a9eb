#include "buttongroup.h"

#include <QMetaObject>

QMxButtonGroup::QMxButtonGroup(QQuickItem *parent) : QQuickItem(parent) {}

bool QMxButtonGroup::isCheckableItem(const QObject *item)
{
    const QMetaObject *mo = item->metaObject();
    return mo->indexOfProperty("checked") >= 0 && mo->indexOfProperty("checkable") >= 0 &&
           mo->indexOfSignal("clicked()") >= 0;
}

void QMxButtonGroup::collectCheckables(QQuickItem *item)
{
    const QList<QQuickItem *> children = item->childItems();
    for (QQuickItem *child : children) {
        if (isCheckableItem(child)) {
            connect(child, SIGNAL(clicked()), this, SLOT(onItemChecked()));
            connect(child, SIGNAL(destroyed()), this, SLOT(onItemDestroyed()));
            m_groupItems.append(child);
            if (child->property("checked").toBool()) {
                if (m_checkedItem)
                    m_checkedItem->setProperty("checked", false);
                m_checkedItem = child;
            }
        } else if (!child->childItems().isEmpty()) {
            collectCheckables(child);
        }
    }
}

void QMxButtonGroup::componentComplete()
{
    QQuickItem::componentComplete();
    collectCheckables(this);
    if (m_checkedItem)
        emit checkedItemChanged(m_checkedItem);
}

void QMxButtonGroup::refresh()
{
    for (QQuickItem *item : qAsConst(m_groupItems)) {
        disconnect(item, SIGNAL(clicked()), this, SLOT(onItemChecked()));
        disconnect(item, SIGNAL(destroyed()), this, SLOT(onItemDestroyed()));
    }
    m_groupItems.clear();
    QQuickItem *old = m_checkedItem;
    m_checkedItem = nullptr;
    collectCheckables(this);
    if (m_checkedItem != old)
        emit checkedItemChanged(m_checkedItem);
}

void QMxButtonGroup::onItemChecked()
{
    auto *item = qobject_cast<QQuickItem *>(sender());
    if (!item || !item->property("checkable").toBool())
        return;
    if (item->property("checked").toBool()) {
        if (m_checkedItem && m_checkedItem != item)
            m_checkedItem->setProperty("checked", false);
        m_checkedItem = item;
        emit checkedItemChanged(item);
    } else if (m_allowNoChecked) {
        m_checkedItem = nullptr;
        emit checkedItemChanged(nullptr);
    } else if (m_checkedItem) {
        // A click cannot leave the group empty.
        m_checkedItem->setProperty("checked", true);
    }
}

void QMxButtonGroup::onItemDestroyed()
{
    // The sender is half destroyed; only its address is used.
    QObject *gone = sender();
    for (int i = 0; i < m_groupItems.size(); ++i) {
        if (static_cast<QObject *>(m_groupItems.at(i)) == gone) {
            m_groupItems.removeAt(i);
            break;
        }
    }
    if (m_checkedItem && static_cast<QObject *>(m_checkedItem) == gone) {
        m_checkedItem = nullptr;
        emit checkedItemChanged(nullptr);
    }
}
