import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumara

// The day at a glance: banners, alert lines, six figures and the subscriptions
// about to expire; the board reads them afresh on each notification of the state.
Rectangle {
    id: page
    color: Theme.pageBackground
    signal openSettings()

    HomeBoard { id: board; state: App }
    UpdateFlow {
        id: flow
        state: App
        onFinished: (message, error) => Feedback.snack(message, error)
        onFailed: message => Feedback.snack(message, true)
    }

    PageHeader {
        id: header
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        title: board.title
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
                shown: board.taxIncomplete
                Layout.fillWidth: true
                onCompleteRequested: page.openSettings()
            }
            Repeater {
                model: board.alerts
                AlertLine {
                    required text
                    required property string icon
                    required property string severity
                    objectName: "alertLine"
                    iconName: icon
                    tone: Theme.severityColor(severity)
                    Layout.fillWidth: true
                }
            }
            Flow {
                Layout.fillWidth: true
                spacing: Theme.tileGap
                Repeater {
                    model: board.tiles
                    FigureTile {
                        required label
                        required value
                        required property string icon
                        required property string toneName
                        objectName: "figureTile"
                        iconName: icon
                        tone: Theme.tone(toneName)
                    }
                }
            }
            ColumnLayout {
                visible: board.expiring.count > 0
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
                    model: board.expiring
                    Card {
                        id: expiryCard
                        required property string name
                        required property string subtitle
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
                                    text: expiryCard.name
                                    font.bold: true
                                    color: Theme.textPrimary
                                    elide: Text.ElideRight
                                    Layout.fillWidth: true
                                }
                                Label {
                                    text: expiryCard.subtitle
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
