#pragma once

#include <QPointer>
#include <QQuickItem>

// Watches the input-method events of its parent item: publishes the
// pre-edit text and cursor, and cancels a composition that would overflow a
// text field already at its maximum length.
class MDeclarativeIMObserver : public QQuickItem
{
    Q_OBJECT
    Q_PROPERTY(QString preedit READ preedit NOTIFY preeditChanged)
    Q_PROPERTY(int preeditCursorPosition READ preeditCursorPosition NOTIFY preeditCursorPositionChanged)
public:
    explicit MDeclarativeIMObserver(QQuickItem *parent = nullptr);

    QString preedit() const { return m_preedit; }
    int preeditCursorPosition() const { return m_preeditCursorPosition; }

signals:
    void preeditChanged();
    void preeditCursorPositionChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    void watchParent();

    QString m_preedit;
    int m_preeditCursorPosition = 0;
    bool m_omitInputMethodEvents = false;
    QPointer<QQuickItem> m_watched;
};
