import QtQuick
import Lumara

// The counter screen: built next.
TitledPage {
    title: "طلب جديد"
}
