import QtQuick 2.15
import MeeGo.Components 0.1

// A border image; source and borders are the user's.
BorderImage {
}
