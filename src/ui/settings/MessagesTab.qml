import QtQuick
import QtQuick.Controls
import Lumara

// "الرسائل": the relay's address and access key with the connection test, the
// send and retry buttons, then the newest messages, each made as it scrolls into
// view. The controls are the list's header, so the whole tab scrolls as one.
Item {
    id: tab
    objectName: "settingsTabMessages"

    OutboxList {
        id: outboxBoard
        objectName: "outboxBoard"
        state: App
        feedback: Feedback
        onFailed: message => Feedback.snack(message, true)
    }

    ListView {
        id: list
        objectName: "outboxList"
        anchors.fill: parent
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}
        model: outboxBoard.rows
        // A ListView keeps its place when the header grows (the folded section
        // opening, a result line): while the header is in view, stay at the top.
        readonly property real headerSize: headerItem ? headerItem.height : 0
        property real shownHeaderSize: 0
        onHeaderSizeChanged: {
            if (contentY < originY + shownHeaderSize)
                positionViewAtBeginning()
            shownHeaderSize = headerSize
        }
        header: MessagesControls {
            width: ListView.view ? ListView.view.width : 0
            board: outboxBoard // qmllint disable unqualified
        }
        delegate: OutboxRow {
            required title
            required subtitle
            required statusLabel
            required icon
            required tone
            width: ListView.view ? ListView.view.width : 0
        }
        footer: Label {
            objectName: "outboxEmpty"
            width: ListView.view ? ListView.view.width : 0
            height: visible ? 96 : 0
            visible: ListView.view ? ListView.view.count === 0 : false
            text: "لا توجد رسائل"
            color: Theme.mutedText
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
        bottomMargin: Theme.pageMargin
    }
}
