import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumara

// "الفاتورة الضريبية": the facts in force when tax invoices are issued, or the
// entry form (with the confirmation box when switching on by hand), and the
// monthly report. The form's fields are read when the page is shown and kept as typed.
Card {
    id: card
    signal helpRequested()
    function reload() { tax.reload() }
    implicitHeight: column.implicitHeight + 32

    TaxForm {
        id: tax
        objectName: "taxForm"
        state: App
        onDone: message => Feedback.snack(message)
        onFailed: message => Feedback.snack(message, true)
    }

    function askStop() {
        Feedback.confirm(card.stopQuestion, "إيقاف", yes => {
            if (yes)
                tax.stop()
        })
    }
    readonly property string stopQuestion: "إيقاف الفاتورة الضريبية؟ ستصدر الفواتير القادمة عادية بدون ضريبة (الفواتير السابقة لا تتغير)."

    component Fact: Label {
        color: Theme.textPrimary
        horizontalAlignment: Text.AlignLeft
        wrapMode: Text.Wrap
        Layout.fillWidth: true
    }

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 16
        spacing: 10

        RowLayout {
            spacing: 10
            Icon { glyph: "receipt"; color: Theme.primary }
            Label { text: "الفاتورة الضريبية"; font.bold: true; font.pointSize: Theme.bannerTitlePointSize; color: Theme.textPrimary }
        }

        // ---- issued
        ColumnLayout {
            objectName: "taxActive"
            visible: tax.body === 1
            spacing: 6
            Layout.fillWidth: true
            RowLayout {
                spacing: 8
                Icon { glyph: "verified"; color: Theme.success }
                Label { text: "الفاتورة الضريبية مُفعّلة"; font.bold: true; color: Theme.textPrimary }
            }
            Fact { objectName: "taxVatLine"; text: tax.vatLine }
            Fact { text: tax.nameLine }
            Fact { text: tax.addressLine }
            Label {
                visible: tax.provisioned
                text: "تم الإعداد من الدعم الفني"
                color: Theme.mutedText
                font.pointSize: Theme.smallPointSize
            }
            Flow {
                spacing: 8
                Layout.fillWidth: true
                PlainButton {
                    objectName: "taxReport"
                    text: "التقرير الضريبي"
                    onClicked: {
                        (reportDialog.make() as TaxReportDialog).open()
                    }
                }
                PlainButton {
                    objectName: "taxStop"
                    visible: tax.manual
                    ink: Theme.error
                    text: "إيقاف الفاتورة الضريبية"
                    onClicked: card.askStop()
                }
            }
        }

        // ---- the form
        Label {
            objectName: "taxNotice"
            visible: tax.body === 2
            text: "الفاتورة الضريبية مفعّلة لهذه المنشأة من الدعم الفني. أدخل الرقم الضريبي والعنوان الوطني كما في شهادة التسجيل في ضريبة القيمة المضافة لتبدأ الفواتير الضريبية المبسطة."
            color: Theme.taxBannerInk
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignLeft
            Layout.fillWidth: true
        }
        Label {
            objectName: "taxOffText"
            visible: tax.body === 3
            text: "الفواتير تصدر الآن عادية بدون ضريبة. إن كانت منشأتك مسجّلة في ضريبة القيمة المضافة فيمكنك تفعيل الفاتورة الضريبية المبسطة بنفسك:"
            color: Theme.slate
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignLeft
            Layout.fillWidth: true
        }
        ColumnLayout {
            objectName: "taxEntry"
            visible: tax.body !== 1
            spacing: 10
            Layout.fillWidth: true
            RowLayout {
                spacing: 8
                Layout.fillWidth: true
                FormField {
                    id: vatField
                    text: tax.vat
                    onEdited: tax.vat = vatField.text
                    objectName: "taxVat"
                    label: "الرقم الضريبي"
                    leftToRight: true
                    inputMethodHints: Qt.ImhDigitsOnly
                    Layout.fillWidth: true
                    Component.onCompleted: input.maximumLength = 15
                }
                Icon {
                    objectName: "taxVatValid"
                    visible: tax.vatValid
                    glyph: "check_circle"
                    color: Theme.success
                    Layout.alignment: Qt.AlignBottom
                    Layout.bottomMargin: 11
                }
            }
            FormField { id: sellerField; text: tax.name; onEdited: tax.name = sellerField.text; objectName: "taxName"; label: "اسم المنشأة (كما في الشهادة)"; Layout.fillWidth: true }
            Label { text: "العنوان الوطني (إلزامي)"; font.bold: true; color: Theme.textPrimary }
            RowLayout {
                spacing: 8
                Layout.fillWidth: true
                FormField { id: buildingField; text: tax.building; onEdited: tax.building = buildingField.text; objectName: "taxBuilding"; label: "رقم المبنى"; leftToRight: true; inputMethodHints: Qt.ImhDigitsOnly; Layout.fillWidth: true; Component.onCompleted: input.maximumLength = 4 }
                FormField { id: postalField; text: tax.postal; onEdited: tax.postal = postalField.text; objectName: "taxPostal"; label: "الرمز البريدي"; leftToRight: true; inputMethodHints: Qt.ImhDigitsOnly; Layout.fillWidth: true; Component.onCompleted: input.maximumLength = 5 }
                FormField { id: extraField; text: tax.extra; onEdited: tax.extra = extraField.text; objectName: "taxExtra"; label: "الرقم الإضافي"; leftToRight: true; inputMethodHints: Qt.ImhDigitsOnly; Layout.fillWidth: true; Component.onCompleted: input.maximumLength = 4 }
            }
            FormField { id: streetField; text: tax.street; onEdited: tax.street = streetField.text; objectName: "taxStreet"; label: "الشارع"; Layout.fillWidth: true }
            RowLayout {
                spacing: 8
                Layout.fillWidth: true
                FormField { id: districtField; text: tax.district; onEdited: tax.district = districtField.text; objectName: "taxDistrict"; label: "الحي"; Layout.fillWidth: true }
                FormField { id: cityField; text: tax.city; onEdited: tax.city = cityField.text; objectName: "taxCity"; label: "المدينة"; Layout.fillWidth: true }
            }
            CheckBox {
                id: confirmBox
                checked: tax.confirmed
                onToggled: tax.confirmed = confirmBox.checked
                objectName: "taxConfirm"
                visible: tax.body === 3
                text: "أقرّ بأن منشأتي مسجّلة في ضريبة القيمة المضافة وأن الرقم أعلاه صحيح"
                font.pointSize: Theme.bodyPointSize
                Layout.fillWidth: true
            }
            FilledButton { objectName: "taxSave"; text: "تفعيل"; Layout.alignment: Qt.AlignLeft; onClicked: tax.save() }
            PlainButton {
                objectName: "taxHelp"
                visible: tax.body === 3
                text: "تحتاج مساعدة؟ تواصل معنا"
                Layout.alignment: Qt.AlignLeft
                onClicked: card.helpRequested()
            }
        }
    }

    DialogHost {
        id: reportDialog
        sourceComponent: TaxReportDialog {}
    }
}
