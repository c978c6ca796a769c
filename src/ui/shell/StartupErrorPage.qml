import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Layouts
import Lumara

// The end of a failed start-up: what happened and what to do, with the failure
// text selectable for support. When the shop's file itself would not open, a
// backup can take its place (the file is kept aside, never deleted); otherwise
// there is deliberately no button.
Rectangle {
    id: page
    // The failure in the start-up's own words.
    property string text: Startup.errorText

    color: Theme.pageBackground

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(parent.width - 2 * Theme.spacing, 560)
        spacing: Theme.spacing

        IconImage {
            Layout.alignment: Qt.AlignHCenter
            source: "qrc:/icons/lock.svg"
            sourceSize.width: 56
            sourceSize.height: 56
            color: Theme.error
        }
        Label {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: "تعذّر فتح قاعدة بيانات المغسلة"
            font.bold: true
            font.pointSize: Theme.titlePointSize
            color: Theme.textPrimary
        }
        Label {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: "البيانات مشفّرة ومرتبطة بهذا الجهاز وحسابه. لا تحذف الملفات، وتواصل مع مزوّد الخدمة."
            color: Theme.textPrimary
        }
        TextEdit {
            objectName: "failureText"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: TextEdit.Wrap
            readOnly: true
            selectByMouse: true
            text: page.text
            font.family: Theme.fontFamily
            font.pointSize: Theme.smallPointSize
            color: Theme.textSecondary
        }
        Label {
            visible: Startup.canRestore
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: "إن كانت لديك نسخة احتياطية فاستعدها: يُحفظ ملف البيانات الحالي جانباً كما هو ولا يُحذف."
            color: Theme.textPrimary
        }
        FilledButton {
            objectName: "startupRestore"
            visible: Startup.canRestore
            text: "استعادة نسخة احتياطية"
            iconName: "restore"
            Layout.alignment: Qt.AlignHCenter
            onClicked: {
                (restoreHost.make() as RestoreDialog).openEmpty()
            }
        }
    }

    // No shop is open here: the panel restores through the start-up controller.
    BackupPanel { id: restorePanel; objectName: "startupRestorePanel"; startup: Startup }
    DialogHost {
        id: restoreHost
        sourceComponent: RestoreDialog { panel: restorePanel } // qmllint disable unqualified
    }
}
