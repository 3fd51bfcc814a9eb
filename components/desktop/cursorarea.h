#pragma once

#include <QQuickItem>

// Gives an area of the scene a mouse cursor shape.
class QCursorArea : public QQuickItem
{
    Q_OBJECT
    Q_PROPERTY(Cursor cursor READ cursor WRITE setCursor NOTIFY cursorChanged)
public:
    enum Cursor {
        SizeHorCursor,
        SizeVerCursor,
        SizeAllCursor,
        SplitHCursor,
        SplitVCursor,
        WaitCursor,
        PointingHandCursor
    };
    Q_ENUM(Cursor)

    explicit QCursorArea(QQuickItem *parent = nullptr);

    Cursor cursor() const { return m_cursor; }
    void setCursor(Cursor cursor);

signals:
    void cursorChanged();

private:
    // Nothing is set until the first write; an impossible value makes any
    // first write of the enumeration take effect.
    Cursor m_cursor = Cursor(-1);
};
