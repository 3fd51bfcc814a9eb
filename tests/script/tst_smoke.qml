import QtQuick 2.15
import QtTest 1.2
import "../../qml/zk/vudededider/base/javascripts/framework.js" as Support

TestCase {
    name: "smoke"
    Item { id: window; property string currentUser: "u"; property int sessionEpoch: 0 }
    function test_load() {
        verify(Support.friendlyDuration(61) === "01:01")
        verify("abc".startWith("ab"))
        console.log(new Date(0).getFormat())
    }
}
