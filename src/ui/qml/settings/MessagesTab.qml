import QtQuick
import QtQuick.Controls
import Lumara

// "الرسائل": the relay's address and access key with the connection test, the
// send and retry buttons, then the newest messages, each made as it scrolls into
// view. The controls are the list's header, so the whole tab scrolls as one.
Item {
    id: tab
    objectName: "settingsTabMessages"

    OutboxBoard {
        id: outboxBoard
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
