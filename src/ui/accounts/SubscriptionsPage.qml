import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumara

// The plans (a tap edits one, "باقة جديدة" adds one) and the customers holding
// usable credit. One list whose header holds the plans, so the customers' cards,
// thousands on a big shop, are made only as they scroll into view. The floating
// button asks the owner for the activation dialog.
Rectangle {
    id: page
    signal openCustomer(int customerId)
    signal activateRequested()
    color: Theme.pageBackground

    SubscriptionsScreen { id: board; objectName: "subscriptionBoard"; state: App }

    PageHeader {
        id: header
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        title: "الاشتراكات"
        raised: !list.atYBeginning
    }

    ListView {
        id: list
        objectName: "subscriptionsList"
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true
        spacing: 8
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}
        // Room to scroll the last card clear of the floating button.
        bottomMargin: 90
        model: board.customers

        // This Qt's qmllint does not follow the page's ids into a view's header and
        // delegate, where the engine finds them (binding the components to the page
        // instead stops the view from making its header).
        // qmllint disable unqualified
        header: ColumnLayout {
            id: column
            x: Theme.pageMargin
            width: list.width - 2 * Theme.pageMargin
            spacing: 10

            Item { implicitHeight: Theme.pageMargin - column.spacing }
            RowLayout {
                spacing: 8
                Layout.fillWidth: true
                Label {
                    text: "قائمة الباقات"
                    font.bold: true
                    font.pointSize: Theme.bannerTitlePointSize
                    color: Theme.textPrimary
                    elide: Text.ElideRight
                    horizontalAlignment: Text.AlignLeft
                    Layout.fillWidth: true
                }
                Button {
                    id: newPlan
                    objectName: "newPlan"
                    text: "باقة جديدة"
                    flat: true
                    font.bold: true
                    topInset: 0
                    bottomInset: 0
                    implicitHeight: Theme.buttonHeight
                    contentItem: Row {
                        spacing: 6
                        Icon { glyph: "add"; size: 20; color: Theme.primary; anchors.verticalCenter: parent.verticalCenter }
                        Label {
                            text: newPlan.text
                            font: newPlan.font
                            color: Theme.primary
                            anchors.verticalCenter: parent.verticalCenter
                        }
                    }
                    background: Rectangle {
                        radius: Theme.buttonRadius
                        color: newPlan.down ? Theme.tint(Theme.primary, 40) : newPlan.hovered ? Theme.tint(Theme.primary, 20) : "transparent"
                    }
                    onClicked: editor.openFor(null)
                }
            }
            Label {
                text: "الباقة: يدفع العميل مبلغاً (خارج التطبيق) ويحصل على رصيد أكبر لمدة محددة. الأرصدة تتراكم، وكل شراء له تاريخ انتهائه."
                color: Theme.mutedText
                font.pointSize: Theme.smallPointSize
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignLeft
                Layout.fillWidth: true
            }
            Repeater {
                model: board.plans
                ItemDelegate {
                    id: planCard
                    required property int planId
                    required property string name
                    required property string subtitle
                    required property bool active
                    objectName: "planCard"
                    Layout.fillWidth: true
                    implicitHeight: Math.max(64, implicitContentHeight + 24)
                    leftPadding: 14
                    rightPadding: 14
                    topInset: 0
                    bottomInset: 0
                    onClicked: editor.openFor(board.plan(planId))
                    contentItem: RowLayout {
                        spacing: 12
                        Icon {
                            glyph: "card_membership"
                            color: planCard.active ? Theme.tone("purple") : Theme.mutedText
                            Layout.alignment: Qt.AlignVCenter
                        }
                        ColumnLayout {
                            spacing: 0
                            Layout.fillWidth: true
                            Label {
                                text: planCard.name
                                font.bold: true
                                color: Theme.textPrimary
                                elide: Text.ElideRight
                                horizontalAlignment: Text.AlignLeft
                                Layout.fillWidth: true
                            }
                            Label {
                                objectName: "planSubtitle"
                                text: planCard.subtitle
                                color: Theme.mutedText
                                font.pointSize: Theme.labelPointSize
                                elide: Text.ElideRight
                                horizontalAlignment: Text.AlignLeft
                                Layout.fillWidth: true
                            }
                        }
                        Label {
                            objectName: "planStopped"
                            visible: !planCard.active
                            text: "موقوفة"
                            color: Theme.slate
                            font.pointSize: Theme.labelPointSize
                            leftPadding: 10
                            rightPadding: 10
                            topPadding: 3
                            bottomPadding: 3
                            Layout.alignment: Qt.AlignVCenter
                            background: Rectangle {
                                radius: height / 2
                                color: Theme.pageBackground
                                border.width: 1
                                border.color: Theme.fieldOutline
                            }
                        }
                    }
                    background: Rectangle {
                        radius: Theme.cardRadius
                        color: planCard.down ? Theme.tint(Theme.primary, 30) : planCard.hovered ? Theme.tint(Theme.primary, 12) : Theme.card
                        border.color: Theme.cardBorder
                        border.width: Theme.cardBorderWidth
                    }
                }
            }
            Label {
                objectName: "creditHeading"
                Layout.topMargin: 14
                text: board.creditHeading
                font.bold: true
                font.pointSize: Theme.bannerTitlePointSize
                color: Theme.textPrimary
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignLeft
                Layout.fillWidth: true
            }
            Label {
                objectName: "creditEmpty"
                visible: board.customers.count === 0
                text: "لا توجد أرصدة فعّالة"
                color: Theme.mutedText
                font.pointSize: Theme.bodyPointSize
                horizontalAlignment: Text.AlignLeft
                Layout.fillWidth: true
            }
            Item { implicitHeight: 2 }
        }

        delegate: ItemDelegate {
            id: customerCard
            required property int customerId
            required property string name
            required property string subtitle
            required property string creditText
            objectName: "creditCard"
            x: Theme.pageMargin
            width: list.width - 2 * Theme.pageMargin
            implicitHeight: Math.max(60, implicitContentHeight + 20)
            leftPadding: 14
            rightPadding: 14
            topInset: 0
            bottomInset: 0
            onClicked: page.openCustomer(customerId)
            contentItem: RowLayout {
                spacing: 12
                ColumnLayout {
                    spacing: 0
                    Layout.fillWidth: true
                    Label {
                        text: customerCard.name
                        font.bold: true
                        color: Theme.textPrimary
                        elide: Text.ElideRight
                        horizontalAlignment: Text.AlignLeft
                        Layout.fillWidth: true
                    }
                    Label {
                        text: customerCard.subtitle
                        color: Theme.mutedText
                        font.pointSize: Theme.labelPointSize
                        elide: Text.ElideRight
                        horizontalAlignment: Text.AlignLeft
                        Layout.fillWidth: true
                    }
                }
                Label {
                    objectName: "creditAmount"
                    text: customerCard.creditText
                    color: Theme.tone("green")
                    font.bold: true
                    Layout.alignment: Qt.AlignVCenter
                }
            }
            background: Rectangle {
                radius: Theme.cardRadius
                color: customerCard.down ? Theme.tint(Theme.primary, 30) : customerCard.hovered ? Theme.tint(Theme.primary, 12) : Theme.card
                border.color: Theme.cardBorder
                border.width: Theme.cardBorderWidth
            }
        }
        // qmllint enable unqualified
    }

    FilledButton {
        objectName: "activateSubscription"
        text: "تفعيل اشتراك لعميل"
        iconName: "card_membership"
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        anchors.margins: Theme.pageMargin + 4
        implicitHeight: 56
        background: Rectangle {
            radius: 16
            color: Theme.primary
        }
        onClicked: page.activateRequested()
    }

    PlanEditor { id: editor }
}
