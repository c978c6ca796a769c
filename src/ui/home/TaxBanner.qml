import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumara

// Shown while tax invoicing is switched on but incomplete; otherwise no space.
Rectangle {
    id: banner
    property bool shown: false
    signal completeRequested()

    visible: shown
    implicitHeight: shown ? body.implicitHeight + 32 : 0
    radius: Theme.cardRadius
    color: Theme.taxBannerBackground

    RowLayout {
        id: body
        anchors.fill: parent
        anchors.margins: 16
        spacing: 12
        Icon { glyph: "receipt"; color: Theme.taxBannerInk; Layout.alignment: Qt.AlignTop }
        ColumnLayout {
            spacing: 2
            Layout.fillWidth: true
            Label {
                text: "أكمل بيانات الفاتورة الضريبية"
                font.bold: true
                font.pointSize: Theme.bannerTitlePointSize
                color: Theme.taxBannerInk
                Layout.fillWidth: true
                wrapMode: Text.Wrap
            }
            Label {
                text: "الفاتورة الضريبية مفعّلة لهذه المنشأة لكن الرقم الضريبي لم يُدخل بعد، لذلك تصدر الفواتير عادية حتى تكتمل البيانات."
                font.pointSize: Theme.bodyPointSize
                color: Theme.textPrimary
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
        }
        FilledButton {
            text: "إكمال"
            fill: Theme.taxBannerInk
            Layout.alignment: Qt.AlignVCenter
            onClicked: banner.completeRequested()
        }
    }
}
