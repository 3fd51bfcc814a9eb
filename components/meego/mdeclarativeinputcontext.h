#pragma once

#include <QObject>
#include <QRect>
#include <QRectF>
#include <QScopedPointer>
#include <QVariant>

class MDeclarativeInputContextPrivate;
class QQmlComponent;
class QQuickItem;

// The platform input method as QML sees it. The desktop has no software
// input panel; QML can simulate one.
class MDeclarativeInputContext : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool softwareInputPanelVisible READ softwareInputPanelVisible NOTIFY softwareInputPanelVisibleChanged)
    Q_PROPERTY(QRect softwareInputPanelRect READ softwareInputPanelRect NOTIFY softwareInputPanelRectChanged)
    Q_PROPERTY(QRectF microFocus READ microFocus NOTIFY microFocusChanged)
    Q_PROPERTY(QVariant softwareInputPanelEvent READ softwareInputPanelEvent WRITE setSoftwareInputPanelEvent NOTIFY softwareInputPanelEventChanged)
    Q_PROPERTY(QQmlComponent *customSoftwareInputPanelComponent READ customSoftwareInputPanelComponent WRITE setCustomSoftwareInputPanelComponent NOTIFY customSoftwareInputPanelComponentChanged)
    Q_PROPERTY(QQuickItem *customSoftwareInputPanelTextField WRITE setCustomSoftwareInputPanelTextField)
    Q_PROPERTY(bool customSoftwareInputPanelVisible READ customSoftwareInputPanelVisible WRITE setCustomSoftwareInputPanelVisible NOTIFY customSoftwareInputPanelVisibleChanged)

public:
    explicit MDeclarativeInputContext(QObject *parent = nullptr);
    ~MDeclarativeInputContext() override;

    bool softwareInputPanelVisible() const;
    QRect softwareInputPanelRect() const;
    QRectF microFocus() const;
    QVariant softwareInputPanelEvent() const;
    void setSoftwareInputPanelEvent(const QVariant &event);
    QQmlComponent *customSoftwareInputPanelComponent() const;
    void setCustomSoftwareInputPanelComponent(QQmlComponent *component);
    void setCustomSoftwareInputPanelTextField(QQuickItem *textField);
    bool customSoftwareInputPanelVisible() const;
    void setCustomSoftwareInputPanelVisible(bool visible);

    Q_INVOKABLE void updateMicroFocus();
    Q_INVOKABLE void reset();
    Q_INVOKABLE void update();
    Q_INVOKABLE bool setPreeditText(const QString &newPreedit, int eventCursorPosition,
                                    int replacementStart, int replacementLength);
    Q_INVOKABLE QQuickItem *targetInputFor(QQmlComponent *customSoftwareInputPanelComponent);
    Q_INVOKABLE void simulateSipOpen();
    Q_INVOKABLE void simulateSipClose();
    Q_INVOKABLE void clearClipboard();

signals:
    void softwareInputPanelVisibleChanged();
    void softwareInputPanelRectChanged();
    void minimizedChanged();
    void microFocusChanged();
    void softwareInputPanelEventChanged();
    void customSoftwareInputPanelComponentChanged();
    void customSoftwareInputPanelVisibleChanged();
    void customSoftwareInputPanelTextFieldChanged();

private slots:
    void _q_sipChanged(const QRect &rect);

private:
    QScopedPointer<MDeclarativeInputContextPrivate> d_ptr;
    Q_DECLARE_PRIVATE(MDeclarativeInputContext)
};
