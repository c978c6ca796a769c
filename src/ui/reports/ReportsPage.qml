pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumara

// "التقارير": the period's figures and charts for the owner, and the files for
// the accountant. Behind the owner's PIN when one is set; leaving the page ends
// the grant.
Rectangle {
    id: page
    signal openCustomer(int customerId)
    color: Theme.pageBackground
    onVisibleChanged: if (!visible) reports.ownerDone()

    ReportsScreen { id: reports; objectName: "reports"; state: App }

    RangeDialog { id: rangeDialog; reports: reports }
    DialogHost { id: exportHost; source: "ExportDialog.qml" }

    PageHeader {
        id: header
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        title: "التقارير"
        raised: !scroller.atYBeginning
        PlainButton {
            objectName: "exportButton"
            visible: !reports.locked
            text: "تصدير للمحاسب"
            onClicked: {
                const dialog = exportHost.make() // qmllint disable type
                dialog.openFor(reports)
            }
        }
    }

    // The PIN is set and not given: the page says whose it is.
    Card {
        objectName: "reportsLock"
        visible: reports.locked
        anchors.centerIn: parent
        width: Math.min(parent.width - 2 * Theme.pageMargin, 420)
        implicitHeight: lockColumn.implicitHeight + 40
        ColumnLayout {
            id: lockColumn
            anchors.fill: parent
            anchors.margins: 20
            spacing: 12
            Icon { glyph: "lock"; color: Theme.primary; Layout.alignment: Qt.AlignHCenter }
            Label {
                text: "التقارير للمالك. أدخل رمز المالك لعرضها."
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                color: Theme.textPrimary
                Layout.fillWidth: true
            }
            FilledButton {
                objectName: "reportsUnlock"
                text: "أدخل رمز المالك"
                Layout.alignment: Qt.AlignHCenter
                onClicked: Feedback.withOwner(reports.ownerReasonFor("reports"), () => reports.recheck())
            }
        }
    }

    Flickable {
        id: scroller
        objectName: "reportsScroll"
        visible: !reports.locked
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
            width: Math.min(scroller.width - 2 * Theme.pageMargin, 1100)
            x: (scroller.width - width) / 2
            y: Theme.pageMargin
            spacing: 12
            readonly property bool wide: width >= 760

            Flow {
                spacing: 6
                Layout.fillWidth: true
                Repeater {
                    model: reports.periods
                    ChoiceChip {
                        required property string code
                        required property string label
                        required selected
                        objectName: "reportPeriod_" + code
                        text: label
                        onClicked: code === "range" ? rangeDialog.openRange() : reports.choosePeriod(code)
                    }
                }
            }
            RowLayout {
                spacing: 8
                Layout.fillWidth: true
                Label {
                    objectName: "reportPeriodText"
                    text: reports.periodText
                    font.bold: true
                    font.pointSize: Theme.bodyPointSize
                    color: Theme.textPrimary
                    horizontalAlignment: Text.AlignLeft
                    Layout.fillWidth: true
                }
                BusyIndicator {
                    objectName: "reportsLoading"
                    running: reports.loading
                    visible: running
                    implicitWidth: 28
                    implicitHeight: 28
                }
            }
            Label {
                objectName: "reportsFailure"
                visible: reports.failureText !== ""
                text: reports.failureText
                color: Theme.error
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignLeft
                Layout.fillWidth: true
            }

            GridLayout {
                objectName: "reportFigures"
                columns: Math.max(2, Math.floor(column.width / 210))
                columnSpacing: Theme.tileGap
                rowSpacing: Theme.tileGap
                Layout.fillWidth: true
                Repeater {
                    model: reports.figures
                    Card {
                        id: figure
                        required property string key
                        required property string label
                        required property string value
                        required property string note
                        objectName: "figure_" + key
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        Layout.preferredWidth: 1
                        implicitHeight: figureColumn.implicitHeight + 24
                        ColumnLayout {
                            id: figureColumn
                            anchors.left: parent.left
                            anchors.right: parent.right
                            anchors.top: parent.top
                            anchors.margins: 12
                            spacing: 0
                            Label {
                                text: figure.label
                                color: Theme.mutedText
                                font.pointSize: Theme.labelPointSize
                                elide: Text.ElideRight
                                horizontalAlignment: Text.AlignLeft
                                Layout.fillWidth: true
                            }
                            Label {
                                objectName: "figureValue"
                                text: figure.value
                                color: Theme.textPrimary
                                font.bold: true
                                font.pointSize: Theme.headlineSmallPointSize
                                fontSizeMode: Text.HorizontalFit
                                minimumPointSize: Theme.tileValueMinPointSize
                                horizontalAlignment: Text.AlignLeft
                                Layout.fillWidth: true
                            }
                            Label {
                                text: figure.note
                                visible: text !== ""
                                color: Theme.mutedText
                                font.pointSize: Theme.smallPointSize
                                elide: Text.ElideRight
                                horizontalAlignment: Text.AlignLeft
                                Layout.fillWidth: true
                            }
                        }
                    }
                }
            }

            SalesChart {
                objectName: "salesChart"
                title: reports.seriesTitle
                model: reports.series
                empty: reports.seriesEmpty
                Layout.fillWidth: true
            }

            GridLayout {
                columns: column.wide ? 2 : 1
                columnSpacing: 12
                rowSpacing: 12
                Layout.fillWidth: true
                ShareBars {
                    objectName: "byMethod"
                    title: "المقبوضات حسب طريقة الدفع"
                    emptyText: "لا مقبوضات في هذه الفترة"
                    model: reports.methods
                    tone: Theme.accent
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    Layout.alignment: Qt.AlignTop
                }
                ShareBars {
                    objectName: "byService"
                    title: "المبيعات حسب نوع الخدمة"
                    emptyText: "لا مبيعات في هذه الفترة"
                    model: reports.services
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    Layout.alignment: Qt.AlignTop
                }
                ShareBars {
                    objectName: "topItems"
                    title: "الأصناف العشرة الأكثر دخلاً"
                    emptyText: "لا أصناف مباعة في هذه الفترة"
                    model: reports.items
                    tone: "#7C3AED"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    Layout.alignment: Qt.AlignTop
                    Layout.columnSpan: column.wide ? 2 : 1
                }
                PeopleList {
                    objectName: "topDebtors"
                    title: "أكثر العملاء ديناً"
                    emptyText: "لا ديون على العملاء"
                    model: reports.debtors
                    tone: Theme.error
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    Layout.alignment: Qt.AlignTop
                    onOpenCustomer: id => page.openCustomer(id)
                }
                PeopleList {
                    objectName: "lapsedCustomers"
                    title: "لم يعودوا منذ 60 يوماً"
                    emptyText: "كل العملاء عادوا خلال 60 يوماً"
                    model: reports.lapsed
                    tone: Theme.mutedText
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    Layout.alignment: Qt.AlignTop
                    onOpenCustomer: id => page.openCustomer(id)
                }
            }
        }
    }
}
