#ifndef ZK_MENUBAR_H
#define ZK_MENUBAR_H

#include <QPointer>
#include <QQmlListProperty>
#include <QQuickItem>

#include <QMenuBar>
class QtMenu;

// Fills the native menu bar of the Window item it is declared in.
class QtMenuBar : public QQuickItem
{
    Q_OBJECT
    Q_PROPERTY(QQmlListProperty<QtMenu> menus READ menus)
    Q_CLASSINFO("DefaultProperty", "menus")
public:
    explicit QtMenuBar(QQuickItem *parent = nullptr);

    QQmlListProperty<QtMenu> menus();
    QMenuBar *nativeMenuBar() const { return m_nativeMenuBar; }

public Q_SLOTS:
    void updateParent();

protected:
    void componentComplete() override;

private:
    static void appendMenu(QQmlListProperty<QtMenu> *list, QtMenu *menu);

    QList<QtMenu *> m_menus;
    QPointer<QMenuBar> m_nativeMenuBar;
};

#endif
