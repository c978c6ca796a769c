import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumara

// The main window once setup is done: eight destinations kept alive in one
// stack, the side rail from 840 wide (extended from 1100) or the bottom bar with
// the "المزيد" sheet below that, and the scan button in both.
// Anchors are written for left to right; the root's mirroring puts the rail on the right.
// Every page but the home page, and every dialog, is named by its file and loaded
// on first use: the window's first frame waits for the home page's types alone.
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

    // A page pushed above the frame, its signals wired to the shell's actions. A
    // page of the kind on top (its object name: an order's page over an order's
    // page, scan after scan) takes that one's place, so the stack stays a few pages
    // deep however many the clerk opens, and "رجوع" returns to where the first
    // came from.
    function pushPage(file: string, properties: var): Item {
        const url = Qt.resolvedUrl(file)
        const top = stack.currentItem
        if (top && top !== frame && top.objectName === properties.objectName)
            return stack.replace(top, url, properties)
        return stack.push(url, properties)
    }
    function openScan() {
        const page = pushPage("../scan/ScanPage.qml", { objectName: "scanPage" })
        page.openOrder.connect(shell.openOrder) // qmllint disable type
    }
    // The settings destination, the one settings page there is: a second copy
    // pushed from the tax banner would hold its own fields and could save stale
    // ones over what the destination saved meanwhile.
    function openSettingsPage() {
        stack.pop(null)
        shellNav.currentIndex = 8
    }
    function openCustomer(customerId) {
        const page = pushPage("../customers/CustomerDetailPage.qml", { objectName: "customerPage", customerId: customerId })
        page.openOrder.connect(shell.openOrder) // qmllint disable type
        page.activatePlanRequested.connect(shell.activatePlan)
        page.settleRequested.connect(shell.settleDebt)
    }
    function openOrder(orderId) {
        const page = pushPage("../orders/OrderDetailPage.qml", { objectName: "orderDetail", orderId: orderId })
        page.settleRequested.connect(shell.settleDebt) // qmllint disable type
    }
    function openAudit() {
        const page = pushPage("../owner/AuditTrailPage.qml", { objectName: "auditPage" })
        page.openOrder.connect(shell.openOrder) // qmllint disable type
        page.openCustomer.connect(shell.openCustomer)
    }
    function openAbout(tab) { pushPage("../about/AboutPage.qml", { objectName: "aboutPage", initialTab: tab }) }
    // The settlement and activation dialogs, made on their first use. 0 as the
    // activation's customer asks for one with the picker first.
    function settleDebt(customerId) {
        settleHost.make().openFor(customerId) // qmllint disable type
    }
    function activatePlan(customerId) {
        activationHost.make().openFor(customerId) // qmllint disable type
    }

    // The guided tour over the frame's own pages: anything pushed above them goes
    // first. With the intro the shop is asked before; declining counts as seen.
    function startTour(withIntro) {
        if (shellTour.running)
            return
        stack.pop(null)
        if (withIntro) {
            introHost.open()
        } else {
            // The layout is decided once, for the whole tour.
            shellNav.runTour(shellTour, shell.wide)
        }
    }
    // The control a tour step points at, wherever the layout draws it (the bar
    // only exists while the window is narrow); null when it is not on screen, and
    // the tour then centres its card.
    function tourAnchor(anchor: int, page: int, wide: bool, barItem: Item): Item {
        if (anchor === AppTour.Scan)
            return wide ? rail.scanButton : (barItem ? barItem.scanButton : null) // qmllint disable type
        if (anchor === AppTour.More)
            return !wide && barItem ? barItem.iconOf(-1) : null
        if (wide)
            return rail.iconOf(page)
        return barItem ? barItem.iconOf(page) : null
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
        // The page's file beside this one and its object name ("page_<index>").
        property string file
        property string pageName
        // Made the current destination (again).
        signal chosen()
        // The page was just made: the place to wire its signals.
        signal made(QtObject page)
        active: visited || StackLayout.isCurrentItem
        Component.onCompleted: if (file) setSource(Qt.resolvedUrl(file), { objectName: pageName })
        onLoaded: made(item)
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
        objectName: "shellStack"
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
            // The other pages' signals (untyped here, so that naming a page's type does not
            // load it with the shell).
            Destination { file: "../counter/NewOrderPage.qml"; pageName: "page_1" }
            Destination {
                file: "../orders/OrdersPage.qml"
                pageName: "page_2"
                onMade: page => page.openOrder.connect(shell.openOrder)
            }
            Destination {
                file: "../customers/CustomersPage.qml"
                pageName: "page_3"
                onMade: page => page.openCustomer.connect(shell.openCustomer)
            }
            Destination {
                file: "../accounts/SubscriptionsPage.qml"
                pageName: "page_4"
                onMade: page => {
                    page.openCustomer.connect(shell.openCustomer)
                    page.activateRequested.connect(() => shell.activatePlan(0))
                }
            }
            Destination {
                file: "../accounts/DebtsPage.qml"
                pageName: "page_5"
                onMade: page => {
                    page.openCustomer.connect(shell.openCustomer)
                    page.settleRequested.connect(shell.settleDebt)
                }
            }
            Destination {
                file: "../owner/CashDrawerPage.qml"
                pageName: "page_6"
                onMade: page => page.auditRequested.connect(shell.openAudit)
            }
            Destination {
                file: "../reports/ReportsPage.qml"
                pageName: "page_7"
                onMade: page => page.openCustomer.connect(shell.openCustomer)
            }
            Destination {
                file: "../settings/SettingsPage.qml"
                pageName: "page_8"
                onMade: page => {
                    page.helpRequested.connect(() => shell.openAbout(0))
                    page.tourRequested.connect(() => shell.startTour(false))
                }
                // Chosen again: its forms read what is stored now (made the first time, they just did).
                onChosen: if (item) item.reload() // qmllint disable type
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
            Component.onCompleted: setSource(Qt.resolvedUrl("NavBottomBar.qml"), { nav: shellNav })
            onLoaded: {
                item.scanRequested.connect(shell.openScan) // qmllint disable type
                item.moreRequested.connect(moreSheet.open)
            }
        }
    }

    DialogHost {
        id: moreSheet
        Component.onCompleted: setSource(Qt.resolvedUrl("MoreSheet.qml"),
                                         { destinations: shellNav.moreDestinations })
        onLoaded: item.chosen.connect(index => shellNav.currentIndex = index) // qmllint disable type
    }
    Binding {
        target: moreSheet.item
        property: "destinations"
        value: shellNav.moreDestinations
        when: moreSheet.item !== null
    }

    DialogHost {
        id: settleHost
        source: "../accounts/SettleDialog.qml"
    }
    DialogHost {
        id: activationHost
        source: "../accounts/ActivatePlanDialog.qml"
    }

    DialogHost {
        id: introHost
        source: "TourIntro.qml"
        onLoaded: item.answered.connect(start => start ? shellNav.runTour(shellTour, shell.wide) : shellTour.decline()) // qmllint disable type
    }
    // Above every page of the shell while the tour runs.
    Loader {
        id: tourHost
        anchors.fill: parent
        active: shellTour.running
        Component.onCompleted: setSource(Qt.resolvedUrl("TourOverlay.qml"), { tour: shellTour })
    }
    // Follows the step and the layout: the bar's items come and go with the width.
    Binding {
        target: tourHost.item
        property: "target"
        value: shell.tourAnchor(shellTour.anchor, shellTour.page, shell.wide, bar.item)
        when: tourHost.item !== null
    }
}
