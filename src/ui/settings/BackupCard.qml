import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumara

// The backups: the warning while none is set up, then the last backup and its
// folder, or since when it fails; setting up, "نسخ الآن" and the restore.
Rectangle {
    id: card
    objectName: "backupCard"
    // Stale (the last backup too old, or its file gone) shows as a failure.
    readonly property bool failing: panel.body === BackupPanel.Failing || panel.body === BackupPanel.Stale
    readonly property bool working: panel.body === BackupPanel.Working

    implicitHeight: column.implicitHeight + 32
    radius: Theme.cardRadius
    color: working ? Theme.card : Theme.errorContainer
    border.color: working ? Theme.cardBorder : "transparent"
    border.width: working ? Theme.cardBorderWidth : 0

    BackupPanel {
        id: panel
        objectName: "backupPanel"
        state: App
        onDone: message => Feedback.snack(message)
        onFailed: message => Feedback.snack(message, true)
        onSetUpDone: (setupHost.item as BackupSetupDialog).close()
    }

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 16
        spacing: 8
        RowLayout {
            spacing: 12
            Icon {
                glyph: card.working ? "backup" : card.failing ? "sync_problem" : "warning"
                color: card.working ? Theme.success : Theme.inkOnErrorContainer
            }
            Label {
                objectName: "backupTitle"
                text: panel.title
                font.bold: true
                color: card.working ? Theme.textPrimary : Theme.inkOnErrorContainer
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignLeft
            }
            BusyIndicator { running: panel.busy; visible: panel.busy; implicitWidth: 28; implicitHeight: 28 }
        }
        Repeater {
            model: panel.lines
            Label {
                required property string modelData
                text: modelData
                color: card.working ? Theme.mutedText : Theme.inkOnErrorContainer // qmllint disable unqualified
                wrapMode: Text.Wrap
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignLeft
            }
        }
        Flow {
            spacing: 8
            Layout.topMargin: 4
            Layout.fillWidth: true
            FilledButton {
                objectName: "backupSetUp"
                text: card.working || card.failing ? "تغيير" : "إعداد النسخ الاحتياطي"
                iconName: "backup"
                enabled: !panel.busy
                onClicked: {
                    (setupHost.make() as BackupSetupDialog).open()
                }
            }
            PlainButton {
                objectName: "backupNow"
                visible: card.working || card.failing
                text: "نسخ الآن"
                enabled: !panel.busy
                onClicked: panel.backupNow()
            }
            PlainButton {
                objectName: "restoreOpen"
                text: "استعادة نسخة"
                enabled: !panel.busy
                onClicked: {
                    (restoreHost.make() as RestoreDialog).openEmpty()
                }
            }
            PlainButton {
                objectName: "undoRestore"
                visible: panel.canUndoRestore
                text: "تراجع عن الاستعادة"
                enabled: !panel.busy
                onClicked: Feedback.confirm("ستعود البيانات التي كانت قبل آخر استعادة، وتُحفظ البيانات الحالية جانباً، ثم يُعاد تشغيل التطبيق. متابعة؟",
                                            "تراجع", yes => { if (yes) panel.undoRestore() })
            }
        }
    }

    DialogHost {
        id: setupHost
        sourceComponent: BackupSetupDialog { panel: panel } // qmllint disable unqualified
    }
    DialogHost {
        id: restoreHost
        sourceComponent: RestoreDialog { panel: panel } // qmllint disable unqualified
    }
}
