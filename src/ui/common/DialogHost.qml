import QtQuick

// A dialog made on its first use and kept for the next: pages keep their start
// cheap and every dialog they may show costs nothing until asked for.
// `make()` gives the dialog, making it first when needed; `open()` opens it.
Loader {
    active: false
    function make() {
        active = true
        return item
    }
    function open() {
        make().open() // qmllint disable type
    }
}
