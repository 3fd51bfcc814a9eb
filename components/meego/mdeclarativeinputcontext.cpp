#include "mdeclarativeinputcontext.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethod>
#include <QPointer>
#include <QQmlComponent>
#include <QQuickItem>
#include <QWidget>

class MDeclarativeInputContextPrivate
{
public:
    explicit MDeclarativeInputContextPrivate(MDeclarativeInputContext *q) : q_ptr(q) {}
    MDeclarativeInputContext *q_ptr;
    bool softwareInputPanelVisible = false;
    QRect softwareInputPanelRect;
    QRectF microFocus{0, 0, 0, 0};
    QVariant softwareInputPanelEvent;
    QQmlComponent *customSoftwareInputPanelComponent = nullptr;
    QQuickItem *customSoftwareInputPanelTextField = nullptr;
    bool customSoftwareInputPanelVisible = false;
};

namespace {
QInputMethod *platformInputMethod()
{
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance())
               ? QGuiApplication::inputMethod()
               : nullptr;
}
} // namespace

MDeclarativeInputContext::MDeclarativeInputContext(QObject *parent)
    : QObject(parent), d_ptr(new MDeclarativeInputContextPrivate(this))
{
}

MDeclarativeInputContext::~MDeclarativeInputContext() = default;

bool MDeclarativeInputContext::softwareInputPanelVisible() const
{
    return d_func()->softwareInputPanelVisible;
}

QRect MDeclarativeInputContext::softwareInputPanelRect() const
{
    return d_func()->softwareInputPanelRect;
}

QRectF MDeclarativeInputContext::microFocus() const { return d_func()->microFocus; }

QVariant MDeclarativeInputContext::softwareInputPanelEvent() const
{
    return d_func()->softwareInputPanelEvent;
}

void MDeclarativeInputContext::setSoftwareInputPanelEvent(const QVariant &event)
{
    d_func()->softwareInputPanelEvent = event;
    emit softwareInputPanelEventChanged();
}

QQmlComponent *MDeclarativeInputContext::customSoftwareInputPanelComponent() const
{
    return d_func()->customSoftwareInputPanelComponent;
}

void MDeclarativeInputContext::setCustomSoftwareInputPanelComponent(QQmlComponent *component)
{
    Q_D(MDeclarativeInputContext);
    if (d->customSoftwareInputPanelComponent == component)
        return;
    d->customSoftwareInputPanelComponent = component;
    emit customSoftwareInputPanelComponentChanged();
}

void MDeclarativeInputContext::setCustomSoftwareInputPanelTextField(QQuickItem *textField)
{
    Q_D(MDeclarativeInputContext);
    if (d->customSoftwareInputPanelTextField == textField)
        return;
    d->customSoftwareInputPanelTextField = textField;
    emit customSoftwareInputPanelTextFieldChanged();
}

bool MDeclarativeInputContext::customSoftwareInputPanelVisible() const
{
    return d_func()->customSoftwareInputPanelVisible;
}

void MDeclarativeInputContext::setCustomSoftwareInputPanelVisible(bool visible)
{
    Q_D(MDeclarativeInputContext);
    if (d->customSoftwareInputPanelVisible == visible)
        return;
    d->customSoftwareInputPanelVisible = visible;
    emit customSoftwareInputPanelVisibleChanged();
}

void MDeclarativeInputContext::_q_sipChanged(const QRect &rect)
{
    Q_D(MDeclarativeInputContext);
    const bool visible = rect.isValid();
    if (rect != d->softwareInputPanelRect) {
        d->softwareInputPanelRect = rect;
        if (QInputMethod *im = platformInputMethod())
            im->update(Qt::ImQueryAll);
        emit softwareInputPanelRectChanged();
    }
    if (visible != d->softwareInputPanelVisible) {
        d->softwareInputPanelVisible = visible;
        updateMicroFocus();
        emit softwareInputPanelVisibleChanged();
    }
}

void MDeclarativeInputContext::updateMicroFocus()
{
    Q_D(MDeclarativeInputContext);
    const QRectF none(-1, -1, -1, -1);
    QWidget *focus = qobject_cast<QApplication *>(QCoreApplication::instance())
                         ? QApplication::focusWidget()
                         : nullptr;
    if (!focus) {
        d->microFocus = none;
        return;
    }
    const QRectF rect = focus->inputMethodQuery(Qt::ImCursorRectangle).toRectF();
    if (rect.width() > 0 && rect.height() > 0) {
        if (rect != d->microFocus)
            d->microFocus = rect;
    } else {
        d->microFocus = none;
    }
}

void MDeclarativeInputContext::reset()
{
    if (QInputMethod *im = platformInputMethod())
        im->reset();
}

void MDeclarativeInputContext::update()
{
    if (QInputMethod *im = platformInputMethod())
        im->update(Qt::ImQueryAll);
}

bool MDeclarativeInputContext::setPreeditText(const QString &, int, int, int)
{
    return false;
}

QQuickItem *MDeclarativeInputContext::targetInputFor(QQmlComponent *component)
{
    return component ? d_func()->customSoftwareInputPanelTextField : nullptr;
}

void MDeclarativeInputContext::simulateSipOpen()
{
    _q_sipChanged(QRect(QPoint(0, 0), QPoint(239, 239)));
}

void MDeclarativeInputContext::simulateSipClose()
{
    _q_sipChanged(QRect());
}

void MDeclarativeInputContext::clearClipboard()
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return;
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->clear(QClipboard::Clipboard);
}
