import QtQuick 2.15
import QtTest 1.2
import com.meego 1.0
import com.meego 1.0 as Meego
import MeeGo.Components 0.1
import Qt.labs.components 1.0
import Qt.labs.Mx 1.0
import Qt.labs.particle 1.0
import PhoneControl 1.0 as PhoneControl
// Qualified: its type "CallManager" would hide the context property.
import net.orbafon.dialer 1.0 as OrbafonDialer
import QtMobility.contacts 1.2

// Every module the user interface imports loads, and the registered types
// behave as QML sees them.
TestCase {
    name: "Registration"

    function createError(source) {
        try {
            var obj = Qt.createQmlObject(source, this, "dynamic")
            obj.destroy()
            return ""
        } catch (e) {
            return e.qmlErrors.map(function (x) { return x.message }).join("; ")
        }
    }

    function test_uncreatable_types_data() {
        return [
            { tag: "Screen", type: "Screen" },
            { tag: "WindowState", type: "WindowState" },
            { tag: "Theme", type: "Theme" },
            { tag: "InputContext", type: "InputContext" },
            { tag: "TextTranslator", type: "TextTranslator" },
            { tag: "Locale", type: "Locale" },
            // Registered, but only the engine makes them.
            { tag: "dialer CallItem", module: "net.orbafon.dialer 1.0", type: "CallItem",
              message: "Element is not creatable." },
            { tag: "dialer CallManager", module: "net.orbafon.dialer 1.0", type: "CallManager",
              message: "Element is not creatable." },
        ]
    }

    function test_uncreatable_types(data) {
        var err = createError("import " + (data.module || "com.meego 1.0") + "; " + data.type + " {}")
        verify(err !== "", data.type + " must not be creatable")
        if (data.message)
            compare(err, data.message)
    }

    function test_creatable_types_data() {
        return [
            { tag: "SipAttributes", source: "SipAttributes {}" },
            { tag: "InputMethodObserver", source: "InputMethodObserver {}" },
            // The same name in the other call module is a call one may make.
            { tag: "PhoneControl CallItem", module: "PhoneControl 1.0", source: "CallItem {}" },
        ]
    }

    function test_creatable_types(data) {
        compare(createError("import " + (data.module || "com.meego 1.0") + "; " + data.source), "")
    }

    // Every name of the old contacts and particle modules makes an object.
    function test_old_module_types_data() {
        var contacts = ["ContactModel", "Contact", "FetchHint", "Relationship", "SortOrder",
            "ContactDetail", "Address", "Anniversary", "Avatar", "Birthday", "DisplayLabel",
            "EmailAddress", "Family", "Favorite", "Gender", "Location", "GlobalPresence", "Guid",
            "Name", "Nickname", "Note", "OnlineAccount", "Organization", "PhoneNumber", "Presence",
            "Ringtone", "SyncTarget", "Tag", "Timestamp", "Url", "Hobby", "Filter", "ActionFilter",
            "ChangeLogFilter", "DetailFilter", "DetailRangeFilter", "IdFilter",
            "RelationshipFilter", "IntersectionFilter", "UnionFilter"]
        var particles = ["ParticleMotion", "ParticleMotionGravity", "ParticleMotionLinear",
            "ParticleMotionWander", "Particles"]
        var rows = []
        contacts.forEach(function (t) { rows.push({ tag: t, module: "QtMobility.contacts 1.2", type: t }) })
        particles.forEach(function (t) { rows.push({ tag: t, module: "Qt.labs.particle 1.0", type: t }) })
        return rows
    }

    function test_old_module_types(data) {
        compare(createError("import " + data.module + "; " + data.type + " {}"), "")
    }

    // The old names are QtPim's contact types and Qt Quick's particles at work.
    function test_old_module_types_behave() {
        var book = Qt.createQmlObject(
            "import QtMobility.contacts 1.2; ContactModel { manager: 'memory'; autoUpdate: true; "
            + "filter: DetailFilter { detail: ContactDetail.PhoneNumber; field: PhoneNumber.Number; value: '5551234' } }",
            this, "dynamic")
        var person = Qt.createQmlObject(
            "import QtMobility.contacts 1.2; Contact { Name { firstName: 'Ann' } PhoneNumber { number: '5551234' } }",
            this, "dynamic")
        compare(person.name.firstName, "Ann")
        compare(person.phoneNumber.number, "5551234")
        book.saveContact(person)
        tryCompare(book.contacts, "length", 1)
        compare(book.contacts[0].name.firstName, "Ann")
        person.destroy()
        book.destroy()

        var cloud = Qt.createQmlObject(
            "import QtQuick 2.15; import Qt.labs.particle 1.0; Item { width: 40; height: 40; "
            + "property alias particles: p; "
            + "Particles { id: p; anchors.fill: parent; count: 5; lifeSpan: 500; velocity: 20; "
            + "motion: ParticleMotionWander { xvariance: 30 } } }",
            this, "dynamic")
        compare(cloud.particles.motion.parent, cloud.particles)
        compare(cloud.particles.motion.xVariance, 30)
        cloud.destroy()
    }

    function test_shadow_and_folder_model() {
        var holder = Qt.createQmlObject(
            "import QtQuick 2.15; import Qt.labs.Mx 1.0; Item { "
            + "property var shadow: DropShadow { blurRadius: 10; color: '#60000000'; offset: Qt.point(3, 3) } "
            + "property var model: FileSystemModel { folder: 'qrc:/qml/zk/vudededider/labsmx'; nameFilters: ['*.qml'] } }",
            this, "dynamic")
        compare(holder.shadow.radius, 10)
        compare(holder.shadow.horizontalOffset, 3)
        compare(holder.shadow.verticalOffset, 3)
        compare(holder.shadow.samples, 21)
        tryCompare(holder.model, "count", 2)
        holder.destroy()
    }

    function test_enumerations_data() {
        return [
            { tag: "Screen.Landscape", value: Screen.Landscape, expected: 2 },
            { tag: "Screen.PortraitInverted", value: Screen.PortraitInverted, expected: 4 },
            { tag: "Screen.All", value: Screen.All, expected: 15 },
            { tag: "Screen.ExtraLarge", value: Screen.ExtraLarge, expected: 3 },
            { tag: "Screen.High", value: Screen.High, expected: 2 },
            { tag: "WindowState.Thumbnail", value: WindowState.Thumbnail, expected: 1 },
            // "Theme" names the window-state class, not a theme object
            { tag: "Theme.Thumbnail", value: Theme.Thumbnail, expected: 1 },
            // QtQml's own Locale shadows the unqualified name
            { tag: "Locale.Sunday", value: Meego.Locale.Sunday, expected: 7 },
            { tag: "Locale.Gb2312hanCollation", value: Meego.Locale.Gb2312hanCollation, expected: 8 },
            { tag: "Locale.EthiopicCalendar", value: Meego.Locale.EthiopicCalendar, expected: 10 },
            { tag: "Locale.DateYearAndMonth", value: Meego.Locale.DateYearAndMonth, expected: 5 },
        ]
    }

    function test_enumerations(data) {
        compare(data.value, data.expected)
    }

    function test_context_objects() {
        compare(screen.currentOrientation, Screen.Landscape)
        compare(screen.displayWidth, 854)
        compare(platformWindow.viewModeString, "Fullsize")
        compare(theme.inverted, false)
        compare(inputContext.softwareInputPanelVisible, false)
        compare(textTranslator.translate("qtn_comm_unknown_id"), "qtn_comm_unknown_id")
        compare(accountsModel, null)
        verify(mainWindow !== null)
        verify(Dialer !== null)
        verify(CallManager !== null)
        compare(Dialer.manager, CallManager)
    }

    function test_ui_constants() {
        compare(UiConstants.DefaultMargin, 16)
        compare(UiConstants.ListItemHeightDefault, 80)
        compare(UiConstants.TitleFont.family, "Nokia Pure Text")
        compare(UiConstants.TitleFont.pixelSize, 26)
        compare(UiConstants.TitleFont.bold, true)
        compare(UiConstants.SmallTitleFont.pixelSize, 24)
        compare(UiConstants.SmallTitleFont.bold, true)
        compare(UiConstants.BodyTextFont.bold, false)
        compare(Qt.colorEqual(UiConstants.FieldLabelColor, "#505050"), true)
    }

    function test_fakes_record_calls() {
        Dialer.clearCalls()
        Dialer.setResult("transport_send_recv_time", 1234)
        Dialer.dial("5551234", 2)
        compare(Dialer.transport_send_recv_time(1), 1234)
        compare(Dialer.calls, ["dial(5551234,2)", "transport_send_recv_time(1)"])
        mainWindow.resizeTo(800, -1)
        compare(mainWindow.recorder.lastCall, "resizeTo(800,-1)")
    }

    SignalSpy { id: regSpy; target: CallManager; signalName: "regStateChanged" }
    Connections {
        id: regHandler
        target: CallManager
        property int lastCode: -1
        function onRegStateChanged(acc_id) { lastCode = acc_id }
    }

    function test_call_manager_signals_reach_handlers() {
        CallManager.emitRegStateChanged(200)
        compare(regSpy.count, 1)
        compare(regHandler.lastCode, 200)
    }

    function test_theme_images_load() {
        var img = Qt.createQmlObject('import QtQuick 2.15; Image { source: "image://theme/resize-grip" }', this)
        tryCompare(img, "status", Image.Ready)
        verify(img.sourceSize.width > 0)
        img.destroy()
    }
}
