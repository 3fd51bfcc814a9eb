#pragma once

#include <QQuickItem>
#include <QScopedPointer>

class QMxTopLevelItemPrivate;

// Lifts itself (and the pop-up content it carries) out of its QML parent
// into the outermost item of the scene, raised above its new siblings, and
// keeps following the item it left in position, transform, size, opacity
// and visibility. With keepInside it slides or narrows horizontally so the
// content is not cut off at the scene's edges.
class QMxTopLevelItem : public QQuickItem
{
    Q_OBJECT
    Q_PROPERTY(bool keepInside READ keepInside WRITE setKeepInside NOTIFY keepInsideChanged)
public:
    explicit QMxTopLevelItem(QQuickItem *parent = nullptr);
    ~QMxTopLevelItem() override;

    bool keepInside() const;
    void setKeepInside(bool keepInside);

signals:
    void keepInsideChanged(bool keepInside);

protected:
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    friend class QMxTopLevelItemPrivate;
    QScopedPointer<QMxTopLevelItemPrivate> d_ptr;
};
