import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumara

// The main window once setup is done: seven destinations kept alive in one
// stack, the side rail from 840 wide (extended from 1100) or the bottom bar with
// the "المزيد" sheet below that, and the scan button in both.
// Anchors are written for left to right; the root's mirroring puts the rail on the right.
Item {
    id: shell
    objectName: "shell"

    Navigation {
        id: shellNav
        objectName: "navigation"
        windowWidth: shell.width
    }
    readonly property bool wide: shellNav.layout !== Navigation.BottomBar
    readonly property bool extended: shellNav.layout === Navigation.ExtendedRail

    function openScan() { stack.push(scanPage) }
    // The settings destination, the one settings page there is: a second copy
    // pushed from the tax banner would hold its own fields and could save stale
    // ones over what the destination saved meanwhile.
    function openSettingsPage() {
        stack.pop(null)
        shellNav.currentIndex = 6
    }
    function openCustomer(customerId) { stack.push(customerPage, { customerId: customerId }) }
    function openOrder(orderId) { stack.push(orderPage, { orderId: orderId }) }
    function openAbout(tab) { stack.push(aboutPage, { initialTab: tab }) }
    // The settlement and activation dialogs, made on their first use. 0 as the
    // activation's customer asks for one with the picker first.
    function settleDebt(customerId) {
        settleHost.active = true;
        (settleHost.item as SettleDialog).openFor(customerId)
    }
    function activatePlan(customerId) {
        activationHost.active = true;
        (activationHost.item as ActivatePlanDialog).openFor(customerId)
    }

    // The guided tour over the frame's own pages: anything pushed above them goes
    // first. With the intro the shop is asked before; declining counts as seen.
    function startTour(withIntro) {
        if (shellTour.running)
            return
        stack.pop(null)
        if (withIntro) {
            introHost.active = true;
            (introHost.item as TourIntro).open()
        } else {
            // The layout is decided once, for the whole tour.
            shellTour.run(shellNav.tourSteps(shell.wide))
        }
    }
    // The control a tour step points at, wherever the layout draws it (the bar
    // only exists while the window is narrow); null when it is not on screen, and
    // the tour then centres its card.
    function tourAnchor(key: string, wide: bool, barItem: NavBottomBar): Item {
        if (key === "scan")
            return wide ? rail.scanButton : (barItem ? barItem.scanButton : null)
        if (key === "more")
            return !wide && barItem ? barItem.iconOf(-1) : null
        const index = Number(key.slice("dest_".length))
        if (wide)
            return rail.iconOf(index)
        return barItem ? barItem.iconOf(index) : null
    }

    AppTour {
        id: shellTour
        objectName: "tour"
        state: App
        onEntered: page => { if (page >= 0) shellNav.currentIndex = page }
        onFinished: shellNav.currentIndex = 0
        onFailed: message => Feedback.snack(message, true)
    }
    // Once per start, just after the shell is first shown, unless the tour was seen.
    Timer {
        running: true
        interval: 0
        onTriggered: if (!shellTour.seen) shell.startTour(true)
    }

    // A destination's page, made on its first visit and never unloaded after: the
    // window opens with the home page alone, and a half-built cart or a typed
    // search survives switching away.
    component Destination: Loader {
        property bool visited: false
        // Made the current destination (again).
        signal chosen()
        active: visited || StackLayout.isCurrentItem
        StackLayout.onIsCurrentItemChanged: {
            if (!StackLayout.isCurrentItem)
                return
            visited = true
            chosen()
        }
    }

    // A reader's scan anywhere in the window: the outcome as a floating message,
    // the order's page when the scan opens one.
    ScannerListener {
        objectName: "scannerListener"
        state: App
        feedback: Feedback
        // The counter comes first: a scan that opens an order ends the tour, or
        // answers its offer with no.
        onOpenOrder: orderId => {
            if (introHost.item)
                (introHost.item as TourIntro).close()
            shellTour.skip()
            shell.openOrder(orderId)
        }
    }

    StackView {
        id: stack
        anchors.fill: parent
        initialItem: frame
    }

    Item {
        id: frame

        NavRail {
            id: rail
            nav: shellNav
            extended: shell.extended
            visible: shell.wide
            anchors.left: parent.left
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            onScanRequested: shell.openScan()
        }
        Rectangle {
            visible: shell.wide
            anchors.left: rail.right
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            width: 1
            color: Theme.divider
        }

        StackLayout {
            id: pages
            objectName: "pages"
            anchors.fill: parent
            anchors.leftMargin: shell.wide ? rail.width + 1 : 0
            anchors.bottomMargin: shell.wide ? 0 : bar.height
            currentIndex: shellNav.currentIndex

            // The page is made in this file's context, where `shell` is known; the lint of
            // Qt 6.4 does not follow it through the inline component (and binding the
            // components to their context instead stops the Loader from making them).
            Destination { sourceComponent: HomePage { objectName: "page_0"; onOpenSettings: shell.openSettingsPage() } } // qmllint disable unqualified
            Destination { sourceComponent: NewOrderPage { objectName: "page_1" } }
            Destination { sourceComponent: OrdersPage { objectName: "page_2"; onOpenOrder: orderId => shell.openOrder(orderId) } } // qmllint disable unqualified
            Destination { sourceComponent: CustomersPage { objectName: "page_3"; onOpenCustomer: customerId => shell.openCustomer(customerId) } } // qmllint disable unqualified
            Destination { sourceComponent: SubscriptionsPage { objectName: "page_4"; onOpenCustomer: customerId => shell.openCustomer(customerId); onActivateRequested: shell.activatePlan(0) } } // qmllint disable unqualified
            Destination { sourceComponent: DebtsPage { objectName: "page_5"; onOpenCustomer: customerId => shell.openCustomer(customerId); onSettleRequested: customerId => shell.settleDebt(customerId) } } // qmllint disable unqualified
            Destination {
                sourceComponent: SettingsPage { objectName: "page_6"; onHelpRequested: shell.openAbout(0); onTourRequested: shell.startTour(false) } // qmllint disable unqualified
                // Chosen again: its forms read what is stored now (made the first time, they just did).
                onChosen: if (item) (item as SettingsPage).reload()
            }
        }

        // The bottom bar and its sheet are made only when the window is narrow.
        Loader {
            id: bar
            active: !shell.wide
            visible: active
            height: active ? Theme.bottomBarHeight : 0
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            sourceComponent: NavBottomBar { // qmllint disable unqualified
                nav: shellNav // qmllint disable unqualified
                onScanRequested: shell.openScan() // qmllint disable unqualified
                onMoreRequested: moreSheet.open() // qmllint disable unqualified
            }
        }
    }

    Loader {
        id: moreSheet
        function open() {
            active = true;
            (item as MoreSheet).open()
        }
        active: false
        sourceComponent: MoreSheet {
            destinations: shellNav.moreDestinations // qmllint disable unqualified
            onChosen: index => shellNav.currentIndex = index // qmllint disable unqualified
        }
    }

    Loader {
        id: settleHost
        active: false
        sourceComponent: SettleDialog {}
    }
    Loader {
        id: activationHost
        active: false
        sourceComponent: ActivatePlanDialog {}
    }

    Loader {
        id: introHost
        active: false
        sourceComponent: TourIntro {
            onAnswered: start => start ? shellTour.run(shellNav.tourSteps(shell.wide)) : shellTour.decline() // qmllint disable unqualified
        }
    }
    // Above every page of the shell while the tour runs.
    Loader {
        anchors.fill: parent
        active: shellTour.running
        sourceComponent: TourOverlay {
            tour: shellTour // qmllint disable unqualified
            // Follows the step and the layout: the bar's items come and go with the width.
            target: shell.tourAnchor(shellTour.target, shell.wide, bar.item as NavBottomBar) // qmllint disable unqualified
        }
    }

    Component {
        id: scanPage
        ScanPage { objectName: "scanPage"; onOpenOrder: orderId => shell.openOrder(orderId) } // qmllint disable unqualified
    }
    Component {
        id: customerPage
        CustomerDetailPage {
            objectName: "customerPage"
            onOpenOrder: orderId => shell.openOrder(orderId) // qmllint disable unqualified
            onActivatePlanRequested: customerId => shell.activatePlan(customerId) // qmllint disable unqualified
            onSettleRequested: customerId => shell.settleDebt(customerId) // qmllint disable unqualified
        }
    }
    Component {
        id: orderPage
        OrderDetailPage { objectName: "orderDetail"; onSettleRequested: customerId => shell.settleDebt(customerId) } // qmllint disable unqualified
    }
    Component {
        id: aboutPage
        AboutPage { objectName: "aboutPage" }
    }
}
