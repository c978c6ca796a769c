pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumara

// "سجل العمليات", pushed above the frame: the sensitive actions newest first,
// narrowed by action and period; a row about an order or a customer opens it.
// Leaving it ends the owner's grant.
Rectangle {
    id: page
    signal openOrder(int orderId)
    signal openCustomer(int customerId)
    color: Theme.pageBackground
    onVisibleChanged: if (!visible) trail.ownerDone()

    AuditTrailScreen { id: trail; objectName: "auditTrail"; state: App }

    PageHeader {
        id: header
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        title: "سجل العمليات"
        raised: !list.atYBeginning
        PlainButton {
            objectName: "backButton"
            text: "رجوع"
            onClicked: page.StackView.view.pop()
        }
    }

    ColumnLayout {
        id: filters
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: Theme.pageMargin
        spacing: 8
        Label {
            objectName: "auditBroken"
            visible: trail.brokenText !== ""
            text: trail.brokenText
            color: Theme.error
            font.bold: true
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignLeft
            Layout.fillWidth: true
        }
        RowLayout {
            spacing: 8
            Layout.fillWidth: true
            ComboBox {
                id: actionBox
                objectName: "auditAction"
                model: trail.actions
                textRole: "label"
                valueRole: "code"
                implicitWidth: 240
                onActivated: trail.chooseAction(currentValue)
            }
            Flow {
                spacing: 6
                Layout.fillWidth: true
                Repeater {
                    model: trail.periods
                    ChoiceChip {
                        required property string code
                        required property string label
                        required selected
                        objectName: "auditPeriod_" + code
                        text: label
                        onClicked: trail.choosePeriod(code)
                    }
                }
            }
        }
    }

    Label {
        objectName: "auditEmpty"
        visible: trail.emptyText !== ""
        anchors.centerIn: parent
        text: trail.emptyText
        color: Theme.mutedText
        font.pointSize: Theme.bodyPointSize
    }

    Rectangle {
        visible: trail.entries.count > 0
        anchors.top: filters.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: Theme.pageMargin
        radius: Theme.cardRadius
        color: Theme.card
        border.color: Theme.cardBorder
        border.width: Theme.cardBorderWidth
        clip: true

        ListView {
            id: list
            objectName: "auditRows"
            anchors.fill: parent
            anchors.margins: 1
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}
            model: trail.entries
            delegate: ItemDelegate {
                id: entry
                required property int id
                required property string time
                required property string actionLabel
                required property string subject
                required property string change
                required property string subjectKind
                required property int subjectId
                objectName: "auditRow"
                width: list.width
                implicitHeight: Math.max(64, implicitContentHeight + 18)
                leftPadding: 16
                rightPadding: 16
                hoverEnabled: subjectKind !== ""
                onClicked: {
                    if (subjectKind === "order")
                        page.openOrder(subjectId)
                    else if (subjectKind === "customer")
                        page.openCustomer(subjectId)
                }
                contentItem: ColumnLayout {
                    spacing: 2
                    RowLayout {
                        spacing: 8
                        Layout.fillWidth: true
                        Label {
                            text: entry.actionLabel
                            font.bold: true
                            color: Theme.textPrimary
                            Layout.fillWidth: true
                            horizontalAlignment: Text.AlignLeft
                            elide: Text.ElideRight
                        }
                        Label {
                            text: entry.time
                            color: Theme.mutedText
                            font.pointSize: Theme.labelPointSize
                        }
                    }
                    Label {
                        text: entry.subject
                        color: entry.subjectKind !== "" ? Theme.primary : Theme.textPrimary
                        visible: text !== ""
                        horizontalAlignment: Text.AlignLeft
                        Layout.fillWidth: true
                        elide: Text.ElideRight
                    }
                    Label {
                        text: entry.change
                        visible: text !== ""
                        color: Theme.mutedText
                        font.pointSize: Theme.labelPointSize
                        wrapMode: Text.Wrap
                        horizontalAlignment: Text.AlignLeft
                        Layout.fillWidth: true
                    }
                }
                background: Rectangle {
                    color: entry.hovered ? Theme.tint(Theme.primary, 12) : "transparent"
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
