import QtQuick

// The full-window presentation of one book in the reader made for its format. It keeps the
// record it was built with; the readers follow the live copy themselves.
Item {
    id: container
    objectName: "readerContainer"
    property var book: ({})
    signal dismiss()

    readonly property string readerSource: {
        switch (book.format) {
        case "txt": return "../txtreader/TXTReaderView.qml"
        case "pdf": return "../pdfreader/PDFReaderView.qml"
        case "epub": return "../epubreader/EPUBReaderView.qml"
        }
        return ""
    }

    // Nothing under the reader takes the pointer or the keys.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        hoverEnabled: true
        onWheel: function(wheel) { wheel.accepted = true }
    }

    Loader {
        id: reader
        anchors.fill: parent
        focus: true
        Component.onCompleted: {
            if (container.readerSource.length > 0)
                setSource(container.readerSource, { "book": container.book })
        }
        onLoaded: item.dismiss.connect(container.dismiss) // qmllint disable type
    }
}
