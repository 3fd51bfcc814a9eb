#ifndef ZK_WINDOWITEM_H
#define ZK_WINDOWITEM_H

#include <QPointer>
#include <QQuickItem>

#include "toplevelwindow.h"

// The QML "Window" item: moves itself into a native window of its own and
// maps its properties onto that window.
class QWindowItem : public QQuickItem
{
    Q_OBJECT
    Q_PROPERTY(int x READ x WRITE setX NOTIFY positionChanged)
    Q_PROPERTY(int y READ y WRITE setY NOTIFY positionChanged)
    Q_PROPERTY(int height READ height WRITE setHeight NOTIFY sizeChanged)
    Q_PROPERTY(int width READ width WRITE setWidth NOTIFY sizeChanged)
    Q_PROPERTY(int minimumHeight READ minimumHeight WRITE setMinimumHeight NOTIFY minimumHeightChanged)
    Q_PROPERTY(int maximumHeight READ maximumHeight WRITE setMaximumHeight NOTIFY maximumHeightChanged)
    Q_PROPERTY(int minimumWidth READ minimumWidth WRITE setMinimumWidth NOTIFY minimumWidthChanged)
    Q_PROPERTY(int maximumWidth READ maximumWidth WRITE setMaximumWidth NOTIFY maximumWidthChanged)
    Q_PROPERTY(bool visible READ isVisible WRITE setVisible NOTIFY visibilityChanged)
    Q_PROPERTY(bool windowDecoration READ windowDecoration WRITE setWindowDecoration NOTIFY windowDecorationChanged)
    Q_PROPERTY(bool modal READ modal WRITE setModal NOTIFY modalityChanged)
    Q_PROPERTY(bool close READ close WRITE setClose)
    Q_PROPERTY(Qt::WindowState windowState READ windowState WRITE setWindowState NOTIFY windowStateChanged)
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY titleChanged)

public:
    explicit QWindowItem(QTopLevelWindow *window = nullptr);
    ~QWindowItem() override;

    void componentComplete() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    // Null once the window has deleted itself on close.
    QTopLevelWindow *topLevelWindow() const { return m_window; }

    int x() const;
    int y() const;
    int height() const;
    int width() const;
    int minimumHeight() const;
    int maximumHeight() const;
    int minimumWidth() const;
    int maximumWidth() const;
    bool isVisible() const;
    bool windowDecoration() const;
    bool modal() const;
    bool close() const { return false; }
    Qt::WindowState windowState() const;
    QString title() const;

    void setX(int x);
    void setY(int y);
    void setHeight(int height);
    void setWidth(int width);
    void setMinimumHeight(int height);
    void setMaximumHeight(int height);
    void setMinimumWidth(int width);
    void setMaximumWidth(int width);
    void setVisible(bool visible);
    void setWindowDecoration(bool decoration);
    void setModal(bool modal);
    void setClose(bool close);
    void setWindowState(Qt::WindowState state);
    void setTitle(const QString &title);

Q_SIGNALS:
    void sizeChanged();
    void positionChanged();
    void visibilityChanged();
    void windowDecorationChanged();
    void windowStateChanged();
    void minimumHeightChanged();
    void minimumWidthChanged();
    void maximumHeightChanged();
    void maximumWidthChanged();
    void titleChanged();
    void modalityChanged();

public Q_SLOTS:
    void updateSize(QSize newSize);

private:
    int menuBarAllowance() const;
    void showDeferred();

    QPointer<QTopLevelWindow> m_window;
    bool m_delayedVisible = false;
};

#endif
