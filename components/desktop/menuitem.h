#ifndef ZK_MENUITEM_H
#define ZK_MENUITEM_H

#include <QObject>
#include <QString>

class QAction;

// Common base of everything that can sit in a native menu.
class QtMenuBase : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString iconSource READ iconSource WRITE setIconSource NOTIFY iconSourceChanged)
public:
    explicit QtMenuBase(QObject *parent = nullptr);
    // The action that stands for this entry in a native menu.
    virtual QAction *nativeAction() = 0;

    QString iconSource() const { return m_iconSource; }
    void setIconSource(const QString &source);

Q_SIGNALS:
    void iconSourceChanged();

private:
    QString m_iconSource;
};

class QtMenuSeparator : public QtMenuBase
{
    Q_OBJECT
public:
    explicit QtMenuSeparator(QObject *parent = nullptr);
    QAction *nativeAction() override { return m_action; }

private:
    QAction *m_action;
};

class QtMenuItem : public QtMenuBase
{
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(QString shortcut READ shortcut WRITE setShortcut NOTIFY shortcutChanged)
    Q_PROPERTY(bool checkable READ checkable WRITE setCheckable)
    Q_PROPERTY(bool checked READ checked WRITE setChecked NOTIFY toggled)
public:
    explicit QtMenuItem(QObject *parent = nullptr);
    QAction *nativeAction() override { return m_action; }

    QString text() const;
    void setText(const QString &text);
    QString shortcut() const;
    void setShortcut(const QString &shortcut);
    bool checkable() const;
    void setCheckable(bool checkable);
    bool checked() const;
    void setChecked(bool checked);

Q_SIGNALS:
    void triggered();
    void textChanged();
    void shortcutChanged();
    void toggled(bool);

private:
    QAction *m_action;
    // QML may assign checked before checkable; the wish is kept until the
    // action can hold it.
    bool m_checkedWanted = false;
};

#endif
