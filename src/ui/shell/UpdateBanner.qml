import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumara

// A newer release is known and not snoozed: what it brings, update now or later.
Rectangle {
    id: banner
    property UpdateFlow flow
    readonly property bool shown: flow ? flow.bannerShown : false
    signal updateRequested()

    visible: shown
    implicitHeight: shown ? body.implicitHeight + 32 : 0
    radius: Theme.cardRadius
    color: Theme.updateBannerBackground

    ColumnLayout {
        id: body
        anchors.fill: parent
        anchors.margins: 16
        spacing: 6
        RowLayout {
            spacing: 10
            Layout.fillWidth: true
            Icon { glyph: "system_update"; color: Theme.updateBannerInk }
            Label {
                text: "تحديث جديد متاح (" + (banner.flow ? banner.flow.latest : "") + ")"
                font.bold: true
                font.pointSize: Theme.bannerTitlePointSize
                color: Theme.updateBannerInk
                Layout.fillWidth: true
                wrapMode: Text.Wrap
            }
        }
        Repeater {
            model: banner.flow ? banner.flow.bannerNotes : []
            Label {
                required property string modelData
                text: "• " + modelData
                font.pointSize: Theme.bodyPointSize
                color: Theme.textPrimary
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
        }
        RowLayout {
            spacing: 8
            FilledButton {
                objectName: "updateNow"
                text: "تحديث الآن"
                iconName: "download"
                onClicked: banner.updateRequested()
            }
            PlainButton {
                text: "لاحقاً"
                onClicked: banner.flow.snooze()
            }
        }
    }
}
