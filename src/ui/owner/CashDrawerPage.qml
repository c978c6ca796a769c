pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumara

// "الصندوق": open the drawer with its float, follow the shift in the X report,
// close it with the counted money (its Z report printed), reprint a past closing,
// and the audit trail.
Rectangle {
    id: page
    signal auditRequested()
    color: Theme.pageBackground

    CashDrawerScreen { id: drawer; objectName: "cashDrawer"; state: App }
    ShiftReportModel {
        id: live
        objectName: "liveReport"
        state: App
        shiftNo: 0
    }

    DialogHost { id: openHost; source: "OpenShiftDialog.qml" }
    DialogHost {
        id: closeHost
        source: "CloseShiftDialog.qml"
        // The closing's Z report, shown and printed once it is stored.
        onLoaded: item.closed.connect(shiftNo => { // qmllint disable type
            const report = reportHost.make() // qmllint disable type
            report.openFor(shiftNo, true)
        })
    }
    DialogHost { id: reportHost; source: "ShiftReportDialog.qml" }

    PageHeader {
        id: header
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        title: "الصندوق"
        raised: !scroller.atYBeginning
        PlainButton {
            objectName: "auditButton"
            text: "سجل العمليات"
            onClicked: Feedback.withOwner(drawer.ownerReasonFor("audit"), () => page.auditRequested())
        }
    }

    Flickable {
        id: scroller
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        contentHeight: column.implicitHeight + 2 * Theme.pageMargin
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            // Centred, at most 760 wide: a report reads badly across a wide window.
            width: Math.min(scroller.width - 2 * Theme.pageMargin, 760)
            x: (scroller.width - width) / 2
            y: Theme.pageMargin
            spacing: 12

            Card {
                objectName: "drawerState"
                Layout.fillWidth: true
                implicitHeight: stateRow.implicitHeight + 28
                GridLayout {
                    id: stateRow
                    anchors.fill: parent
                    anchors.margins: 14
                    columns: page.width < 640 ? 1 : 2
                    columnSpacing: 12
                    rowSpacing: 10
                    RowLayout {
                        spacing: 12
                        Layout.fillWidth: true
                        Rectangle {
                            width: Theme.badgeSize
                            height: Theme.badgeSize
                            radius: width / 2
                            color: Theme.tint(drawer.isOpen ? Theme.success : Theme.slate, 255 * Theme.badgeOpacity)
                            Icon { anchors.centerIn: parent; glyph: "point_of_sale"; color: drawer.isOpen ? Theme.success : Theme.slate }
                        }
                        ColumnLayout {
                            spacing: 0
                            Layout.fillWidth: true
                            Label {
                                objectName: "drawerHeadline"
                                text: drawer.headline
                                font.bold: true
                                font.pointSize: Theme.bannerTitlePointSize
                                color: Theme.textPrimary
                                wrapMode: Text.Wrap
                                horizontalAlignment: Text.AlignLeft
                                Layout.fillWidth: true
                            }
                            Label {
                                text: drawer.detail
                                color: Theme.mutedText
                                font.pointSize: Theme.labelPointSize
                                wrapMode: Text.Wrap
                                horizontalAlignment: Text.AlignLeft
                                Layout.fillWidth: true
                            }
                        }
                    }
                    RowLayout {
                        spacing: 8
                        Layout.alignment: Qt.AlignLeft | Qt.AlignVCenter
                        FilledButton {
                            objectName: "openShift"
                            visible: !drawer.isOpen
                            text: "فتح الصندوق"
                            onClicked: openHost.make().begin() // qmllint disable type
                        }
                        PlainButton {
                            objectName: "printX"
                            visible: drawer.isOpen
                            text: "طباعة تقرير X"
                            onClicked: live.printReport()
                        }
                        FilledButton {
                            objectName: "closeShift"
                            visible: drawer.isOpen
                            text: "إغلاق الصندوق"
                            fill: Theme.error
                            onClicked: closeHost.make().begin() // qmllint disable type
                        }
                    }
                }
            }

            Card {
                objectName: "xReport"
                visible: drawer.isOpen && live.present
                Layout.fillWidth: true
                implicitHeight: xColumn.implicitHeight + 28
                ColumnLayout {
                    id: xColumn
                    anchors.fill: parent
                    anchors.margins: 14
                    spacing: 4
                    Label {
                        text: live.title
                        font.bold: true
                        font.pointSize: Theme.bannerTitlePointSize
                        color: Theme.textPrimary
                        horizontalAlignment: Text.AlignLeft
                        Layout.fillWidth: true
                    }
                    Label {
                        text: live.heading
                        color: Theme.mutedText
                        font.pointSize: Theme.labelPointSize
                        wrapMode: Text.Wrap
                        horizontalAlignment: Text.AlignLeft
                        Layout.fillWidth: true
                    }
                    ReportLines { model: live.lines; Layout.fillWidth: true }
                }
            }

            Label {
                text: "إغلاقات سابقة"
                visible: drawer.closings.count > 0
                font.bold: true
                font.pointSize: Theme.bannerTitlePointSize
                color: Theme.textPrimary
                horizontalAlignment: Text.AlignLeft
                Layout.fillWidth: true
                Layout.topMargin: 8
            }
            Card {
                visible: drawer.closings.count > 0
                Layout.fillWidth: true
                implicitHeight: closingsColumn.implicitHeight + 2
                ColumnLayout {
                    id: closingsColumn
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.margins: 1
                    spacing: 0
                    Repeater {
                        model: drawer.closings
                        delegate: ItemDelegate {
                            id: closing
                            required property int shiftNo
                            required property string title
                            required property string subtitle
                            required property string differenceText
                            required property bool alert
                            objectName: "closingRow"
                            Layout.fillWidth: true
                            implicitHeight: Math.max(60, implicitContentHeight + 18)
                            leftPadding: 16
                            rightPadding: 16
                            onClicked: reportHost.make().openFor(shiftNo, false) // qmllint disable type
                            contentItem: RowLayout {
                                spacing: 12
                                ColumnLayout {
                                    spacing: 0
                                    Layout.fillWidth: true
                                    Label {
                                        text: closing.title
                                        font.bold: true
                                        color: Theme.textPrimary
                                        horizontalAlignment: Text.AlignLeft
                                        Layout.fillWidth: true
                                    }
                                    Label {
                                        text: closing.subtitle
                                        color: Theme.mutedText
                                        font.pointSize: Theme.labelPointSize
                                        wrapMode: Text.Wrap
                                        horizontalAlignment: Text.AlignLeft
                                        Layout.fillWidth: true
                                    }
                                }
                                Label {
                                    text: closing.differenceText
                                    font.bold: true
                                    color: closing.alert ? Theme.error : Theme.success
                                }
                            }
                            background: Rectangle {
                                color: closing.hovered ? Theme.tint(Theme.primary, 12) : "transparent"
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
        }
    }
}
