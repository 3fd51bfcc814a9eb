#include "mwindowstate.h"

class MWindowStatePrivate
{
public:
    explicit MWindowStatePrivate(MWindowState *q) : q_ptr(q) {}
    MWindowState *q_ptr;
    MWindowState::ViewMode viewMode = MWindowState::Fullsize;
    bool visible = false;
    bool active = false;
    bool animating = false;
};

MWindowState *MWindowState::instance()
{
    static MWindowState *self = new MWindowState;
    return self;
}

MWindowState::MWindowState() : QObject(nullptr), d_ptr(new MWindowStatePrivate(this)) {}

MWindowState::~MWindowState() = default;

bool MWindowState::visible() const { return d_func()->visible; }
bool MWindowState::active() const { return d_func()->active; }
bool MWindowState::animating() const { return d_func()->animating; }
MWindowState::ViewMode MWindowState::viewMode() const { return d_func()->viewMode; }

void MWindowState::setAnimating(bool animating)
{
    Q_D(MWindowState);
    if (d->animating == animating)
        return;
    d->animating = animating;
    emit animatingChanged();
}

QString MWindowState::viewModeString() const
{
    switch (d_func()->viewMode) {
    case Fullsize:
        return QStringLiteral("Fullsize");
    case Thumbnail:
        return QStringLiteral("Thumbnail");
    }
    return QString();
}

void MWindowState::startSipOrientationChange(int) {}
