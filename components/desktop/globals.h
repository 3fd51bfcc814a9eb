#pragma once

#include <QObject>

// Only carries two enumerations for QML.
class QGlobals : public QObject
{
    Q_OBJECT
public:
    enum Globals { Undefined = -1 };
    Q_ENUM(Globals)
    enum Position { Left, Top, Right, Bottom };
    Q_ENUM(Position)

    explicit QGlobals(QObject *parent = nullptr) : QObject(parent) {}
};
