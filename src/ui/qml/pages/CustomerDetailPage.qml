import QtQuick
import Lumara

// One customer's page, pushed above the frame: built next.
TitledPage {
    property int customerId
    title: "العميل"
    canGoBack: true
}
