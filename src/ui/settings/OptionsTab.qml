pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumara

// "الدفع والخدمات": the payment methods the counter offers, the deferred payment,
// the service types offered and the owner's PIN. Every switch stores at once; a refused switch
// takes the stored value back.
Item {
    id: tab
    objectName: "settingsTabOptions"

    OptionsForm {
        id: options
        objectName: "shopOptions"
        state: App
        onFailed: message => Feedback.snack(message, true)
    }

    ScrollView {
        id: scroller
        objectName: "optionsScroll"
        anchors.fill: parent
        contentWidth: availableWidth
        clip: true
        ColumnLayout {
            width: scroller.availableWidth
            spacing: 4
            Item { implicitHeight: Theme.pageMargin - 4 }
            Label {
                text: "طرق الدفع المعروضة"
                font.bold: true
                font.pointSize: Theme.bannerTitlePointSize
                color: Theme.textPrimary
                horizontalAlignment: Text.AlignLeft
                Layout.fillWidth: true
                Layout.leftMargin: Theme.pageMargin
                Layout.rightMargin: Theme.pageMargin
            }
            Label {
                text: "تظهر عند إنشاء الطلب وعند التسليم. يجب إبقاء طريقة واحدة على الأقل."
                color: Theme.mutedText
                font.pointSize: Theme.labelPointSize
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignLeft
                Layout.fillWidth: true
                Layout.leftMargin: Theme.pageMargin
                Layout.rightMargin: Theme.pageMargin
            }
            Repeater {
                model: options.methods
                delegate: Switch {
                    id: methodSwitch
                    required property string code
                    required property string label
                    required property bool shown
                    objectName: "method_" + code
                    text: label
                    checked: shown
                    Layout.fillWidth: true
                    Layout.leftMargin: Theme.pageMargin - 4
                    Layout.rightMargin: Theme.pageMargin
                    onToggled: {
                        options.setMethod(code, checked)
                        // The stored value again, also after a refusal.
                        checked = Qt.binding(() => methodSwitch.shown)
                    }
                }
            }
            Switch {
                objectName: "deferredSwitch"
                text: "الدفع الآجل (تسجيل دين على العميل المسجّل عند التسليم)"
                checked: options.deferred
                Layout.fillWidth: true
                Layout.leftMargin: Theme.pageMargin - 4
                Layout.rightMargin: Theme.pageMargin
                onToggled: {
                    options.setDeferred(checked)
                    checked = Qt.binding(() => options.deferred)
                }
            }
            Rectangle {
                implicitHeight: 1
                color: Theme.divider
                Layout.fillWidth: true
                Layout.topMargin: 12
                Layout.bottomMargin: 12
            }
            Label {
                text: "الخدمات المتاحة"
                font.bold: true
                font.pointSize: Theme.bannerTitlePointSize
                color: Theme.textPrimary
                horizontalAlignment: Text.AlignLeft
                Layout.fillWidth: true
                Layout.leftMargin: Theme.pageMargin
                Layout.rightMargin: Theme.pageMargin
            }
            Label {
                text: "أوقف الخدمة التي لا تقدّمها لتختفي من شاشة الطلب الجديد (الطلبات القديمة لا تتأثر)."
                color: Theme.mutedText
                font.pointSize: Theme.labelPointSize
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignLeft
                Layout.fillWidth: true
                Layout.leftMargin: Theme.pageMargin
                Layout.rightMargin: Theme.pageMargin
            }
            Repeater {
                model: options.services
                delegate: RowLayout {
                    id: serviceRow
                    required property string code
                    required property string label
                    required property string glyph
                    required property bool offered
                    spacing: 4
                    Layout.fillWidth: true
                    Layout.leftMargin: Theme.pageMargin - 4
                    Layout.rightMargin: Theme.pageMargin
                    Switch {
                        id: serviceSwitch
                        objectName: "service_" + serviceRow.code
                        checked: serviceRow.offered
                        onToggled: {
                            options.setService(serviceRow.code, checked)
                            checked = Qt.binding(() => serviceRow.offered)
                        }
                    }
                    Icon { glyph: serviceRow.glyph; color: Theme.slate; size: 22 }
                    Label {
                        text: serviceRow.label
                        color: Theme.textPrimary
                        horizontalAlignment: Text.AlignLeft
                        Layout.fillWidth: true
                    }
                }
            }
            OwnerPinCard {
                Layout.fillWidth: true
                Layout.leftMargin: Theme.pageMargin
                Layout.rightMargin: Theme.pageMargin
                Layout.topMargin: 12
            }
            Item { implicitHeight: Theme.pageMargin }
        }
    }
}
