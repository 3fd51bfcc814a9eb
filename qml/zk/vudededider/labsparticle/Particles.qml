import QtQuick 2.15
import QtQuick.Particles 2.15 as P

// The particle item of "Qt.labs.particle" on Qt Quick's particle system:
// one image emitted from anywhere in the item's area at the given angle and
// speed, living lifeSpan milliseconds, moved on by an optional motion.
// emissionRate -1 keeps count particles alive at once.
Item {
    id: root
    property url source
    property int count: 1
    property int emissionRate: -1
    property real emissionVariance: 0.5
    property int lifeSpan: 1000
    property int lifeSpanDeviation: 1000
    property int fadeInDuration: 200
    property int fadeOutDuration: 300
    property real angle: 0
    property real angleDeviation: 0
    property real velocity: 0
    property real velocityDeviation: 0
    property Item motion: null

    function burst(n, rate) {
        emitter.burst(n);
    }

    onMotionChanged: {
        if (motion) {
            motion.parent = root;
            motion.system = system;
        }
    }

    P.ParticleSystem { id: system; anchors.fill: parent }

    P.ImageParticle {
        system: system
        source: root.source
        entryEffect: root.fadeInDuration > 0 || root.fadeOutDuration > 0
                     ? P.ImageParticle.Fade : P.ImageParticle.None
    }

    P.Emitter {
        id: emitter
        system: system
        anchors.fill: parent
        emitRate: root.emissionRate >= 0 ? root.emissionRate
                                         : root.count * 1000 / Math.max(1, root.lifeSpan)
        maximumEmitted: root.count
        lifeSpan: root.lifeSpan
        lifeSpanVariation: root.lifeSpanDeviation / 2
        velocity: P.AngleDirection {
            angle: root.angle
            angleVariation: root.angleDeviation / 2
            magnitude: root.velocity
            magnitudeVariation: root.velocityDeviation / 2
        }
    }
}
