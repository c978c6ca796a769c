import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumara

// "الإعدادات": four tabs, also changed by swiping. Each tab is its own file over
// its own backend; a tab is made when first shown.
Rectangle {
    id: page
    // Pushed above the frame (from the home page) rather than shown as a destination.
    property bool canGoBack: false
    // The laundry tab's tour and help cards, for the window to answer.
    signal tourRequested()
    signal helpRequested()
    color: Theme.pageBackground

    PageHeader {
        id: header
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        title: "الإعدادات"
        PlainButton {
            objectName: "backButton"
            visible: page.canGoBack
            text: "رجوع"
            onClicked: page.StackView.view.pop()
        }
    }

    TabBar {
        id: tabs
        objectName: "settingsTabs"
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        currentIndex: swipe.currentIndex
        TabButton { objectName: "tabLaundry"; text: "المغسلة والفاتورة" }
        TabButton { objectName: "tabItems"; text: "الأصناف والأسعار" }
        TabButton { objectName: "tabOptions"; text: "الدفع والخدمات" }
        TabButton { objectName: "tabMessages"; text: "الرسائل" }
    }

    SwipeView {
        id: swipe
        objectName: "settingsSwipe"
        anchors.top: tabs.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true
        currentIndex: tabs.currentIndex

        component Tab: Loader {
            active: SwipeView.isCurrentItem || item !== null
        }
        Tab { sourceComponent: LaundryTab { onTourRequested: page.tourRequested(); onHelpRequested: page.helpRequested() } } // qmllint disable unqualified
        Tab { sourceComponent: ItemsTab {} }
        Tab { sourceComponent: OptionsTab {} }
        Tab { sourceComponent: MessagesTab {} }
    }
}
