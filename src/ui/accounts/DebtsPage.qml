pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumara

// The customers who owe, largest debt first, under the total. A row's button asks
// for the settlement dialog; a tap elsewhere on the row opens the customer.
Rectangle {
    id: page
    signal openCustomer(int customerId)
    signal settleRequested(int customerId)
    color: Theme.pageBackground

    DebtList { id: debts; objectName: "debtList"; state: App }

    PageHeader {
        id: header
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        title: "الديون"
        raised: !list.atYBeginning
    }

    Label {
        objectName: "debtsEmpty"
        visible: debts.rows.count === 0
        anchors.centerIn: parent
        text: "لا توجد ديون"
        color: Theme.mutedText
        font.pointSize: Theme.bodyPointSize
    }

    Card {
        id: summary
        objectName: "debtsSummary"
        visible: debts.rows.count > 0
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: Theme.pageMargin
        implicitHeight: summaryRow.implicitHeight + 28
        RowLayout {
            id: summaryRow
            anchors.fill: parent
            anchors.margins: 14
            spacing: 12
            Rectangle {
                width: Theme.badgeSize
                height: Theme.badgeSize
                radius: width / 2
                color: Theme.tint(Theme.error, 255 * Theme.badgeOpacity)
                Layout.alignment: Qt.AlignVCenter
                Icon { anchors.centerIn: parent; glyph: "warning"; color: Theme.error }
            }
            ColumnLayout {
                spacing: 0
                Layout.fillWidth: true
                Label {
                    text: "إجمالي الديون"
                    font.bold: true
                    font.pointSize: Theme.bannerTitlePointSize
                    color: Theme.textPrimary
                    elide: Text.ElideRight
                    horizontalAlignment: Text.AlignLeft
                    Layout.fillWidth: true
                }
                Label {
                    objectName: "debtsCount"
                    text: debts.countText
                    color: Theme.mutedText
                    font.pointSize: Theme.labelPointSize
                    elide: Text.ElideRight
                    horizontalAlignment: Text.AlignLeft
                    Layout.fillWidth: true
                }
            }
            Label {
                objectName: "debtsTotal"
                text: debts.totalText
                color: Theme.error
                font.bold: true
                font.pointSize: Theme.tileValuePointSize
                Layout.alignment: Qt.AlignVCenter
            }
        }
    }

    Rectangle {
        visible: debts.rows.count > 0
        anchors.top: summary.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.topMargin: 12
        anchors.leftMargin: Theme.pageMargin
        anchors.rightMargin: Theme.pageMargin
        anchors.bottomMargin: Theme.pageMargin
        radius: Theme.cardRadius
        color: Theme.card
        border.color: Theme.cardBorder
        border.width: Theme.cardBorderWidth
        clip: true

        ListView {
            id: list
            objectName: "debtRows"
            anchors.fill: parent
            anchors.margins: 1
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}
            model: debts.rows
            delegate: ItemDelegate {
                id: row
                required property int customerId
                required property string name
                required property string initial
                required property string subtitle
                required property string debtText
                objectName: "debtRow"
                width: list.width
                implicitHeight: Math.max(64, implicitContentHeight + 20)
                leftPadding: 16
                rightPadding: 16
                topInset: 0
                bottomInset: 0
                onClicked: page.openCustomer(customerId)
                contentItem: RowLayout {
                    spacing: 12
                    Rectangle {
                        width: 40
                        height: 40
                        radius: 20
                        color: Theme.errorContainer
                        Layout.alignment: Qt.AlignVCenter
                        Label {
                            anchors.centerIn: parent
                            text: row.initial
                            font.bold: true
                            color: Theme.error
                        }
                    }
                    ColumnLayout {
                        spacing: 0
                        Layout.fillWidth: true
                        Label {
                            text: row.name
                            font.bold: true
                            color: Theme.textPrimary
                            elide: Text.ElideRight
                            horizontalAlignment: Text.AlignLeft
                            Layout.fillWidth: true
                        }
                        Label {
                            text: row.subtitle
                            color: Theme.mutedText
                            font.pointSize: Theme.labelPointSize
                            elide: Text.ElideRight
                            horizontalAlignment: Text.AlignLeft
                            Layout.fillWidth: true
                        }
                    }
                    Label {
                        objectName: "debtAmount"
                        text: row.debtText
                        color: Theme.error
                        font.bold: true
                        Layout.alignment: Qt.AlignVCenter
                    }
                    FilledButton {
                        objectName: "debtSettle"
                        text: "تسجيل سداد"
                        fill: Theme.primaryContainer
                        ink: Theme.primary
                        implicitHeight: 40
                        leftPadding: 14
                        rightPadding: 14
                        Layout.alignment: Qt.AlignVCenter
                        onClicked: page.settleRequested(row.customerId)
                    }
                }
                background: Rectangle {
                    color: row.down ? Theme.tint(Theme.primary, 30) : row.hovered ? Theme.tint(Theme.primary, 12) : "transparent"
                    Rectangle {
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.bottom: parent.bottom
                        height: 1
                        color: Theme.divider
                    }
                }
            }
        }
    }
}
