// Run by KWin for ZELTAK: reports the active window (caption, frame geometry in KWin's logical
// pixels, pid) to the strip's own D-Bus service whenever it changes, so that the strip can dock
// to native Wayland windows, which XWayland knows nothing of. It also reports the client area of
// the program's own windows, whose X11 size the program compares it with: XWayland's pixels are
// KWin's logical ones times a factor that only the two sizes together tell. The strip loads a
// copy of this file with zeltakService (its bus name) and zeltakPid (its process) defined in
// front.
//
// KWin 5 calls windows clients (workspace.activeClient, clientActivated); KWin 6 renamed them
// (activeWindow, windowActivated). callDBus drops a call that carries a JS null, so every value
// sent is a string, a number or a boolean.
(function () {
    "use strict";
    var path = "/Dock";
    var iface = "org.zeltak.Zeltak.Dock";
    var kwin6 = workspace.windowActivated !== undefined;
    var activated = kwin6 ? workspace.windowActivated : workspace.clientActivated;
    var added = kwin6 ? workspace.windowAdded : workspace.clientAdded;
    // A copy from before the program named its process reports no windows of its own.
    var ownPid = typeof zeltakPid === "number" ? zeltakPid : 0;
    var watched = null;

    function activeWindow() {
        return kwin6 ? workspace.activeWindow : workspace.activeClient;
    }

    function number(value) {
        var n = Number(value);
        return isFinite(n) ? n : 0;
    }

    function report() {
        var w = activeWindow();
        var state = { present: false };
        if (w) {
            var g = w.frameGeometry;
            state = {
                present: true,
                id: String(w.internalId),
                caption: w.caption ? String(w.caption) : "",
                x: number(g.x),
                y: number(g.y),
                width: number(g.width),
                height: number(g.height),
                pid: number(w.pid)
            };
        }
        callDBus(zeltakService, path, iface, "activeWindow", state);
    }

    function watch(w) {
        if (watched) {
            try {
                watched.captionChanged.disconnect(report);
                watched.frameGeometryChanged.disconnect(report);
            } catch (gone) {
                // A window that has gone away takes its connections with it.
            }
        }
        watched = w;
        if (w) {
            w.captionChanged.connect(report);
            w.frameGeometryChanged.connect(report);
        }
    }

    function reportOwn(w) {
        var g = w.clientGeometry;
        if (!g) {
            return;
        }
        callDBus(zeltakService, path, iface, "ownWindow", {
            caption: w.caption ? String(w.caption) : "",
            width: number(g.width),
            height: number(g.height)
        });
    }

    // The program matches a report to its window by the caption, which its strip changes every
    // second while the stopwatch runs: each change is reported with the size.
    function watchOwn(w) {
        if (!w || ownPid <= 0 || number(w.pid) !== ownPid) {
            return;
        }
        var changed = function () {
            reportOwn(w);
        };
        w.captionChanged.connect(changed);
        w.frameGeometryChanged.connect(changed);
        reportOwn(w);
    }

    // Deactivation comes as an activation of null, then the new window's.
    activated.connect(function (w) {
        watch(w);
        report();
    });
    watch(activeWindow());
    report();
    if (added) {
        added.connect(watchOwn);
    }
    (kwin6 ? workspace.windowList() : workspace.clientList()).forEach(watchOwn);
})();
