#pragma once

#include <QList>
#include <QQuickItem>

// Keeps at most one checkable descendant checked. Members are the checkable
// items found below the group when its component completes, and again on
// refresh(); a checkable item's own children are not searched.
class QMxButtonGroup : public QQuickItem
{
    Q_OBJECT
    Q_PROPERTY(QQuickItem *checkedItem READ checkedItem NOTIFY checkedItemChanged)
    Q_PROPERTY(bool allowNoChecked READ allowNoChecked WRITE setAllowNoChecked)
public:
    explicit QMxButtonGroup(QQuickItem *parent = nullptr);

    QQuickItem *checkedItem() const { return m_checkedItem; }
    bool allowNoChecked() const { return m_allowNoChecked; }
    void setAllowNoChecked(bool allow) { m_allowNoChecked = allow; }

public slots:
    void refresh();
    void onItemChecked();
    void onItemDestroyed();

signals:
    void checkedItemChanged(QQuickItem *item);

protected:
    void componentComplete() override;

private:
    static bool isCheckableItem(const QObject *item);
    void collectCheckables(QQuickItem *item);

    QQuickItem *m_checkedItem = nullptr;
    QList<QQuickItem *> m_groupItems;
    bool m_allowNoChecked = false;
};
