import QtQuick.Particles 2.15 as P

// Particles drift at random around their course.
P.Wander {
    property real xvariance: 0
    property real yvariance: 0

    xVariance: xvariance
    yVariance: yvariance
    pace: 100
}
