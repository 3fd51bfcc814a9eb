#pragma once

#include <QQuickItem>

// An item whose implicit size QML may write; the dialog button is built on it.
// Qt Quick's own implicitWidth/implicitHeight already emit only on a change,
// so only the focusable switch is added here.
class MDeclarativeImplicitSizeItem : public QQuickItem
{
    Q_OBJECT
    Q_PROPERTY(bool focusable READ isFocusable WRITE setFocusable NOTIFY platformFocusableChanged)
    Q_PROPERTY(
        bool platformFocusable READ isFocusable WRITE setFocusable NOTIFY platformFocusableChanged)
public:
    explicit MDeclarativeImplicitSizeItem(QQuickItem *parent = nullptr);

    // A Qt Quick item takes focus by tab only when it asks for it; that is
    // the flag QML switches here.
    bool isFocusable() const { return activeFocusOnTab(); }
    void setFocusable(bool focusable);

signals:
    void platformFocusableChanged();
};
