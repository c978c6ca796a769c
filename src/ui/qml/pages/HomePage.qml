import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumara
import Lumara.Services

// The day at a glance: banners, alert lines, six figures and the subscriptions
// about to expire; everything read afresh on each notification of the state.
Rectangle {
    id: page
    color: Theme.pageBackground
    signal openSettings()

    HomeBoard { id: board; state: App }
    UpdateFlow {
        id: flow
        state: App
        onFinished: (message, error) => Feedback.snack(message, error)
    }

    // Each read again on every notification (and once the board has its state).
    readonly property string title: { App.revision; board.state; return board.title() }
    readonly property var alerts: { App.revision; board.state; return board.alerts() }
    readonly property var tiles: { App.revision; board.state; return board.tiles() }
    readonly property var expiring: { App.revision; board.state; return board.expiring() }
    readonly property bool taxIncomplete: { App.revision; board.state; return board.taxIncomplete() }

    PageHeader {
        id: header
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        title: page.title
        raised: flick.contentY > 0
    }

    Flickable {
        id: flick
        objectName: "homeScroll"
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true
        contentWidth: width
        contentHeight: column.implicitHeight + 2 * Theme.pageMargin
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            x: Theme.pageMargin
            y: Theme.pageMargin
            width: flick.width - 2 * Theme.pageMargin
            spacing: 12

            UpdateBanner {
                flow: flow
                Layout.fillWidth: true
                onUpdateRequested: updateDialog.open()
            }
            TaxBanner {
                shown: page.taxIncomplete
                Layout.fillWidth: true
                onCompleteRequested: page.openSettings()
            }
            Repeater {
                model: page.alerts
                AlertLine {
                    required property var modelData
                    objectName: "alertLine"
                    text: modelData.text
                    iconName: modelData.icon
                    tone: Theme.severityColor(modelData.severity)
                    Layout.fillWidth: true
                }
            }
            Flow {
                Layout.fillWidth: true
                spacing: Theme.tileGap
                Repeater {
                    model: page.tiles
                    FigureTile {
                        required property var modelData
                        objectName: "figureTile"
                        label: modelData.label
                        value: modelData.value
                        iconName: modelData.icon
                        tone: Theme.tone(modelData.tone)
                    }
                }
            }
            ColumnLayout {
                visible: page.expiring.length > 0
                Layout.fillWidth: true
                Layout.topMargin: 24 - column.spacing
                spacing: 8
                Label {
                    text: "اشتراكات تنتهي خلال 7 أيام"
                    font.bold: true
                    font.pointSize: Theme.bannerTitlePointSize
                    color: Theme.textPrimary
                }
                Repeater {
                    model: page.expiring
                    Card {
                        required property var modelData
                        objectName: "expiringCard"
                        Layout.fillWidth: true
                        implicitHeight: expiryRow.implicitHeight + 24
                        RowLayout {
                            id: expiryRow
                            anchors.fill: parent
                            anchors.margins: 12
                            spacing: 12
                            Icon { glyph: "timer"; color: Theme.alertWarning }
                            ColumnLayout {
                                spacing: 0
                                Layout.fillWidth: true
                                Label {
                                    text: modelData.name
                                    font.bold: true
                                    color: Theme.textPrimary
                                    elide: Text.ElideRight
                                    Layout.fillWidth: true
                                }
                                Label {
                                    text: modelData.subtitle
                                    color: Theme.mutedText
                                    font.pointSize: Theme.labelPointSize
                                    elide: Text.ElideRight
                                    Layout.fillWidth: true
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    UpdateDialog { id: updateDialog; flow: flow }
    UpdateProgressDialog { flow: flow }
}
