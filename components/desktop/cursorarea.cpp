#include "cursorarea.h"

#include <QCursor>

QCursorArea::QCursorArea(QQuickItem *parent) : QQuickItem(parent) {}

void QCursorArea::setCursor(Cursor cursor)
{
    if (cursor == m_cursor)
        return;
    m_cursor = cursor;
    static const Qt::CursorShape shapes[] = {
        Qt::SizeHorCursor, Qt::SizeVerCursor, Qt::SizeAllCursor,     Qt::SplitHCursor,
        Qt::SplitVCursor,  Qt::WaitCursor,    Qt::PointingHandCursor};
    if (cursor >= 0 && cursor < int(sizeof(shapes) / sizeof(shapes[0])))
        QQuickItem::setCursor(QCursor(shapes[cursor]));
    emit cursorChanged();
}
