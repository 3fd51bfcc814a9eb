#include "mdeclarativeimobserver.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>

MDeclarativeIMObserver::MDeclarativeIMObserver(QQuickItem *parent) : QQuickItem(parent)
{
    watchParent();
}

void MDeclarativeIMObserver::watchParent()
{
    // Qt Quick 2 has no scene event filters; an object event filter on the
    // parent item sees the same input-method events before the item does.
    QQuickItem *parent = parentItem();
    if (!parent || parent == m_watched)
        return;
    parent->installEventFilter(this);
    m_watched = parent;
}

void MDeclarativeIMObserver::itemChange(ItemChange change, const ItemChangeData &value)
{
    // The base keeps Qt Quick's own bookkeeping (windowChanged) working.
    QQuickItem::itemChange(change, value);
    if (change == ItemParentHasChanged || change == ItemSceneChange)
        watchParent();
}

bool MDeclarativeIMObserver::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::InputMethod)
        return false;
    if (m_omitInputMethodEvents)
        return true;

    auto *ime = static_cast<QInputMethodEvent *>(event);
    const QString preedit = ime->preeditString();

    const QVariant maximumLength = watched->property("maximumLength");
    if (maximumLength.isValid()) {
        const int max = maximumLength.toInt();
        const int textLength = watched->property("text").toString().length();
        const int selectionLength = watched->property("selectedText").toString().length();
        if (textLength == max && preedit.length() - ime->replacementLength() > 0 &&
            selectionLength == 0) {
            m_omitInputMethodEvents = true;
            QGuiApplication::inputMethod()->reset();
            m_omitInputMethodEvents = false;
            return true;
        }
    }

    if (preedit != m_preedit) {
        m_preedit = preedit;
        emit preeditChanged();
    }
    for (const QInputMethodEvent::Attribute &attr : ime->attributes()) {
        if (attr.type == QInputMethodEvent::Cursor) {
            m_preeditCursorPosition = attr.start;
            emit preeditCursorPositionChanged();
        }
    }
    return false;
}
