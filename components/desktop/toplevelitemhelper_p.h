#pragma once

#include <QList>
#include <QMatrix4x4>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QTransform>

class QMxTopLevelItem;

// A fixed matrix in the item's transform list: Qt Quick items have no
// settable QTransform of their own.
class QMxMatrixTransform : public QQuickTransform
{
    Q_OBJECT
public:
    explicit QMxMatrixTransform(QObject *parent = nullptr) : QQuickTransform(parent) {}

    QTransform transform() const { return m_transform; }
    void setTransform(const QTransform &t)
    {
        if (t == m_transform)
            return;
        m_transform = t;
        update();
    }
    void applyTo(QMatrix4x4 *matrix) const override { *matrix *= QMatrix4x4(m_transform); }

private:
    QTransform m_transform;
};

class QMxTopLevelItemPrivate : public QObject
{
    Q_OBJECT
public:
    explicit QMxTopLevelItemPrivate(QMxTopLevelItem *q);

    QPointer<QQuickItem> anchorItem;
    QList<QPointer<QQuickItem>> dependencyList;
    uint transformUpdatePending : 1;
    uint keepInside : 1;
    QMxTopLevelItem *q;
    QMxMatrixTransform *matrix;

    static bool isRoot(const QQuickItem *item);
    QQuickItem *rootItem() const;
    void clearDependencyList();
    void disconnectDependencies();
    void raiseAboveSiblings();
    qreal effectiveOpacity() const;

public slots:
    void initDependencyList();
    void scheduleUpdateTransform();
    void updateTransform();
    void updateOpacity();
    void updateVisible();
    void updateWidthFromTarget();
    void updateHeightFromTarget();
    void updateParent();
};
