import QtQuick 2.15

// Framed single-line field of the log-in form and the contact entry page.
FocusScope {
    id: root
    width: 170
    height: 28

    // What the field holds. Typing stops at 21 characters, but a longer
    // text given to the field (a name from the phone book, a saved
    // password) is kept whole: only the user takes characters away.
    property string text
    property alias item: input

    readonly property int typedLimit: 21

    signal accepted()

    onTextChanged: {
        var given = text;
        if (input.text === given)
            return;
        // Raised before the text goes in, or the field would cut it.
        input.maximumLength = Math.max(input.maximumLength, given.length);
        input.text = given;
        input.maximumLength = Math.max(typedLimit, given.length);
        // A text too long for the box shows from its start, not its end.
        input.cursorPosition = 0;
    }

    BorderImage {
        anchors.fill: parent
        source: "image://theme/entry"
        border { left: 10; right: 10; top: 10; bottom: 10 }
    }

    TextInput {
        id: input
        width: parent.width - 12
        anchors.centerIn: parent
        focus: true
        maximumLength: root.typedLimit
        clip: true
        font.pixelSize: 13
        color: "#151515"
        selectionColor: "mediumseagreen"
        selectByMouse: true
        onTextChanged: root.text = text
        // A long text shortened by the user cannot be typed long again.
        onTextEdited: maximumLength = Math.max(root.typedLimit, length)
        onAccepted: root.accepted()
    }

    FocusMark { shown: input.activeFocus }
}
