// The reader's page script. It runs in the application's own world, beside the book's page
// (whose scripts never run), reports where the reader is and takes the reader's commands.
(function () {
    "use strict";
    if (window.__quillmereNavigator)
        return;
    var bridge = null;
    var reportTimer = 0;
    var selectionTimer = 0;
    var arrivedAt = 0;
    var decorations = [];
    var layer = null;
    var contextLength = 200;

    function scroller() {
        return document.scrollingElement || document.documentElement;
    }
    function isVertical() {
        var mode = window.getComputedStyle(document.documentElement).writingMode || "";
        return mode.indexOf("vertical") === 0;
    }
    function extent() {
        var s = scroller();
        return isVertical() ? s.scrollWidth - s.clientWidth : s.scrollHeight - s.clientHeight;
    }
    function offset() {
        var s = scroller();
        return isVertical() ? Math.abs(s.scrollLeft) : s.scrollTop;
    }
    function setOffset(value) {
        var s = scroller();
        if (isVertical()) {
            // Vertical right-to-left pages scroll with negative offsets.
            var rtl = window.getComputedStyle(document.documentElement).writingMode === "vertical-rl";
            s.scrollLeft = rtl ? -value : value;
        } else {
            s.scrollTop = value;
        }
    }
    function progression() {
        var max = extent();
        if (max <= 0)
            return 0;
        return Math.min(1, Math.max(0, offset() / max));
    }
    function report() {
        reportTimer = 0;
        if (bridge)
            bridge.location(window.location.href, progression(), extent() > 0);
    }
    function scheduleReport() {
        if (!reportTimer)
            reportTimer = window.setTimeout(report, 100);
    }

    // The text of the page's body and a way back from offsets to nodes.
    function textNodes() {
        var nodes = [];
        var root = document.body || document.documentElement;
        var walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT, null);
        var node;
        while ((node = walker.nextNode())) {
            if (layer && layer.contains(node))
                continue;
            nodes.push(node);
        }
        return nodes;
    }
    function flatText(nodes) {
        var parts = [];
        var starts = [];
        var total = 0;
        for (var i = 0; i < nodes.length; ++i) {
            starts.push(total);
            parts.push(nodes[i].data);
            total += nodes[i].data.length;
        }
        return { text: parts.join(""), starts: starts, nodes: nodes };
    }
    function pointAt(flat, index) {
        for (var i = flat.nodes.length - 1; i >= 0; --i) {
            if (flat.starts[i] <= index)
                return { node: flat.nodes[i], offset: Math.min(index - flat.starts[i], flat.nodes[i].data.length) };
        }
        return null;
    }
    function indexOfPoint(flat, node, nodeOffset) {
        for (var i = 0; i < flat.nodes.length; ++i) {
            if (flat.nodes[i] === node)
                return flat.starts[i] + nodeOffset;
        }
        return -1;
    }
    // The range of a quote: with its context first, then the text alone.
    function findQuote(quote) {
        if (!quote || !quote.highlight)
            return null;
        var flat = flatText(textNodes());
        var text = flat.text;
        var before = quote.before || "";
        var after = quote.after || "";
        var at = -1;
        var whole = text.indexOf(before + quote.highlight + after);
        if (whole >= 0)
            at = whole + before.length;
        if (at < 0 && before.length > 0) {
            var withBefore = text.indexOf(before + quote.highlight);
            if (withBefore >= 0)
                at = withBefore + before.length;
        }
        if (at < 0 && after.length > 0) {
            var withAfter = text.indexOf(quote.highlight + after);
            if (withAfter >= 0)
                at = withAfter;
        }
        if (at < 0)
            at = text.indexOf(quote.highlight);
        if (at < 0)
            return null;
        var start = pointAt(flat, at);
        var end = pointAt(flat, at + quote.highlight.length);
        if (!start || !end)
            return null;
        var range = document.createRange();
        range.setStart(start.node, start.offset);
        range.setEnd(end.node, end.offset);
        return range;
    }
    function revealRange(range) {
        var rect = range.getBoundingClientRect();
        if (isVertical())
            setOffset(Math.max(0, offset() + rect.left - window.innerWidth / 3));
        else
            setOffset(Math.max(0, offset() + rect.top - window.innerHeight / 3));
    }

    function goTo(target) {
        arrivedAt = Date.now();
        target = target || {};
        if (target.quote) {
            var range = findQuote(target.quote);
            if (range) {
                revealRange(range);
                report();
                return;
            }
        }
        if (target.fragment) {
            var element = document.getElementById(target.fragment);
            if (element) {
                element.scrollIntoView();
                report();
                return;
            }
        }
        if (typeof target.progression === "number")
            setOffset(target.progression * Math.max(0, extent()));
        report();
    }

    function applyPreferences(variables) {
        var kept = progression();
        var style = document.documentElement.style;
        for (var name in variables)
            style.setProperty(name, variables[name]);
        setOffset(kept * Math.max(0, extent()));
        drawDecorations();
        report();
    }

    function selectionReport() {
        selectionTimer = 0;
        if (!bridge)
            return;
        var selection = window.getSelection();
        if (!selection || selection.isCollapsed || selection.rangeCount === 0) {
            bridge.selection(window.location.href, null);
            return;
        }
        var range = selection.getRangeAt(0);
        var text = selection.toString();
        var flat = flatText(textNodes());
        var start = indexOfPoint(flat, range.startContainer, range.startOffset);
        var end = indexOfPoint(flat, range.endContainer, range.endOffset);
        var before = "";
        var after = "";
        if (start >= 0)
            before = flat.text.substring(Math.max(0, start - contextLength), start);
        if (end >= 0)
            after = flat.text.substring(end, end + contextLength);
        var rect = range.getBoundingClientRect();
        var max = extent();
        var place = max > 0 ? Math.min(1, Math.max(0, (offset() + (isVertical() ? rect.left : rect.top)) / (max + window.innerHeight))) : 0;
        bridge.selection(window.location.href, { text: text, before: before, after: after, progression: place });
    }

    function ensureLayer() {
        if (layer && layer.parentNode)
            return layer;
        layer = document.createElement("div");
        layer.id = "quillmere-decorations";
        layer.setAttribute("aria-hidden", "true");
        layer.style.cssText = "position:absolute;left:0;top:0;width:0;height:0;pointer-events:none;z-index:2147483647;";
        // Beside the body, so neither our theme rules nor the text walk reach it.
        document.documentElement.appendChild(layer);
        return layer;
    }
    function drawDecorations() {
        var target = ensureLayer();
        while (target.firstChild)
            target.removeChild(target.firstChild);
        var layerRect = target.getBoundingClientRect();
        for (var i = 0; i < decorations.length; ++i) {
            var decoration = decorations[i];
            var range = findQuote(decoration);
            if (!range)
                continue;
            var rects = range.getClientRects();
            for (var j = 0; j < rects.length; ++j) {
                var r = rects[j];
                if (r.width <= 0 || r.height <= 0)
                    continue;
                var box = document.createElement("div");
                box.className = "quillmere-decoration";
                box.setAttribute("data-id", decoration.id);
                box.style.cssText = "position:absolute;border-radius:3px;background:" + decoration.css
                    + ";left:" + (r.left - layerRect.left - 1) + "px;top:" + (r.top - layerRect.top)
                    + "px;width:" + (r.width + 2) + "px;height:" + r.height + "px;";
                target.appendChild(box);
            }
        }
    }
    function setDecorations(list) {
        decorations = list || [];
        drawDecorations();
    }
    function clearSelection() {
        var selection = window.getSelection();
        if (selection)
            selection.removeAllRanges();
    }

    // Past an end of the page: the reader moves to the neighbouring resource.
    function atEnd() {
        return offset() >= extent() - 1;
    }
    function atStart() {
        return offset() <= 0;
    }
    function neighbour(direction) {
        if (!bridge || Date.now() - arrivedAt < 500)
            return;
        arrivedAt = Date.now();
        bridge.neighbour(direction);
    }
    function onWheel(event) {
        if (event.ctrlKey)
            return;
        var delta = isVertical() ? (event.deltaX || event.deltaY) : event.deltaY;
        if (delta > 0 && atEnd())
            neighbour(1);
        else if (delta < 0 && atStart())
            neighbour(-1);
    }
    function onKey(event) {
        var forward = ["PageDown", "ArrowDown", " ", "ArrowRight"];
        var backward = ["PageUp", "ArrowUp", "ArrowLeft"];
        if (forward.indexOf(event.key) >= 0 && !(event.key === " " && event.shiftKey) && atEnd())
            neighbour(1);
        else if ((backward.indexOf(event.key) >= 0 || (event.key === " " && event.shiftKey)) && atStart())
            neighbour(-1);
    }

    function start() {
        window.addEventListener("scroll", scheduleReport, { passive: true });
        window.addEventListener("resize", function () { drawDecorations(); scheduleReport(); });
        window.addEventListener("wheel", onWheel, { passive: true });
        window.addEventListener("keydown", onKey);
        document.addEventListener("selectionchange", function () {
            if (selectionTimer)
                window.clearTimeout(selectionTimer);
            selectionTimer = window.setTimeout(selectionReport, 150);
        });
        new QWebChannel(qt.webChannelTransport, function (channel) {
            bridge = channel.objects.bridge;
            bridge.goTo.connect(goTo);
            bridge.preferences.connect(applyPreferences);
            bridge.decorations.connect(setDecorations);
            bridge.clearSelection.connect(clearSelection);
            bridge.ready(window.location.href);
        });
    }

    window.__quillmereNavigator = { progression: progression, goTo: goTo };
    if (document.readyState === "loading")
        document.addEventListener("DOMContentLoaded", start);
    else
        start();
})();
