#include "menuitem.h"

#include <QAction>
#include <QIcon>
#include <QKeySequence>

QtMenuBase::QtMenuBase(QObject *parent)
    : QObject(parent)
{
}

void QtMenuBase::setIconSource(const QString &source)
{
    m_iconSource = source;
    nativeAction()->setIcon(QIcon(source));
    emit iconSourceChanged();
}

QtMenuSeparator::QtMenuSeparator(QObject *parent)
    : QtMenuBase(parent)
    , m_action(new QAction(this))
{
    m_action->setSeparator(true);
}

QtMenuItem::QtMenuItem(QObject *parent)
    : QtMenuBase(parent)
    , m_action(new QAction(this))
{
    connect(m_action, &QAction::triggered, this, &QtMenuItem::triggered);
    connect(m_action, &QAction::toggled, this, &QtMenuItem::toggled);
}

QString QtMenuItem::text() const
{
    return m_action->text();
}

void QtMenuItem::setText(const QString &text)
{
    m_action->setText(text);
    emit textChanged();
}

QString QtMenuItem::shortcut() const
{
    return m_action->shortcut().toString(QKeySequence::PortableText);
}

void QtMenuItem::setShortcut(const QString &shortcut)
{
    m_action->setShortcut(QKeySequence(shortcut));
    emit shortcutChanged();
}

bool QtMenuItem::checkable() const
{
    return m_action->isCheckable();
}

void QtMenuItem::setCheckable(bool checkable)
{
    m_action->setCheckable(checkable);
    if (checkable && m_checkedWanted)
        m_action->setChecked(true);
}

bool QtMenuItem::checked() const
{
    return m_action->isChecked();
}

void QtMenuItem::setChecked(bool checked)
{
    m_checkedWanted = checked;
    m_action->setChecked(checked);
}
