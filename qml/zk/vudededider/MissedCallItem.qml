import QtQuick 2.15

// A row of the missed-calls dialog: the history row without its direction
// and without deletion.
CallHistoryItem {
    id: missed
    showDirection: false

    signal callButtonClicked()

    function callClicked() {
        window.dial(number, 1);
        missed.callButtonClicked();
    }
}
