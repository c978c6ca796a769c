import QtQuick
import Lumara

// The customers list: built next.
TitledPage {
    signal openCustomer(int customerId)
    title: "العملاء"
}
