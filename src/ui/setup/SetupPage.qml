import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumara

// First run: the shop's details and the acknowledgement that the data lives on
// this PC only. A successful save switches the root to the frame by itself.
Rectangle {
    id: page
    objectName: "setupPage"
    color: Theme.pageBackground

    SetupForm {
        id: form
        state: App
        name: nameField.text
        address: addressField.text
        mapUrl: mapField.text
        phone: phoneField.text
        acknowledged: ack.checked
    }

    ScrollView {
        id: scroller
        anchors.fill: parent
        contentWidth: availableWidth

        ColumnLayout {
            width: Math.min(scroller.availableWidth - 48, Theme.setupMaxWidth)
            x: (scroller.availableWidth - width) / 2
            spacing: 14

            Item { implicitHeight: 10 }
            LaundryLogo { size: 72; Layout.alignment: Qt.AlignHCenter }
            Label {
                text: "إعداد المغسلة"
                font.pointSize: Theme.headlineSmallPointSize
                font.bold: true
                color: Theme.textPrimary
                Layout.alignment: Qt.AlignHCenter
            }
            Label {
                text: "يظهر اسم المغسلة وموقعها في الفاتورة وفي رسائل واتساب للعملاء."
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                color: Theme.mutedText
                Layout.fillWidth: true
            }
            FormField { id: nameField; objectName: "setupName"; label: "اسم المغسلة *"; Layout.fillWidth: true }
            FormField { id: addressField; objectName: "setupAddress"; label: "العنوان (مثال: الرياض، حي النخيل)"; Layout.fillWidth: true }
            FormField {
                id: mapField
                objectName: "setupMap"
                label: "رابط الموقع على الخريطة"
                placeholderText: "https://maps.app.goo.gl/..."
                inputMethodHints: Qt.ImhUrlCharactersOnly
                leftToRight: true
                Layout.fillWidth: true
            }
            FormField {
                id: phoneField
                objectName: "setupPhone"
                label: "جوال المغسلة"
                inputMethodHints: Qt.ImhDialableCharactersOnly
                Layout.fillWidth: true
            }

            Rectangle {
                Layout.fillWidth: true
                implicitHeight: notice.implicitHeight + 32
                radius: Theme.cardRadius
                color: Theme.errorContainer
                ColumnLayout {
                    id: notice
                    anchors.fill: parent
                    anchors.margins: 16
                    spacing: 8
                    RowLayout {
                        spacing: 8
                        Icon { glyph: "warning"; color: Theme.inkOnErrorContainer }
                        Label {
                            text: "تنبيه مهم عن بياناتك"
                            font.bold: true
                            color: Theme.inkOnErrorContainer
                            Layout.fillWidth: true
                        }
                    }
                    Label {
                        text: "كل بيانات المغسلة (الطلبات والعملاء والاشتراكات والديون) محفوظة على هذا الجهاز فقط، ولا توجد نسخة احتياطية. إذا فُقد الجهاز أو تعطّل أو أُعيد ضبطه فستضيع البيانات ولا يمكن استرجاعها."
                        wrapMode: Text.Wrap
                        color: Theme.inkOnErrorContainer
                        Layout.fillWidth: true
                    }
                    CheckBox {
                        id: ack
                        objectName: "setupAck"
                        text: "قرأت التنبيه وأتحمّل مسؤولية حفظ الجهاز"
                        Layout.fillWidth: true
                    }
                }
            }
            Label {
                objectName: "setupError"
                visible: form.errorText !== ""
                text: form.errorText
                color: Theme.error
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
            FilledButton {
                objectName: "setupStart"
                text: "ابدأ"
                Layout.fillWidth: true
                onClicked: form.save()
            }
            // A new PC for a shop that already has its books in a backup.
            PlainButton {
                objectName: "setupRestore"
                text: "استعادة بيانات من نسخة احتياطية"
                Layout.alignment: Qt.AlignHCenter
                onClicked: {
                    (restoreHost.make() as RestoreDialog).openEmpty()
                }
            }
            Item { implicitHeight: 14 }
        }
    }

    BackupPanel {
        id: backups
        state: App
        onFailed: message => Feedback.snack(message, true)
        onDone: message => Feedback.snack(message)
    }
    DialogHost {
        id: restoreHost
        sourceComponent: RestoreDialog { panel: backups } // qmllint disable unqualified
    }
}
