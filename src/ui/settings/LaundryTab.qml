import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumara

// "المغسلة والفاتورة": the shop's details and invoice options (stored by "حفظ"
// only), the tax card, the tour and help cards, the version card and the backup
// card (with its warning while no backup is set up).
Flickable {
    id: tab
    objectName: "laundryTab"
    // The tour and the about page are the window's to show.
    signal tourRequested()
    signal helpRequested()
    // The stored values read again into the fields (the page shown again).
    function reload() {
        form.reload()
        taxCard.reload()
    }
    clip: true
    contentWidth: width
    contentHeight: column.implicitHeight + 2 * Theme.pageMargin
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar {}

    LaundryForm {
        id: form
        objectName: "laundryForm"
        state: App
        feedback: Feedback
        onDone: message => Feedback.snack(message)
        onFailed: message => Feedback.snack(message, true)
    }
    UpdateFlow {
        id: updateFlow
        state: App
        onFinished: (message, error) => Feedback.snack(message, error)
        onFailed: message => Feedback.snack(message, true)
    }


    component LinkCard: Card {
        id: link
        property string glyph
        property string title
        property string subtitle
        signal tapped()
        Layout.fillWidth: true
        implicitHeight: linkRow.implicitHeight + 28
        MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: link.tapped() }
        RowLayout {
            id: linkRow
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            anchors.margins: 16
            spacing: 14
            Icon { glyph: link.glyph; color: Theme.primary }
            ColumnLayout {
                spacing: 0
                Layout.fillWidth: true
                Label { text: link.title; font.bold: true; color: Theme.textPrimary; Layout.fillWidth: true; horizontalAlignment: Text.AlignLeft }
                Label { text: link.subtitle; color: Theme.mutedText; font.pointSize: Theme.labelPointSize; elide: Text.ElideRight; Layout.fillWidth: true; horizontalAlignment: Text.AlignLeft }
            }
            Icon { glyph: "chevron_left"; color: Theme.mutedText }
        }
    }

    ColumnLayout {
        id: column
        x: Theme.pageMargin
        y: Theme.pageMargin
        width: Math.min(tab.width - 2 * Theme.pageMargin, 760)
        spacing: 14

        // The fields show the form's values (read once) and hand every edit back to it.
        FormField { id: nameField; objectName: "laundryName"; label: "اسم المغسلة (يظهر في الرسائل)"; text: form.name; onEdited: form.name = nameField.text; Layout.fillWidth: true }
        FormField { id: addressField; objectName: "laundryAddress"; label: "العنوان"; text: form.address; onEdited: form.address = addressField.text; Layout.fillWidth: true }
        FormField {
            id: mapField
            objectName: "laundryMap"
            label: "رابط الموقع على الخريطة (يظهر في الرسائل)"
            text: form.mapUrl
            onEdited: form.mapUrl = mapField.text
            inputMethodHints: Qt.ImhUrlCharactersOnly
            leftToRight: true
            Layout.fillWidth: true
        }
        FormField {
            id: phoneField
            objectName: "laundryPhone"
            label: "جوال المغسلة"
            text: form.phone
            onEdited: form.phone = phoneField.text
            inputMethodHints: Qt.ImhDialableCharactersOnly
            leftToRight: true
            Layout.fillWidth: true
        }
        ColumnLayout {
            spacing: 4
            Layout.fillWidth: true
            Label { text: "نص أسفل الفاتورة (شكر، شروط...)"; color: Theme.slate; font.pointSize: Theme.labelPointSize }
            TextArea {
                id: footerField
                objectName: "laundryFooter"
                text: form.footer
                onTextChanged: form.footer = footerField.text
                Layout.fillWidth: true
                Layout.preferredHeight: 2 * font.pixelSize * 1.6 + 24
                wrapMode: TextEdit.Wrap
                horizontalAlignment: TextEdit.AlignLeft
                leftPadding: 12
                rightPadding: 12
                topPadding: 10
                bottomPadding: 10
                color: Theme.textPrimary
                background: Rectangle {
                    radius: Theme.fieldRadius
                    color: Theme.fieldBackground
                    border.width: footerField.activeFocus ? 2 : 1
                    border.color: footerField.activeFocus ? Theme.fieldOutlineFocused : Theme.fieldOutline
                }
            }
        }
        RowLayout {
            spacing: 12
            Layout.fillWidth: true
            Label { text: "حجم الفاتورة"; color: Theme.textPrimary; Layout.fillWidth: true; horizontalAlignment: Text.AlignLeft }
            ChoiceChip { objectName: "paper80"; text: "حراري 80 مم"; selected: form.paper !== "a4"; onClicked: form.paper = "80" }
            ChoiceChip { objectName: "paperA4"; text: "A4"; selected: form.paper === "a4"; onClicked: form.paper = "a4" }
        }
        Switch {
            id: autoSwitch
            objectName: "autoWhatsapp"
            text: "إرسال الفاتورة PDF تلقائياً على واتساب العميل عند إنشاء الطلب"
            checked: form.autoWhatsapp
            onToggled: form.autoWhatsapp = autoSwitch.checked
            Layout.fillWidth: true
        }
        FilledButton {
            objectName: "laundrySave"
            text: "حفظ"
            Layout.alignment: Qt.AlignLeft
            onClicked: form.save()
        }

        Rectangle { height: 1; color: Theme.divider; Layout.fillWidth: true }

        TaxCard { id: taxCard; objectName: "taxCard"; Layout.fillWidth: true; onHelpRequested: tab.helpRequested() }

        LinkCard {
            objectName: "tourCard"
            glyph: "explore"
            title: "جولة تعريفية بالتطبيق"
            subtitle: "تعرّف على أقسام التطبيق خطوة بخطوة"
            onTapped: tab.tourRequested()
        }
        LinkCard {
            objectName: "helpCard"
            glyph: "support_agent"
            title: "المساعدة والسياسات"
            subtitle: "تواصل معنا • سياسة الخصوصية • الشروط والأحكام"
            onTapped: tab.helpRequested()
        }

        Card {
            objectName: "versionCard"
            Layout.fillWidth: true
            implicitHeight: versionRow.implicitHeight + 28
            RowLayout {
                id: versionRow
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                anchors.margins: 16
                spacing: 12
                Icon { glyph: "system_update"; color: form.updateKnown ? Theme.primary : Theme.mutedText }
                ColumnLayout {
                    spacing: 0
                    Layout.fillWidth: true
                    Label { objectName: "versionTitle"; text: form.versionTitle; font.bold: true; color: Theme.textPrimary; Layout.fillWidth: true; horizontalAlignment: Text.AlignLeft }
                    Label { objectName: "versionSubtitle"; text: form.versionSubtitle; color: Theme.mutedText; font.pointSize: Theme.labelPointSize; Layout.fillWidth: true; horizontalAlignment: Text.AlignLeft }
                }
                FilledButton {
                    objectName: "updateNow"
                    visible: form.updateKnown
                    text: "تحديث"
                    onClicked: {
                        (updateDialog.make() as UpdateDialog).open()
                    }
                }
                PlainButton {
                    objectName: "checkNow"
                    visible: !form.updateKnown
                    text: "تحقق الآن"
                    onClicked: form.checkNow()
                }
            }
        }

        BackupCard { Layout.fillWidth: true }
    }

    DialogHost {
        id: updateDialog
        sourceComponent: UpdateDialog { flow: updateFlow } // qmllint disable unqualified
    }
    Loader {
        active: updateFlow.downloading
        sourceComponent: UpdateProgressDialog { flow: updateFlow } // qmllint disable unqualified
    }
}
