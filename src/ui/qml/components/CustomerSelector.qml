import QtQuick
import Lumara

// The inline customer chooser of the new order screen: built next.
// `customer` is the chosen customer's record (id, name, phone, whatsappOptIn,
// credit, debt, nextExpiry) or null; `walkIn` whether walk-in was chosen.
Item {
    property var customer: null
    property bool walkIn: false
    signal picked(var customer)
    signal walkInChosen()
    signal cleared()
    implicitHeight: 48
}
