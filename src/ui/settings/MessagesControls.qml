import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumara

// The messages tab above its list: the explanation, the relay's address and
// access key (folded away), the connection test with its result, the last flush's
// problem, and the send and retry buttons. The key field is masked and never
// filled from the setting: a stored key shows only as stored.
ColumnLayout {
    id: controls
    property OutboxList board
    // The clerk asked to type a new key over the stored one.
    property bool replacingKey: false
    readonly property bool testing: board ? board.testing : false

    spacing: 12

    Component.onCompleted: addressField.text = board ? board.storedAddress : ""

    Label {
        objectName: "messagesExplanation"
        text: "عند المسحة الأولى تُجدول رسالة «ملابسك جاهزة» وتُرسل تلقائياً عبر سيرفر الرسائل (واتساب) باسم المغسلة وموقعها. إن لم يتوفر الإنترنت تبقى الرسالة في الانتظار وتُرسل عند عودته."
        font.pointSize: 12
        color: Theme.slate
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignLeft
        Layout.fillWidth: true
        Layout.topMargin: Theme.pageMargin
        Layout.leftMargin: Theme.pageMargin
        Layout.rightMargin: Theme.pageMargin
    }

    ColumnLayout {
        spacing: 10
        Layout.fillWidth: true
        Layout.leftMargin: Theme.pageMargin
        Layout.rightMargin: Theme.pageMargin

        ItemDelegate {
            id: advanced
            objectName: "advancedToggle"
            property bool expanded: false
            text: "متقدم: عنوان السيرفر"
            font.pointSize: 13
            Layout.fillWidth: true
            leftPadding: 0
            rightPadding: 0
            onClicked: expanded = !expanded
            contentItem: RowLayout {
                spacing: 8
                Label {
                    text: advanced.text
                    font: advanced.font
                    color: Theme.textPrimary
                    horizontalAlignment: Text.AlignLeft
                    Layout.fillWidth: true
                }
                Icon {
                    glyph: advanced.expanded ? "expand_less" : "expand_more"
                    color: Theme.slate
                }
            }
        }

        FormField {
            id: addressField
            objectName: "relayAddress"
            visible: advanced.expanded
            label: "عنوان سيرفر الرسائل (اتركه فارغاً للافتراضي)"
            placeholderText: "https://"
            inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoAutoUppercase
            leftToRight: true
            Layout.fillWidth: true
        }

        RowLayout {
            objectName: "keyStoredRow"
            visible: advanced.expanded && controls.board !== null && controls.board.keyStored && !controls.replacingKey
            spacing: 8
            Layout.fillWidth: true
            Icon { glyph: "vpn_key"; color: Theme.successDark; Layout.alignment: Qt.AlignVCenter }
            Label {
                objectName: "keyStoredLabel"
                text: "مفتاح الوصول محفوظ"
                color: Theme.textPrimary
                horizontalAlignment: Text.AlignLeft
                Layout.fillWidth: true
            }
            PlainButton {
                objectName: "replaceKey"
                text: "استبدال"
                onClicked: { keyField.text = ""; controls.replacingKey = true }
            }
            PlainButton {
                objectName: "clearKey"
                text: "مسح"
                ink: Theme.error
                onClicked: if (controls.board) controls.board.clearKey()
            }
        }

        FormField {
            id: keyField
            objectName: "accessKey"
            visible: advanced.expanded && (controls.board === null || !controls.board.keyStored || controls.replacingKey)
            label: "مفتاح الوصول"
            leftToRight: true
            input.echoMode: TextInput.Password
            inputMethodHints: Qt.ImhSensitiveData | Qt.ImhHiddenText | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
            Layout.fillWidth: true
        }

        Flow {
            spacing: 12
            Layout.fillWidth: true
            FilledButton {
                id: testButton
                objectName: "saveAndTest"
                text: "حفظ واختبار الاتصال"
                enabled: !controls.testing
                onClicked: {
                    if (!controls.board)
                        return
                    // The typed key leaves the field at once: it is stored, never shown again.
                    const key = keyField.text
                    keyField.text = ""
                    controls.replacingKey = false
                    controls.board.saveAndTest(addressField.text, key)
                }
                // The progress ring takes the icon's place while the test runs.
                contentItem: Item { // qmllint disable deferred-property-id
                    implicitWidth: testRow.implicitWidth
                    implicitHeight: testRow.implicitHeight
                    Row {
                        id: testRow
                        anchors.centerIn: parent
                        spacing: 8
                        BusyIndicator {
                            objectName: "testRing"
                            visible: controls.testing
                            running: visible
                            width: 16
                            height: 16
                            padding: 0
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        Icon {
                            visible: !controls.testing
                            glyph: "network_check"
                            size: 20
                            color: testButton.ink
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        Label {
                            text: testButton.text
                            font: testButton.font
                            color: testButton.ink
                            anchors.verticalCenter: parent.verticalCenter
                        }
                    }
                }
            }
            Label {
                objectName: "testResult"
                visible: controls.board !== null && controls.board.hasResult
                text: controls.board ? controls.board.resultText : ""
                color: controls.board && controls.board.resultOk ? Theme.successDark : Theme.error
                font.bold: true
                wrapMode: Text.Wrap
                width: Math.min(implicitWidth, controls.width - 2 * Theme.pageMargin)
                height: Theme.buttonHeight
                verticalAlignment: Text.AlignVCenter
            }
        }

        Label {
            objectName: "flushError"
            visible: text !== ""
            text: controls.board ? controls.board.flushErrorText : ""
            color: Theme.error
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignLeft
            Layout.fillWidth: true
            Layout.topMargin: -2 // 8 below the row above, with the column's spacing
        }

        Flow {
            spacing: 8
            Layout.fillWidth: true
            FilledButton {
                objectName: "sendNow"
                visible: controls.board !== null && controls.board.queuedCount > 0
                text: controls.board ? controls.board.sendLabel : ""
                iconName: "send"
                onClicked: controls.board.sendNow()
            }
            FilledButton {
                objectName: "retryFailed"
                visible: controls.board !== null && controls.board.failedCount > 0
                text: controls.board ? controls.board.retryLabel : ""
                iconName: "refresh"
                onClicked: controls.board.retryFailed()
            }
        }
    }

    Rectangle {
        height: 1
        color: Theme.divider
        Layout.fillWidth: true
        Layout.topMargin: 4
    }
}
