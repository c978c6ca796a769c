import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumara

// One step of the guided tour over the whole window: the dimmed window with a
// clear rounded hole around the step's control, and the tip card beside it. It
// is a popup of its own above every page, dialog and the waiting overlay (a
// plain item of the window's overlay would lose its taps to a modal dialog).
// Every tap is taken here, the hole included: nothing under the tour can be used
// while it runs. The keyboard serves the card: Tab and Shift+Tab move among its
// buttons, Enter presses the focused one, Escape skips; focus goes back where it
// was when the tour ends. A reader's scans still reach the window's scanner,
// which reads every key first.
Item {
    id: root
    objectName: "tourOverlay"
    // The tour it draws; without one (a file loaded on its own) it shows nothing.
    property AppTour tour
    // The control the current step points at; null when it is not on screen.
    property Item target

    // The target's rectangle on the tour's layer, measured again after every
    // frame: a page switch, a resize or a layout that moved the control all show in it.
    function measure() {
        if (!tour || !tour.running)
            return
        const item = target
        tour.targetRect = item && item.visible && item.width > 0
                ? item.mapToItem(overlay, 0, 0, item.width, item.height) : Qt.rect(0, 0, 0, 0)
    }
    onTargetChanged: measure()

    // The item that had the focus before the tour, given it back at the end.
    property Item focusBefore: null
    // The card's buttons in their order along the row.
    readonly property var buttons: [skipButton, backButton, nextButton]
    function moveFocus(step) {
        const shown = buttons.filter(b => b.visible)
        const at = shown.findIndex(b => b.activeFocus)
        const next = shown[((at < 0 ? shown.length - 1 : at) + step + shown.length) % shown.length]
        next.forceActiveFocus(step > 0 ? Qt.TabFocusReason : Qt.BacktabFocusReason)
    }
    function pressFocused() {
        const focused = buttons.find(b => b.visible && b.activeFocus)
        if (focused)
            focused.clicked()
        else
            nextButton.clicked()
    }
    Component.onCompleted: {
        focusBefore = Window.activeFocusItem
        nextButton.forceActiveFocus()
        measure()
    }
    Component.onDestruction: {
        if (focusBefore && focusBefore.visible)
            focusBefore.forceActiveFocus()
    }
    Connections {
        target: root.Window.window
        function onAfterAnimating() { root.measure() }
    }
    Connections {
        target: root.tour
        function onStepChanged() { root.measure() }
        function onPlacementChanged() { scrim.requestPaint() }
    }
    Binding { target: root.tour; property: "viewSize"; value: Qt.size(overlay.width, overlay.height) }
    Binding { target: root.tour; property: "cardSize"; value: Qt.size(card.width, card.height) }

    Popup {
        id: layer
        parent: Overlay.overlay
        x: 0
        y: 0
        width: parent ? parent.width : 0
        height: parent ? parent.height : 0
        padding: 0
        modal: false
        dim: false
        closePolicy: Popup.NoAutoClose
        z: Theme.tourZ
        visible: true
        background: null
        enter: null
        exit: null

        contentItem: FocusScope { // qmllint disable deferred-property-id
            id: overlay

            Keys.onPressed: event => {
                event.accepted = true
                if (!root.tour)
                    return
                if (event.key === Qt.Key_Tab)
                    root.moveFocus(1)
                else if (event.key === Qt.Key_Backtab)
                    root.moveFocus(-1)
                else if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space)
                    root.pressFocused()
                else if (event.key === Qt.Key_Escape)
                    root.tour.skip()
            }

            MouseArea {
                objectName: "tourScrim"
                anchors.fill: parent
                acceptedButtons: Qt.AllButtons
                hoverEnabled: true
                preventStealing: true
                onWheel: wheel => wheel.accepted = true
            }

            Canvas {
                id: scrim
                anchors.fill: parent
                onWidthChanged: requestPaint()
                onHeightChanged: requestPaint()
                onPaint: {
                    const ctx = getContext("2d")
                    ctx.reset()
                    const hole = root.tour && root.tour.hasHighlight ? root.tour.highlight : null
                    ctx.fillStyle = Qt.rgba(0, 0, 0, 0.62)
                    ctx.fillRule = Qt.OddEvenFill
                    ctx.beginPath()
                    ctx.rect(0, 0, width, height)
                    if (hole)
                        ctx.roundedRect(hole.x, hole.y, hole.width, hole.height, 14, 14)
                    ctx.fill()
                    if (hole) {
                        ctx.beginPath()
                        ctx.roundedRect(hole.x + 1, hole.y + 1, hole.width - 2, hole.height - 2, 13, 13)
                        ctx.strokeStyle = Qt.rgba(1, 1, 1, 0.9)
                        ctx.lineWidth = 2
                        ctx.stroke()
                    }
                }
            }

            // Raised: a soft shadow under the card.
            Rectangle {
                x: card.x
                y: card.y + 4
                width: card.width
                height: card.height
                radius: card.radius
                color: Qt.rgba(0, 0, 0, 0.3)
            }
            Rectangle {
                id: card
                objectName: "tourTip"
                readonly property real maxHeight: overlay.height - 24
                width: root.tour ? root.tour.cardMaxWidth : 330
                height: Math.min(content.implicitHeight + 28, maxHeight)
                x: root.tour ? root.tour.tipPosition.x : 0
                y: root.tour ? root.tour.tipPosition.y : 0
                radius: 14
                color: Theme.card
                clip: true

                ColumnLayout {
                    id: content
                    x: 14
                    y: 14
                    width: card.width - 28
                    spacing: 0
                    Label {
                        objectName: "tourTitle"
                        text: root.tour ? root.tour.title : ""
                        color: Theme.textPrimary
                        font.pointSize: 16
                        font.weight: Font.ExtraBold
                        wrapMode: Text.Wrap
                        Layout.fillWidth: true
                    }
                    Label {
                        objectName: "tourBody"
                        text: root.tour ? root.tour.body : ""
                        color: Theme.slate
                        font.pointSize: 14
                        // 1.4 times the type's size: Cairo's own line is much taller.
                        lineHeightMode: Text.FixedHeight
                        lineHeight: fontInfo.pixelSize * 1.4
                        wrapMode: Text.Wrap
                        Layout.topMargin: 4
                        Layout.fillWidth: true
                    }
                    RowLayout {
                        spacing: 4
                        Layout.topMargin: 12
                        Layout.fillWidth: true
                        Label {
                            objectName: "tourCounter"
                            text: root.tour ? root.tour.counterText : ""
                            color: Theme.textSecondary
                            font.pointSize: Theme.bodyPointSize
                        }
                        Item { Layout.fillWidth: true }
                        PlainButton {
                            id: skipButton
                            objectName: "tourSkip"
                            text: "تخطي"
                            ink: Theme.textSecondary
                            onClicked: root.tour.skip()
                        }
                        PlainButton {
                            id: backButton
                            objectName: "tourBack"
                            text: "السابق"
                            visible: root.tour ? !root.tour.first : false
                            onClicked: root.tour.back()
                        }
                        FilledButton {
                            id: nextButton
                            objectName: "tourNext"
                            text: root.tour ? root.tour.nextLabel : ""
                            fill: "black"
                            leftPadding: 16
                            rightPadding: 16
                            onClicked: root.tour.next()
                        }
                    }
                }
            }
        }
    }
}
