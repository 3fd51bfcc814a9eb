import QtQuick 2.15
import QtTest 1.2
import Qt.labs.components 1.0
import PhoneControl 1.0

TestCase {
    name: "Dialer"

    function test_properties_before_the_stack_runs() {
        compare(Dialer.currentCall, null)
        verify(Dialer.modemOnline)
        Dialer.modemOnline = false
        verify(Dialer.modemOnline)
        compare(Dialer.callCount, 0)
        compare(Dialer.multipartyCallCount, 0)
        compare(Dialer.devices.length, 0)
        verify(Dialer.manager === CallManager)
    }

    function test_unoffered_features_do_nothing() {
        compare(Dialer.speedDial(1), "")
        Dialer.setSpeedDial(1, "123")
        compare(Dialer.speedDial(1), "")
        Dialer.transfer()
        Dialer.swapCalls()
        Dialer.mutePressed(true)
        Dialer.silenceRingtone()
        Dialer.multiPressed()
        Dialer.sendTones("123")
        Dialer.releaseAndAnswer()
        Dialer.holdAndAnswer()
        Dialer.createMultiparty()
        Dialer.hangupMultiparty()
        Dialer.hangupDialingCall()
        Dialer.privateChat(null)
        compare(Dialer.devices.length, 0)
    }

    function test_return_types() {
        compare(typeof Dialer.getEncryptEnable(), "boolean")
        compare(typeof Dialer.transport_send_recv_time(1), "number")
        compare(typeof Dialer.app_destroy(), "number")
    }

    function test_devices_after_refresh() {
        compare(Dialer.init(0, -1, -1), 0)   // the system chooses the port
        Dialer.refreshDevices()
        for (var i = 0; i < Dialer.devices.length; ++i) {
            var d = Dialer.devices[i]
            compare(d.deviceId, i)
            compare(typeof d.name, "string")
            verify(d.inputCount >= 0 && d.outputCount >= 0)
        }
        compare(Dialer.app_destroy(), 0)
        Dialer.refreshDevices()
        compare(Dialer.devices.length, 0)
    }

    Component {
        id: item
        AudioDeviceItem { deviceId: 7; name: "mine"; inputCount: 1 }
    }

    function test_qml_can_append_and_clear_devices() {
        var d = item.createObject(null)
        compare(d.deviceId, 7)
        Dialer.devices = [d]
        compare(Dialer.devices.length, 1)
        compare(Dialer.devices[0].name, "mine")
        Dialer.refreshDevices()
        compare(Dialer.devices.length, 0)
        compare(d.name, "mine")   // QML's own item survives a refresh
        d.destroy()
    }

    QtObject {
        id: seen
        property var values: ({})
    }

    Connections {
        target: CallManager
        onRegStateChanged: seen.values.acc_id = acc_id
        onInvstateChanged: seen.values.invstate = invstate
        onIncomingCall: seen.values.path = path
        onQueryState: seen.values.text = text
    }

    function test_signal_parameters_reach_qml_by_name() {
        CallManager.regStateChanged(200)
        CallManager.invstateChanged(6)
        CallManager.incomingCall("\"Bob\" <sip:555@host>")
        CallManager.queryState("12.34")
        compare(seen.values.acc_id, 200)
        compare(seen.values.invstate, 6)
        compare(seen.values.path, "\"Bob\" <sip:555@host>")
        compare(seen.values.text, "12.34")
    }

    function test_call_direction_enum() {
        compare(CallItem.In, 0)
        compare(CallItem.Out, 1)
        compare(CallItem.Missed, 2)
    }
}
