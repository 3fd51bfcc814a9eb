#pragma once

#include <QObject>

// Holders of enumerations, so scripts can name the values through the type
// (DialogStatus.Open and so on). Never instantiated by QML.

class MDialogStatus : public QObject
{
    Q_OBJECT
public:
    enum Status { Opening = 0, Open = 1, Closing = 2, Closed = 3 };
    Q_ENUM(Status)
};

class MPageStatus : public QObject
{
    Q_OBJECT
public:
    enum Status { Inactive = 0, Activating = 1, Active = 2, Deactivating = 3 };
    Q_ENUM(Status)
};

class MPageOrientation : public QObject
{
    Q_OBJECT
public:
    enum PageOrientation { Automatic = 0, LockPortrait = 1, LockLandscape = 2, LockPrevious = 3 };
    Q_ENUM(PageOrientation)
};

class MToolBarVisibility : public QObject
{
    Q_OBJECT
public:
    enum Visibility { Visible = 0, Hidden = 1, HiddenImmediately = 2 };
    Q_ENUM(Visibility)
};
