import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumara

// "مسح الفاتورة", pushed above the frame by the scan button. While it is open it
// takes every code the reader completes (its backend holds the listener's
// override) and lists the outcomes of this visit, newest first. A code or an
// order number can also be typed into the field: a whole code is taken 350 ms
// after the last edit, anything shorter on Enter.
Rectangle {
    id: page
    signal openOrder(int orderId)
    color: Theme.pageBackground

    ScanScreen {
        id: scans
        objectName: "scanResults"
        state: App
        onOpenOrder: orderId => page.openOrder(orderId)
    }

    function take(text) {
        codeField.text = ""
        scans.handle(text)
    }

    Timer {
        id: autoSubmit
        interval: 350
        onTriggered: {
            if (scans.takeIfWhole(codeField.text))
                codeField.text = ""
        }
    }

    PageHeader {
        id: header
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        title: "مسح الفاتورة"
        PlainButton {
            objectName: "backButton"
            text: "رجوع"
            onClicked: page.StackView.view.pop()
        }
    }

    ColumnLayout {
        id: top
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: Theme.pageMargin
        spacing: 14

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: panel.implicitHeight + 40
            radius: 18
            color: Theme.primaryContainer
            ColumnLayout {
                id: panel
                anchors.centerIn: parent
                width: parent.width - 40
                spacing: 8
                Icon { glyph: "qr_code_scanner"; size: 64; color: Theme.primary; Layout.alignment: Qt.AlignHCenter }
                Label {
                    text: "وجّه قارئ الباركود نحو باركود الفاتورة"
                    font.bold: true
                    font.pointSize: Theme.bannerTitlePointSize
                    color: Theme.textPrimary
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
                Label {
                    text: "المسحة الأولى: جاهز + رسالة للعميل • المسحة الثانية: تأكيد الدفع والتسليم"
                    color: Theme.slate
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
            }
        }

        RowLayout {
            spacing: 10
            Layout.fillWidth: true
            Icon { glyph: "keyboard"; color: Theme.slate; Layout.alignment: Qt.AlignBottom; Layout.bottomMargin: 11 }
            FormField {
                id: codeField
                objectName: "scanField"
                label: "امسح بالقارئ مباشرة (لا حاجة لتحديد الحقل) • أو اكتب رقم الطلب ثم Enter"
                leftToRight: true
                onEdited: autoSubmit.restart()
                onAccepted: {
                    autoSubmit.stop()
                    page.take(codeField.text)
                }
                Layout.fillWidth: true
            }
        }
    }

    ListView {
        id: list
        objectName: "scanList"
        anchors.top: top.bottom
        anchors.topMargin: 12
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true
        model: scans.results
        delegate: ItemDelegate {
            id: entry
            required property bool ok
            required property string message
            required property string time
            objectName: "scanEntry"
            width: ListView.view.width
            leftPadding: 20
            rightPadding: 20
            contentItem: RowLayout {
                spacing: 12
                Icon {
                    glyph: entry.ok ? "check_circle" : "error"
                    color: entry.ok ? Theme.success : Theme.errorDark
                    Layout.alignment: Qt.AlignTop
                }
                ColumnLayout {
                    spacing: 0
                    Layout.fillWidth: true
                    Label {
                        objectName: "scanEntryText"
                        text: entry.message
                        color: Theme.textPrimary
                        font.bold: true
                        // Whole on a narrow window: the customer's name must not be cut.
                        wrapMode: Text.Wrap
                        horizontalAlignment: Text.AlignLeft
                        Layout.fillWidth: true
                    }
                    Label {
                        text: entry.time
                        color: Theme.mutedText
                        font.pointSize: Theme.labelPointSize
                        horizontalAlignment: Text.AlignLeft
                        Layout.fillWidth: true
                    }
                }
            }
            background: Rectangle {
                color: Theme.card
                Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Theme.divider }
            }
        }
        Label {
            objectName: "scanEmpty"
            anchors.centerIn: parent
            visible: list.count === 0
            text: "لم يُمسح شيء بعد"
            color: Theme.mutedText
            font.pointSize: Theme.bodyPointSize
        }
    }
}
