import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumara

// The settings card of the owner's PIN: set it (with a recovery code shown once),
// change or remove it, a forgotten one replaced with the recovery code, and the
// discount above which it is asked.
Card {
    id: card
    objectName: "ownerPinCard"
    implicitHeight: column.implicitHeight + 28

    OwnerPinSettingsForm {
        id: form
        objectName: "ownerPinSettings"
        state: App
        onFailed: message => Feedback.snack(message, true)
        onDone: message => Feedback.snack(message)
    }
    DialogHost { id: setupHost; source: "OwnerPinSetupDialog.qml" }

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 14
        spacing: 10
        RowLayout {
            spacing: 12
            Layout.fillWidth: true
            Icon { glyph: "password"; color: Theme.primary }
            ColumnLayout {
                spacing: 0
                Layout.fillWidth: true
                Label {
                    text: "رمز المالك"
                    font.bold: true
                    font.pointSize: Theme.bannerTitlePointSize
                    color: Theme.textPrimary
                    horizontalAlignment: Text.AlignLeft
                    Layout.fillWidth: true
                }
                Label {
                    objectName: "ownerPinState"
                    text: form.pinSet
                          ? "مفعّل: يُطلب لإلغاء طلب مدفوع والتراجع عن الجاهزية والخصم الكبير وحذف العملاء والإعدادات والنسخ وإغلاق الصندوق بفرق وسجل العمليات."
                          : "غير مفعّل: كل العمليات متاحة دون رمز."
                    color: Theme.mutedText
                    font.pointSize: Theme.labelPointSize
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignLeft
                    Layout.fillWidth: true
                }
            }
        }
        Flow {
            spacing: 8
            Layout.fillWidth: true
            FilledButton {
                objectName: "ownerPinSet"
                text: form.pinSet ? "تغيير الرمز" : "تعيين رمز"
                onClicked: setupHost.make().openFor(form.pinSet ? "change" : "set") // qmllint disable type
            }
            PlainButton {
                objectName: "ownerPinRemove"
                visible: form.pinSet
                text: "إلغاء الرمز"
                onClicked: setupHost.make().openFor("remove") // qmllint disable type
            }
            PlainButton {
                objectName: "ownerPinForgot"
                visible: form.pinSet
                text: "نسيت الرمز"
                onClicked: setupHost.make().openFor("recover") // qmllint disable type
            }
        }
        RowLayout {
            visible: form.pinSet
            spacing: 8
            Layout.fillWidth: true
            FormField {
                id: limitField
                objectName: "ownerDiscountLimit"
                label: "يُطلب الرمز لخصم أكبر من (%)"
                text: form.discountLimit
                inputMethodHints: Qt.ImhDigitsOnly
                leftToRight: true
                Layout.fillWidth: true
                onAccepted: form.saveDiscountLimit(text)
            }
            PlainButton {
                objectName: "ownerDiscountSave"
                text: "حفظ"
                onClicked: form.saveDiscountLimit(limitField.text)
            }
        }
    }
}
