import QtQuick 2.15
import QtTest 1.2

// Debug lines for the runner's own check of -canary: one text written as it
// is, one only percent-encoded.
TestCase {
    name: "debuglines"

    function test_log() {
        console.log("plain: Kx7-alpha")
        console.log("encoded: " + encodeURIComponent("Kx7 beta&"))
        verify(true)
    }
}
