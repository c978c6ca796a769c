import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumara

// "الإعدادات": four tabs, also changed by swiping. Each tab is its own file over
// its own backend; a tab is made when first shown.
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

    PageHeader {
        id: header
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        title: "الإعدادات"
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
