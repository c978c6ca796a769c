import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumara

// A destination whose screen is still to come: its header and nothing else.
// Pushed above the frame (canGoBack), it offers the way back.
Rectangle {
    id: page
    property string title
    property bool canGoBack: false
    color: Theme.pageBackground

    PageHeader {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        title: page.title
        PlainButton {
            objectName: "backButton"
            visible: page.canGoBack
            text: "رجوع"
            onClicked: page.StackView.view.pop()
        }
    }
}
