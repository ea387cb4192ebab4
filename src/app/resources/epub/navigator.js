// The reader's page script. It runs in the application's own world, beside the book's page
// (whose scripts never run), reports where the reader is and takes the reader's commands.
(function () {
    "use strict";
    if (window.__quillmereNavigator)
        return;
    var bridge = null;
    // When the pending location and selection reports are due (0: none). Timers never fire in
    // this world while the page's own script is off, so a frame callback checks the time.
    var reportDue = 0;
    var selectionDue = 0;
    var ticking = false;
    var arrivedAt = 0;
    var decorations = [];
    var layer = null;
    var contextLength = 200;
    var sectionIds = [];
    // A place the reader was sent to, kept in view while the page still lays out (images,
    // fonts) until the user moves.
    var revealed = null;
    var redrawFrame = 0;
    // White space as the reader's search sees it; runs of it, and block boundaries, never
    // decide whether a quote matches.
    var spaceClass = "[\\t\\n\\v\\f\\r \\u00a0\\u1680\\u2000-\\u200a\\u2028\\u2029\\u202f\\u205f\\u3000\\ufeff]";
    var spaces = new RegExp(spaceClass, "g");
    function isSpace(c) {
        return c === 32 || (c >= 9 && c <= 13) || c === 0xa0 || c === 0x1680 || (c >= 0x2000 && c <= 0x200a)
            || c === 0x2028 || c === 0x2029 || c === 0x202f || c === 0x205f || c === 0x3000 || c === 0xfeff;
    }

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
        reportDue = 0;
        if (bridge)
            bridge.location(window.location.href, progression(), extent() > 0, currentSection(null));
    }
    function tick() {
        ticking = false;
        var now = window.performance.now();
        if (reportDue && now >= reportDue)
            report();
        if (selectionDue && now >= selectionDue)
            selectionReport();
        wake();
    }
    function wake() {
        if (!ticking && (reportDue || selectionDue)) {
            ticking = true;
            window.requestAnimationFrame(tick);
        }
    }
    // A hidden page draws no frames: what is pending goes out at once.
    function flush() {
        if (document.visibilityState !== "hidden")
            return;
        if (reportDue)
            report();
        if (selectionDue)
            selectionReport();
    }
    function scheduleReport() {
        if (!reportDue) {
            reportDue = window.performance.now() + 100;
            wake();
        }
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
            var parent = node.parentNode && node.parentNode.localName;
            if (parent === "script" || parent === "style" || parent === "title")
                continue;
            nodes.push(node);
        }
        return nodes;
    }
    function squeeze(text) {
        return (text || "").replace(spaces, "");
    }
    // The page's text without white space, with the node and offset of each character kept.
    function squeezedText() {
        var nodes = textNodes();
        var parts = [];
        var nodeOf = [];
        var offsetOf = [];
        for (var i = 0; i < nodes.length; ++i) {
            var data = nodes[i].data;
            var from = parts.length;
            for (var j = 0; j < data.length; ++j) {
                if (isSpace(data.charCodeAt(j)))
                    continue;
                nodeOf.push(i);
                offsetOf.push(j);
            }
            parts.push(from === nodeOf.length ? "" : squeeze(data));
        }
        return { text: parts.join(""), nodes: nodes, nodeOf: nodeOf, offsetOf: offsetOf };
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
    function indexOfPoint(flat, node, nodeOffset) {
        for (var i = 0; i < flat.nodes.length; ++i) {
            if (flat.nodes[i] === node)
                return flat.starts[i] + nodeOffset;
        }
        return -1;
    }
    // The range of a quote, white space ignored: of all the places its text occurs, the one
    // whose surrounding text agrees longest with the quote's context; among equals the
    // occurrence the quote names, else the first.
    function findQuote(quote, squeezed) {
        if (!quote || !quote.highlight)
            return null;
        var highlight = squeeze(quote.highlight);
        if (!highlight.length)
            return null;
        squeezed = squeezed || squeezedText();
        var text = squeezed.text;
        var before = squeeze(quote.before);
        var after = squeeze(quote.after);
        var wanted = typeof quote.occurrence === "number" ? quote.occurrence : -1;
        var best = -1;
        var bestScore = -1;
        var ordinal = 0;
        for (var at = text.indexOf(highlight); at >= 0; at = text.indexOf(highlight, at + 1), ++ordinal) {
            var score = 0;
            while (score < before.length && at - score - 1 >= 0
                   && text.charCodeAt(at - score - 1) === before.charCodeAt(before.length - score - 1))
                ++score;
            var end = at + highlight.length;
            var tail = 0;
            while (tail < after.length && end + tail < text.length
                   && text.charCodeAt(end + tail) === after.charCodeAt(tail))
                ++tail;
            score += tail;
            if (score > bestScore || (score === bestScore && ordinal === wanted)) {
                best = at;
                bestScore = score;
            }
            if (wanted < 0 && score === before.length + after.length)
                break;
        }
        if (best < 0)
            return null;
        var last = best + highlight.length - 1;
        var range = document.createRange();
        range.setStart(squeezed.nodes[squeezed.nodeOf[best]], squeezed.offsetOf[best]);
        range.setEnd(squeezed.nodes[squeezed.nodeOf[last]], squeezed.offsetOf[last] + 1);
        range.squeezedAt = best;
        return range;
    }
    // The range a third of the way down the page, clear of the bars at both ends.
    function revealRange(range) {
        var rect = range.getBoundingClientRect();
        if (isVertical())
            setOffset(Math.max(0, offset() + rect.left - window.innerWidth / 3));
        else
            setOffset(Math.max(0, offset() + rect.top - window.innerHeight / 3));
    }

    // The last of the page's contents targets that starts at or before a point: by default
    // the reading line a third of the way into the page.
    function currentSection(point) {
        var mode = window.getComputedStyle(document.documentElement).writingMode || "";
        var x = point ? point.x : (mode === "vertical-rl" ? window.innerWidth * 2 / 3 : window.innerWidth / 3);
        var y = point ? point.y : window.innerHeight / 3;
        var found = null;
        var foundId = "";
        for (var i = 0; i < sectionIds.length; ++i) {
            var element = document.getElementById(sectionIds[i]);
            if (!element)
                continue;
            var rect = element.getBoundingClientRect();
            var started = mode === "vertical-rl" ? rect.right >= x - 1
                : mode.indexOf("vertical") === 0 ? rect.left <= x + 1
                : rect.top <= y + 1;
            if (!started)
                continue;
            if (!found || (found.compareDocumentPosition(element) & Node.DOCUMENT_POSITION_FOLLOWING)) {
                found = element;
                foundId = sectionIds[i];
            }
        }
        return foundId;
    }
    function goTo(target) {
        arrivedAt = Date.now();
        target = target || {};
        revealed = null;
        if (target.quote) {
            var quote = target.quote;
            if (typeof target.occurrence === "number")
                quote = { before: quote.before, highlight: quote.highlight, after: quote.after, occurrence: target.occurrence };
            var range = findQuote(quote);
            if (range) {
                revealRange(range);
                revealed = range;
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
        selectionDue = 0;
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
        bridge.selection(window.location.href, { text: text, before: before, after: after, progression: place,
                                                 section: currentSection({ x: rect.left, y: rect.top }) });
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
        var squeezed = decorations.length ? squeezedText() : null;
        for (var i = 0; i < decorations.length; ++i) {
            var decoration = decorations[i];
            var range = findQuote(decoration, squeezed);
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
    // The page laid out anew (an image arrived, a font loaded, the window changed): the boxes
    // follow their text, and a place just jumped to stays in view.
    function relayout() {
        if (redrawFrame)
            return;
        redrawFrame = window.requestAnimationFrame(function () {
            redrawFrame = 0;
            if (revealed)
                revealRange(revealed);
            if (decorations.length)
                drawDecorations();
            scheduleReport();
        });
    }
    function userMoved() {
        revealed = null;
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
        window.addEventListener("resize", relayout);
        window.addEventListener("load", relayout);
        window.addEventListener("wheel", onWheel, { passive: true });
        window.addEventListener("keydown", onKey);
        for (var name of ["wheel", "keydown", "mousedown", "touchstart"])
            window.addEventListener(name, userMoved, { passive: true, capture: true });
        document.addEventListener("load", relayout, true);
        if (document.fonts)
            document.fonts.addEventListener("loadingdone", relayout);
        if (window.ResizeObserver) {
            var observer = new ResizeObserver(relayout);
            observer.observe(document.documentElement);
            if (document.body)
                observer.observe(document.body);
        }
        document.addEventListener("selectionchange", function () {
            selectionDue = window.performance.now() + 150;
            wake();
        });
        document.addEventListener("visibilitychange", flush);
        new QWebChannel(qt.webChannelTransport, function (channel) {
            bridge = channel.objects.bridge;
            bridge.goTo.connect(goTo);
            bridge.sections.connect(function (ids) { sectionIds = ids || []; scheduleReport(); });
            bridge.preferences.connect(applyPreferences);
            bridge.decorations.connect(setDecorations);
            bridge.clearSelection.connect(clearSelection);
            bridge.ready(window.location.href);
        });
    }

    window.__quillmereNavigator = {
        progression: progression,
        goTo: goTo,
        // Where the last jump to a quote landed, in the page's text without white space.
        revealedAt: function () { return revealed ? revealed.squeezedAt : -1; },
        redraw: drawDecorations,
        squeeze: squeeze
    };
    if (document.readyState === "loading")
        document.addEventListener("DOMContentLoaded", start);
    else
        start();
})();
