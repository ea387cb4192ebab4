import QtQuick
import QtWebEngine
import QtWebChannel
import Quillmere

// The navigator: the book's own pages in a web view of their own profile, which serves only this
// book and lets nothing else load. Everything it learns goes to the controller.
FocusScope {
    id: root

    required property EpubReaderController controller
    readonly property alias webView: view

    // The selection menu's "划线" and "笔记".
    signal highlightRequested()
    signal noteRequested()

    WebEngineProfile {
        id: profile
        offTheRecord: true
        httpCacheType: WebEngineProfile.MemoryHttpCache
        persistentCookiesPolicy: WebEngineProfile.NoPersistentCookies
        spellCheckEnabled: false
    }

    // The reading keys: each moves the page through the reader's own script, and past a
    // chapter's end on to the next or previous one, as the wheel does.
    Item {
        id: keys
        objectName: "epubPageKeys"
        anchors.fill: parent
        focus: true
        Keys.onPressed: event => {
            const script = PageKeys.webScript(event.key, event.modifiers)
            if (script.length === 0) {
                if (event.matches(StandardKey.Copy)) {
                    view.triggerWebAction(WebEngineView.Copy)
                    event.accepted = true
                }
                return
            }
            event.accepted = true
            view.runJavaScript(script, WebEngineScript.ApplicationWorld, function(past) { // qmllint disable
                if (past === 1 || past === -1)
                    root.controller.bridge.neighbour(past)
            })
        }
    }

    WebChannel {
        id: channel
        Component.onCompleted: registerObjects({ "bridge": root.controller.bridge })
    }

    WebEngineView {
        id: view
        objectName: "epubWebView"
        anchors.fill: parent
        profile: profile
        backgroundColor: root.controller.pageBackground
        webChannel: channel
        webChannelWorld: WebEngineScript.ApplicationWorld // qmllint disable
        // No script of the book's runs in any frame; ours lives in the application world.
        settings.javascriptEnabled: false
        settings.localContentCanAccessRemoteUrls: false
        settings.localContentCanAccessFileUrls: false
        settings.autoLoadImages: true
        settings.pluginsEnabled: false
        settings.javascriptCanOpenWindows: false
        settings.javascriptCanAccessClipboard: false
        settings.webRTCPublicInterfacesOnly: true
        // The keys stay with the reader's own handling (above), whatever is clicked or loaded:
        // a click into the page hands them straight back.
        settings.focusOnNavigationEnabled: false
        onActiveFocusChanged: {
            if (activeFocus)
                Qt.callLater(() => { if (view.activeFocus) keys.forceActiveFocus() }) // qmllint disable type
        }

        Component.onCompleted: {
            const scripts = [
                { name: "quillmere-webchannel", url: "qrc:///qtwebchannel/qwebchannel.js" },
                { name: "quillmere-navigator", url: "qrc:/resources/epub/navigator.js" }
            ]
            for (const entry of scripts) {
                const script = WebEngine.script()
                script.name = entry.name
                script.sourceUrl = entry.url
                script.injectionPoint = WebEngineScript.DocumentCreation
                script.worldId = WebEngineScript.ApplicationWorld
                script.runsOnSubFrames = false
                userScripts.insert(script)
            }
            const first = root.controller.attachProfile(profile)
            if (first.toString().length > 0)
                url = first
        }

        onNavigationRequested: function(request) {
            const clicked = request.navigationType === WebEngineNavigationRequest.LinkClickedNavigation
            if (!root.controller.allowsNavigation(request.url, clicked))
                request.reject()
        }
        onNewWindowRequested: function(request) {
            root.controller.allowsNavigation(request.requestedUrl, request.userInitiated)
        }
        onContextMenuRequested: function(request) {
            request.accepted = true
            selectionMenu.hasText = request.selectedText.length > 0
            selectionMenu.entries = root.controller.selectionMenu(request.selectedText)
            if (selectionMenu.entries.length > 0)
                selectionMenu.popup(request.position.x, request.position.y)
        }
    }

    Connections {
        target: root.controller
        function onLoadRequested(url) { view.url = url }
        function onExternalLinkRequested(url) { Qt.openUrlExternally(url) }
    }

    // As the text reader's: 划线 and 笔记 for text, 拷贝 for any selection, 全选 always.
    SelectionMenu {
        id: selectionMenu
        objectName: "epubSelectionMenu"
        itemPrefix: "epubMenuItem_"
        property bool hasText: false
        onChosen: action => trigger(action)

        function trigger(action) {
            if (action === "highlight")
                root.highlightRequested()
            else if (action === "note")
                root.noteRequested()
            else if (action === "copy")
                view.triggerWebAction(WebEngineView.Copy)
            else if (action === "selectAll")
                view.triggerWebAction(WebEngineView.SelectAll)
        }
    }

    // A pinch or Ctrl+wheel resizes the text; anything else goes through to the page.
    Item {
        objectName: "epubZoomOverlay"
        anchors.fill: parent
        z: 1

        PinchHandler {
            target: null
            onActiveChanged: active ? root.controller.beginPinch() : root.controller.endPinch()
            onActiveScaleChanged: root.controller.pinch(activeScale)
        }
        WheelHandler {
            acceptedModifiers: Qt.ControlModifier
            target: null
            onWheel: function(event) {
                const step = event.angleDelta.y > 0 ? 1 : (event.angleDelta.y < 0 ? -1 : 0)
                if (step !== 0)
                    root.controller.changeFontSize(Math.round(root.controller.fontSize) + step)
            }
        }
    }
}
