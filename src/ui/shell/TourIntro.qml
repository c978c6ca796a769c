import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumara

// The offer of the guided tour on the first start: "البدء" answers yes; "تخطي",
// a tap on the dimmed window or Escape answer no. It is a card of its own, so no
// text of the page behind runs through its title, and it goes without a fade:
// the tour's layer, which takes every tap, is there at once, so the second click
// of a double click never reaches the page beneath.
Popup {
    id: intro
    objectName: "tourIntro"
    signal answered(bool start)
    property bool started: false

    parent: Overlay.overlay
    modal: true
    // Takes the keys while open, so Escape reaches it.
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    width: Math.min(parent ? parent.width - 48 : 460, 460)
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? (parent.height - height) / 2 : 0
    padding: 28
    exit: null

    onAboutToShow: started = false
    onClosed: answered(started)

    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.84) }
    background: Rectangle {
        radius: 20
        color: "#1b1d22"
        border.color: Qt.rgba(1, 1, 1, 0.12)
    }
    contentItem: ColumnLayout {
        spacing: 12
        Label {
            text: "دليلك لاستخدام التطبيق"
            color: "white"
            font.pointSize: 24
            font.weight: Font.ExtraBold
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        Label {
            text: "تعرّف على أقسام التطبيق وخطوات إنشاء الطلب وتسليمه في جولة قصيرة."
            color: Qt.rgba(1, 1, 1, 0.7)
            font.pointSize: 16
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        RowLayout {
            spacing: 12
            Layout.topMargin: 12
            FilledButton {
                objectName: "tourStart"
                text: "البدء"
                font.pointSize: 16
                onClicked: { intro.started = true; intro.close() }
            }
            PlainButton {
                objectName: "tourDecline"
                text: "تخطي"
                ink: Qt.rgba(1, 1, 1, 0.7)
                onClicked: intro.close()
            }
        }
    }
}
