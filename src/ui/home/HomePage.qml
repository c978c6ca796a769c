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

    HomeScreen { id: board; state: App }
    UpdateFlow {
        id: updateFlow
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
        raised: !flick.atYBeginning
    }

    // One list whose header holds the banners, alerts and figures: the expiring
    // subscriptions' cards are made only as they scroll into view.
    ListView {
        id: flick
        objectName: "homeScroll"
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true
        spacing: 8
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}
        model: board.expiring

        // This Qt's qmllint does not follow the page's ids into a view's header and
        // delegate, where the engine finds them (binding the components to the page
        // instead stops the view and the loaders below from making them).
        // qmllint disable unqualified
        header: ColumnLayout {
            id: column
            x: Theme.pageMargin
            width: flick.width - 2 * Theme.pageMargin
            spacing: 12

            Item { implicitHeight: Theme.pageMargin - column.spacing }
            UpdateBanner {
                flow: updateFlow
                Layout.fillWidth: true
                onUpdateRequested: {
                    updateDialog.open()
                }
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
            Label {
                visible: board.expiring.count > 0
                Layout.topMargin: 24 - column.spacing
                Layout.bottomMargin: 8
                text: "اشتراكات تنتهي خلال 7 أيام"
                font.bold: true
                font.pointSize: Theme.bannerTitlePointSize
                color: Theme.textPrimary
            }
        }

        delegate: Card {
            id: expiryCard
            required property string name
            required property string subtitle
            objectName: "expiringCard"
            x: Theme.pageMargin
            width: flick.width - 2 * Theme.pageMargin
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

        // qmllint enable unqualified
        footer: Item { height: Theme.pageMargin }
    }

    // The dialogs are named by file and made when first needed, not with the page.
    DialogHost {
        id: updateDialog
        Component.onCompleted: setSource(Qt.resolvedUrl("../shell/UpdateDialog.qml"), { flow: updateFlow })
    }
    Loader {
        active: updateFlow.downloading
        Component.onCompleted: setSource(Qt.resolvedUrl("../shell/UpdateProgressDialog.qml"), { flow: updateFlow })
    }
}
