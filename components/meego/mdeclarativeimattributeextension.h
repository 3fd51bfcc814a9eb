#pragma once

#include <QQuickItem>

// Input-method attributes of a text field; inert where there is no
// software input panel.
class MDeclarativeIMAttributeExtension : public QQuickItem
{
    Q_OBJECT
    Q_PROPERTY(bool actionKeyHighlighted READ actionKeyHighlighted WRITE setActionKeyHighlighted NOTIFY actionKeyHighlightedChanged)
    Q_PROPERTY(bool actionKeyEnabled READ actionKeyEnabled WRITE setActionKeyEnabled NOTIFY actionKeyEnabledChanged)
    Q_PROPERTY(QString actionKeyLabel READ actionKeyLabel WRITE setActionKeyLabel NOTIFY actionKeyLabelChanged)
    Q_PROPERTY(QString actionKeyIcon READ actionKeyIcon WRITE setActionKeyIcon NOTIFY actionKeyIconChanged)
public:
    explicit MDeclarativeIMAttributeExtension(QQuickItem *parent = nullptr) : QQuickItem(parent) {}

    bool actionKeyHighlighted() const { return false; }
    void setActionKeyHighlighted(bool) {}
    bool actionKeyEnabled() const { return false; }
    void setActionKeyEnabled(bool) {}
    QString actionKeyLabel() const { return QString(); }
    void setActionKeyLabel(const QString &) {}
    QString actionKeyIcon() const { return QString(); }
    void setActionKeyIcon(const QString &) {}

    Q_INVOKABLE void registerInputElement(QQuickItem *) {}

signals:
    void actionKeyHighlightedChanged();
    void actionKeyEnabledChanged();
    void actionKeyLabelChanged();
    void actionKeyIconChanged();
};
