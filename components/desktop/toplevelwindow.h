#ifndef ZK_TOPLEVELWINDOW_H
#define ZK_TOPLEVELWINDOW_H

#include <QMainWindow>
#include <QSet>

class QQuickWidget;

// A native window with its own QML view, driven by a "Window" item.
class QTopLevelWindow : public QMainWindow
{
    Q_OBJECT
public:
    QTopLevelWindow();
    ~QTopLevelWindow() override;

    QQuickWidget *view() const { return m_view; }
    void registerChildWindow(QTopLevelWindow *child);
    void hideChildWindows();
    void initPosition();
    void setWindowFlags(Qt::WindowFlags flags);
    void setWindowPosition(int x, int y);
    void centerOnParent();
    bool positionIsDefined() const { return m_positionIsDefined; }

Q_SIGNALS:
    void visibilityChanged();
    void windowStateChanged();
    void sizeChanged(QSize newSize);

protected:
    bool event(QEvent *event) override;

private:
    QQuickWidget *m_view;
    QSet<QTopLevelWindow *> m_childWindows;
    bool m_positionIsDefined = false;
};

#endif
