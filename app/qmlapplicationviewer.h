#pragma once

#include <QQmlContext>
#include <QQuickWidget>
#include <QVector>

class QQmlEngine;
class QQmlPropertyMap;
class QTranslator;

// The QML view inside the main window. It serves theme images, publishes
// the program's native objects to QML, owns the translator of the user
// interface and turns Qt.quit() into a close of the main window.
class QmlApplicationViewer : public QQuickWidget
{
    Q_OBJECT
public:
    // Where the translation files live, relative to the working directory.
    static const char TranslationDir[];

    QmlApplicationViewer(QObject *dialer, QWidget *parent);
    ~QmlApplicationViewer() override;

    // Loads "qml_" + the system locale's name from dir + "/i18n".
    bool loadSystemTranslation(const QString &dir);

    QTranslator *translator() const { return m_translator; }

    // The context properties of the root context, in the order they are
    // set. The QML test runner publishes the same list with its fakes.
    static QVector<QQmlContext::PropertyPair>
    contextProperties(QObject *mainWindow, QObject *viewer, QObject *dialer,
                      QObject *callManager);
    static void publishContextObjects(QQmlEngine *engine,
                                      const QVector<QQmlContext::PropertyPair> &properties);
    static QQmlPropertyMap *buildUiConstants();

public slots:
    bool close();
    bool loadtranslatefile(const QString &file);

private:
    void ensureTranslator();

    QObject *m_dialer;
    QTranslator *m_translator = nullptr;
};
