import QtQuick 2.15

ToolButton {
    radius: 10
    color: "#ffffff"
    gradient: Gradient {
        GradientStop { position: 0.0; color: "#dfdfdf" }
        GradientStop { position: 1.0; color: "#4f4f4f" }
    }
}
