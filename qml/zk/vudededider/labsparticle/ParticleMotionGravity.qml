import QtQuick.Particles 2.15 as P

// Particles accelerate towards the attractor point, in the coordinates of
// their particle item.
P.Attractor {
    property real xattractor: 0
    property real yattractor: 0
    property real acceleration: 50

    pointX: xattractor
    pointY: yattractor
    strength: acceleration
    affectedParameter: P.Attractor.Acceleration
}
