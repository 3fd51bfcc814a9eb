#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QtQml>

class QScreen;

// Screen geometry for QML through the attached properties of "Desktop".
// Every read asks the screens afresh.
class QDesktopItem : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int screenWidth READ screenWidth NOTIFY screenGeometryChanged)
    Q_PROPERTY(int screenHeight READ screenHeight NOTIFY screenGeometryChanged)
    Q_PROPERTY(int availableWidth READ availableWidth NOTIFY availableGeometryChanged)
    Q_PROPERTY(int availableHeight READ availableHeight NOTIFY availableGeometryChanged)
    Q_PROPERTY(int screenCount READ screenCount NOTIFY screenCountChanged)
public:
    explicit QDesktopItem(QObject *parent = nullptr);

    int screenWidth() const;
    int screenHeight() const;
    int availableWidth() const;
    int availableHeight() const;
    int screenCount() const;

    // The geometry of screen number screen, -1 for the primary screen; an
    // empty rectangle for a number that names no screen.
    Q_INVOKABLE QRect screenGeometry(int screen) const;
    Q_INVOKABLE QRect availableGeometry(int screen) const;

    static QDesktopItem *qmlAttachedProperties(QObject *obj);

signals:
    void screenGeometryChanged();
    void availableGeometryChanged();
    void screenCountChanged();

private:
    void followPrimaryScreen();

    QPointer<QScreen> primary;
};

QML_DECLARE_TYPEINFO(QDesktopItem, QML_HAS_ATTACHED_PROPERTIES)
