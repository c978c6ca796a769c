import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumara

// "الإعدادات": four tabs, also changed by swiping. Each tab is its own file over
// its own backend; a tab is made when first shown. With the owner's PIN set, the
// tabs wait behind a lock until it is given (the printer paper stays open to
// everyone), and leaving the page locks them again.
Rectangle {
    id: page
    // The laundry tab's tour and help cards, for the window to answer.
    signal tourRequested()
    signal helpRequested()
    color: Theme.pageBackground
    // Chosen again among the destinations: the forms read the stored values afresh,
    // so they never save what they read before over a change made since.
    function reload() {
        if (laundryTab.item)
            (laundryTab.item as LaundryTab).reload()
    }

    SettingsLock {
        id: lock
        objectName: "settingsLock"
        state: App
        onFailed: message => Feedback.snack(message, true)
    }
    onVisibleChanged: if (!visible) lock.leave()

    PageHeader {
        id: header
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        title: "الإعدادات"
    }

    // Over the tabs while locked.
    Rectangle {
        objectName: "settingsLocked"
        visible: lock.locked
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        color: Theme.pageBackground
        z: 2
        Card {
            anchors.centerIn: parent
            width: Math.min(parent.width - 2 * Theme.pageMargin, 440)
            implicitHeight: lockColumn.implicitHeight + 40
            ColumnLayout {
                id: lockColumn
                anchors.fill: parent
                anchors.margins: 20
                spacing: 14
                Icon { glyph: "lock"; color: Theme.primary; Layout.alignment: Qt.AlignHCenter }
                Label {
                    text: "الإعدادات محمية برمز المالك"
                    font.bold: true
                    font.pointSize: Theme.bannerTitlePointSize
                    color: Theme.textPrimary
                    horizontalAlignment: Text.AlignHCenter
                    Layout.fillWidth: true
                }
                FilledButton {
                    objectName: "settingsUnlock"
                    text: "فتح بالرمز"
                    Layout.alignment: Qt.AlignHCenter
                    onClicked: Feedback.withOwner(lock.ownerReasonFor("settings"), () => lock.recheck())
                }
                Rectangle { height: 1; color: Theme.divider; Layout.fillWidth: true }
                Label {
                    text: "ورق الطباعة"
                    font.bold: true
                    color: Theme.textPrimary
                    horizontalAlignment: Text.AlignLeft
                    Layout.fillWidth: true
                }
                RowLayout {
                    spacing: 8
                    ChoiceChip { objectName: "lockedPaper80"; text: "حراري 80 مم"; selected: lock.paper !== "a4"; onClicked: lock.setPaper("80") }
                    ChoiceChip { objectName: "lockedPaperA4"; text: "A4"; selected: lock.paper === "a4"; onClicked: lock.setPaper("a4") }
                }
            }
        }
    }

    TabBar {
        id: tabs
        objectName: "settingsTabs"
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        TabButton { objectName: "tabLaundry"; text: "المغسلة والفاتورة" }
        TabButton { objectName: "tabItems"; text: "الأصناف والأسعار" }
        TabButton { objectName: "tabOptions"; text: "الدفع والخدمات" }
        TabButton { objectName: "tabMessages"; text: "الرسائل" }
    }

    // The tab's content: a stack, so a tab chosen from the bar is laid out at once
    // (a SwipeView mirrored right to left settles slowly and off by its margin).
    // A horizontal swipe over it changes the tab as the bar does; in right to left
    // the next tab lies to the left, so a swipe to the right brings it.
    StackLayout {
        id: swipe
        objectName: "settingsSwipe"
        anchors.top: tabs.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true
        currentIndex: tabs.currentIndex

        component Tab: Loader {
            property bool visited: false
            active: visited || StackLayout.isCurrentItem
            StackLayout.onIsCurrentItemChanged: if (StackLayout.isCurrentItem) visited = true
        }
        Tab { id: laundryTab; sourceComponent: LaundryTab { onTourRequested: page.tourRequested(); onHelpRequested: page.helpRequested() } } // qmllint disable unqualified
        Tab { sourceComponent: ItemsTab {} }
        Tab { sourceComponent: OptionsTab {} }
        Tab { sourceComponent: MessagesTab {} }
    }
    DragHandler {
        target: null
        yAxis.enabled: false
        onActiveChanged: {
            if (active)
                return
            const dx = centroid.position.x - centroid.pressPosition.x
            if (Math.abs(dx) > 80)
                tabs.currentIndex = Math.max(0, Math.min(tabs.count - 1, tabs.currentIndex + (dx > 0 ? 1 : -1)))
        }
    }
}
