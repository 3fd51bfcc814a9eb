import QtQuick.Particles 2.15 as P

// The motion of "Qt.labs.particle" particles that leaves them alone: an
// affector with nothing to do. As it has no size, a motion given to a
// particle item reaches all of that item's particles.
P.Affector {}
