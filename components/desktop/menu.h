#ifndef ZK_MENU_H
#define ZK_MENU_H

#include "menuitem.h"

#include <QList>
#include <QQmlListProperty>

class QMenu;

// A native pop-up menu for QML; reports the chosen and highlighted entries
// by their position in the native menu.
class QtMenu : public QtMenuBase
{
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)
    Q_PROPERTY(int selectedIndex READ selectedIndex WRITE setSelectedIndex NOTIFY selectedIndexChanged)
    Q_PROPERTY(int hoveredIndex READ hoveredIndex WRITE setHoveredIndex NOTIFY hoveredIndexChanged)
    Q_PROPERTY(QQmlListProperty<QtMenuBase> menuItems READ menuItems)
    Q_CLASSINFO("DefaultProperty", "menuItems")
public:
    explicit QtMenu(QObject *parent = nullptr);
    ~QtMenu() override;

    QAction *nativeAction() override;
    QMenu *nativeMenu() const { return m_menu; }

    QString text() const;
    void setText(const QString &text);
    int selectedIndex() const { return m_selectedIndex; }
    void setSelectedIndex(int index);
    int hoveredIndex() const { return m_hoveredIndex; }
    void setHoveredIndex(int index);
    QQmlListProperty<QtMenuBase> menuItems();

    Q_INVOKABLE int minimumWidth() const;
    Q_INVOKABLE void setMinimumWidth(int width);
    Q_INVOKABLE void showPopup(qreal x, qreal y, int atActionIndex = -1);
    Q_INVOKABLE void hidePopup();
    Q_INVOKABLE void clearMenuItems();
    Q_INVOKABLE void addMenuItem(const QString &text);
    Q_INVOKABLE QString itemTextAt(int index) const;

Q_SIGNALS:
    void menuClosed();
    void selectedIndexChanged();
    void hoveredIndexChanged();

private Q_SLOTS:
    void emitSelected();
    void emitHovered();

private:
    static void appendItem(QQmlListProperty<QtMenuBase> *list, QtMenuBase *item);

    QMenu *m_menu;
    QList<QtMenuBase *> m_menuItems;
    int m_selectedIndex = 0;
    int m_hoveredIndex = 0;
};

#endif
