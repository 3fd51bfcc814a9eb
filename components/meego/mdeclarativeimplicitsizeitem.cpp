#include "mdeclarativeimplicitsizeitem.h"

MDeclarativeImplicitSizeItem::MDeclarativeImplicitSizeItem(QQuickItem *parent) : QQuickItem(parent)
{
}

void MDeclarativeImplicitSizeItem::setFocusable(bool focusable)
{
    if (focusable == isFocusable())
        return;
    setActiveFocusOnTab(focusable);
    emit platformFocusableChanged();
}
