import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumara

// The running version is no longer supported: the only way on is the update.
Rectangle {
    id: page
    objectName: "updateRequiredPage"
    color: Theme.pageBackground

    UpdateFlow {
        id: flow
        state: App
        onFinished: (message, error) => Feedback.snack(message, error)
    }

    ScrollView {
        id: scroller
        anchors.fill: parent
        contentWidth: availableWidth

        ColumnLayout {
            width: Math.min(scroller.availableWidth - 48, Theme.updatePageMaxWidth)
            x: (scroller.availableWidth - width) / 2
            y: Math.max(24, (scroller.availableHeight - implicitHeight) / 2)
            spacing: 14

            LaundryLogo { size: 64; Layout.alignment: Qt.AlignHCenter }
            Label {
                text: "يلزم تحديث التطبيق"
                font.pointSize: Theme.headlineSmallPointSize
                font.bold: true
                color: Theme.textPrimary
                Layout.alignment: Qt.AlignHCenter
            }
            Label {
                text: "هذه النسخة لم تعد متوافقة مع الخدمة. بياناتك محفوظة ولن تتأثر بالتحديث."
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                color: Theme.textPrimary
                Layout.fillWidth: true
            }
            Repeater {
                model: flow.notes
                Label {
                    required property string modelData
                    text: "• " + modelData
                    wrapMode: Text.Wrap
                    color: Theme.textPrimary
                    Layout.fillWidth: true
                }
            }
            FilledButton {
                text: "تحديث الآن"
                iconName: "download"
                Layout.alignment: Qt.AlignHCenter
                onClicked: flow.start()
            }
        }
    }
    UpdateProgressDialog { flow: flow }
}
