import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumara

// One step of the guided tour over the whole window: the dimmed window with a
// clear rounded hole around the step's control, and the tip card beside it. Every
// tap is taken here, the hole included: nothing under the tour can be used while
// it runs. Keys are left to the window's scanner, which reads them first.
Item {
    id: overlay
    objectName: "tourOverlay"
    // The tour it draws; without one (a file loaded on its own) it shows nothing.
    property AppTour tour
    // The control the current step points at; null when it is not on screen.
    property Item target

    // The target's rectangle on this overlay, measured again after every frame:
    // a page switch, a resize or a layout that moved the control all show in it.
    function measure() {
        if (!tour || !tour.running)
            return
        const item = target
        tour.targetRect = item && item.visible && item.width > 0
                ? item.mapToItem(overlay, 0, 0, item.width, item.height) : Qt.rect(0, 0, 0, 0)
    }
    onTargetChanged: measure()
    Component.onCompleted: { forceActiveFocus(); measure() }
    Connections {
        target: overlay.Window.window
        function onAfterAnimating() { overlay.measure() }
    }
    Connections {
        target: overlay.tour
        function onStepChanged() { overlay.measure() }
        function onPlacementChanged() { scrim.requestPaint() }
    }
    Binding { target: overlay.tour; property: "viewSize"; value: Qt.size(overlay.width, overlay.height) }
    Binding { target: overlay.tour; property: "cardSize"; value: Qt.size(card.width, card.height) }

    Keys.onPressed: event => event.accepted = true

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
            const hole = overlay.tour && overlay.tour.hasHighlight ? overlay.tour.highlight : null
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
        width: overlay.tour ? overlay.tour.cardMaxWidth : 330
        height: Math.min(content.implicitHeight + 28, maxHeight)
        x: overlay.tour ? overlay.tour.tipPosition.x : 0
        y: overlay.tour ? overlay.tour.tipPosition.y : 0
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
                text: overlay.tour ? overlay.tour.title : ""
                color: Theme.textPrimary
                font.pointSize: 16
                font.weight: Font.ExtraBold
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
            Label {
                objectName: "tourBody"
                text: overlay.tour ? overlay.tour.body : ""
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
                    text: overlay.tour ? overlay.tour.counterText : ""
                    color: Theme.textSecondary
                    font.pointSize: Theme.bodyPointSize
                }
                Item { Layout.fillWidth: true }
                PlainButton {
                    objectName: "tourSkip"
                    text: "تخطي"
                    ink: Theme.textSecondary
                    onClicked: overlay.tour.skip()
                }
                PlainButton {
                    objectName: "tourBack"
                    text: "السابق"
                    visible: overlay.tour ? !overlay.tour.first : false
                    onClicked: overlay.tour.back()
                }
                FilledButton {
                    objectName: "tourNext"
                    text: overlay.tour ? overlay.tour.nextLabel : ""
                    fill: "black"
                    leftPadding: 16
                    rightPadding: 16
                    onClicked: overlay.tour.next()
                }
            }
        }
    }
}
