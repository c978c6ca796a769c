pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumara

// "المساعدة والسياسات", pushed above the frame: how to reach support, the privacy
// policy, the terms and the application's own card, in four tabs.
Rectangle {
    id: page
    property int initialTab: 0
    color: Theme.pageBackground

    AboutScreen {
        id: about
        objectName: "aboutBoard"
        state: App
        onFailed: message => Feedback.snack(message, true)
    }

    PageHeader {
        id: header
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        title: "المساعدة والسياسات"
        PlainButton {
            objectName: "backButton"
            text: "رجوع"
            onClicked: page.StackView.view.pop()
        }
    }

    TabBar {
        id: tabs
        objectName: "aboutTabs"
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        currentIndex: page.initialTab
        TabButton { objectName: "aboutContact"; text: "تواصل معنا" }
        TabButton { objectName: "aboutPrivacy"; text: "سياسة الخصوصية" }
        TabButton { objectName: "aboutTerms"; text: "الشروط والأحكام" }
        TabButton { objectName: "aboutApp"; text: "عن التطبيق" }
    }

    component LegalText: ListView {
        id: legal
        clip: true
        topMargin: 18
        bottomMargin: 18
        // Written out as a Component: this Qt does not wrap a delegate of an inline component.
        delegate: Component {
            TextEdit {
                id: line
                required property string kind
                required property string html
                x: Math.max(18, (legal.width - width) / 2)
                width: Math.min(legal.width - 36, 760)
                height: kind === "gap" ? 6 : implicitHeight
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                horizontalAlignment: TextEdit.AlignLeft
                // Rich text only for the line height of its kind; the content is escaped.
                textFormat: TextEdit.RichText
                text: kind === "gap" ? "" : html
                color: kind === "heading" ? Theme.updateBannerInk : Theme.textPrimary
                font.family: Theme.fontFamily
                font.bold: kind !== "body"
                font.pointSize: kind === "title" ? Theme.titlePointSize : kind === "heading" ? about.headingPoints : about.bodyPoints
            }
        }
    }

    StackLayout {
        id: swipe
        objectName: "aboutSwipe"
        anchors.top: tabs.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true
        currentIndex: tabs.currentIndex

        Flickable {
            objectName: "contactTab"
            contentWidth: width
            contentHeight: contact.implicitHeight + 32
            clip: true
            // The whole width but the margin of 16: the channels are a list.
            ColumnLayout {
                id: contact
                x: 16
                y: 16
                width: parent.width - 32
                spacing: 12
                LaundryLogo { size: 64; Layout.alignment: Qt.AlignHCenter }
                Label {
                    text: about.company
                    font.bold: true
                    font.pointSize: Theme.titlePointSize
                    color: Theme.textPrimary
                    Layout.alignment: Qt.AlignHCenter
                }
                Label {
                    visible: about.hours !== ""
                    text: about.hours
                    color: Theme.mutedText
                    Layout.alignment: Qt.AlignHCenter
                }
                Repeater {
                    model: about.channels
                    ItemDelegate {
                        id: channel
                        required property string key
                        required property string label
                        required property string value
                        required property string link
                        required property string glyph
                        objectName: "channel_" + key
                        Layout.fillWidth: true
                        implicitHeight: 72
                        onClicked: about.open(channel.link)
                        background: Rectangle {
                            radius: Theme.cardRadius
                            color: channel.down ? Theme.tint(Theme.primary, 30) : Theme.card
                            border.color: Theme.cardBorder
                        }
                        contentItem: RowLayout {
                            spacing: 14
                            Rectangle {
                                implicitWidth: 44
                                implicitHeight: 44
                                radius: 22
                                color: Theme.primaryContainer
                                Icon { anchors.centerIn: parent; glyph: channel.glyph; color: Theme.primary }
                            }
                            ColumnLayout {
                                spacing: 0
                                Layout.fillWidth: true
                                Label { text: channel.label; font.bold: true; color: Theme.textPrimary; Layout.fillWidth: true; horizontalAlignment: Text.AlignLeft }
                                Label {
                                    text: channel.value
                                    color: Theme.mutedText
                                    LayoutMirroring.enabled: false
                                    horizontalAlignment: Text.AlignRight
                                    Layout.fillWidth: true
                                }
                            }
                            Icon { glyph: "open_in_new"; color: Theme.mutedText }
                        }
                    }
                }
                Card {
                    visible: about.channels.count === 0
                    Layout.fillWidth: true
                    implicitHeight: none.implicitHeight + 32
                    Label {
                        id: none
                        anchors.centerIn: parent
                        width: parent.width - 32
                        text: "لم تُضبط وسائل التواصل بعد. تواصل مع من زوّدك بالتطبيق."
                        wrapMode: Text.Wrap
                        color: Theme.slate
                    }
                }
            }
        }
        LegalText { objectName: "privacyTab"; model: about.privacy }
        LegalText { objectName: "termsTab"; model: about.terms }
        Flickable {
            objectName: "appTab"
            contentWidth: width
            contentHeight: appColumn.implicitHeight + 48
            clip: true
            // Centred: x is not mirrored, so a column narrower than the page sat on its left.
            ColumnLayout {
                id: appColumn
                x: Math.max(24, (parent.width - width) / 2)
                y: 24
                width: Math.min(parent.width - 48, 760)
                spacing: 12
                LaundryLogo { size: 84; Layout.alignment: Qt.AlignHCenter }
                Label { text: about.appName; font.bold: true; font.pointSize: Theme.headlineSmallPointSize; color: Theme.textPrimary; Layout.alignment: Qt.AlignHCenter }
                Label { objectName: "aboutVersion"; text: about.versionText; color: Theme.mutedText; Layout.alignment: Qt.AlignHCenter }
                Card {
                    Layout.fillWidth: true
                    implicitHeight: blurb.implicitHeight + 32
                    Label {
                        id: blurb
                        anchors.centerIn: parent
                        width: parent.width - 32
                        text: "لومارا للمغاسل: نظام كاشير ومحاسبة للمغاسل: فواتير بباركود، اشتراكات مسبقة، ديون، وإرسال تنبيهات وفواتير العملاء عبر واتساب. بياناتك محفوظة ومشفّرة على جهازك."
                        wrapMode: Text.Wrap
                        color: Theme.textPrimary
                        horizontalAlignment: Text.AlignLeft
                    }
                }
                Label { visible: about.copyright !== ""; text: about.copyright; color: Theme.mutedText; Layout.alignment: Qt.AlignHCenter }
            }
        }
    }
}
