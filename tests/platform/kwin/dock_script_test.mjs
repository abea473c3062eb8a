// The KWin script against its D-Bus description: run in a made-up KWin 5 and KWin 6 workspace,
// it must call the methods the XML names, at the path and interface the XML names, each with a
// report of exactly that method's keys and types, and no JS null (KWin's callDBus drops such a
// call). The program's adaptor and its key names are generated from the same XML.
//
// node dock_script_test.mjs <org.zeltak.Zeltak.Dock.xml> <zeltak-dock.js>

import assert from 'node:assert/strict';
import {readFileSync} from 'node:fs';
import vm from 'node:vm';

const [xmlPath, scriptPath] = process.argv.slice(2);
const xml = readFileSync(xmlPath, 'utf8');
const script = readFileSync(scriptPath, 'utf8');

function matchOne(pattern, what) {
    const found = xml.match(pattern);
    assert.ok(found, `the XML names no ${what}`);
    return found[1];
}

// Each method's report keys, by method name.
const methods = Object.fromEntries([...xml.matchAll(/<method name="(\w+)">([\s\S]*?)<\/method>/g)]
    .map(([, name, body]) => [name, Object.fromEntries([...body.matchAll(
        /<annotation name="org\.zeltak\.Zeltak\.Dock\.Key\.(\w+)" value="(\w+)"\/>/g)]
        .map(m => [m[1], m[2]]))]));
const contract = {
    path: matchOne(/<node name="([^"]+)"/, 'object path'),
    iface: matchOne(/<interface name="([^"]+)"/, 'interface'),
    method: 'activeWindow',
    keys: methods.activeWindow,
};
assert.ok(contract.keys && Object.keys(contract.keys).length > 1, 'the XML lists no report keys');
assert.equal(contract.keys.present, 'boolean');
assert.ok(methods.ownWindow && Object.keys(methods.ownWindow).length > 0,
    'the XML lists no ownWindow report');

const service = 'org.zeltak.Zeltak.p4242';
const ownPid = 4242;

class Signal {
    constructor() {
        this.handlers = [];
    }

    connect(handler) {
        this.handlers.push(handler);
    }

    disconnect(handler) {
        const at = this.handlers.indexOf(handler);
        if (at < 0)
            throw new Error('not connected');
        this.handlers.splice(at, 1);
    }

    emit(...args) {
        for (const handler of [...this.handlers])
            handler(...args);
    }
}

let nextId = 1;
function makeWindow(fields) {
    return {
        // KWin's internalId is a QUuid, which the script turns into a string.
        internalId: {toString: (id => () => `{uuid-${id}}`)(nextId++)},
        caption: 'Editor',
        frameGeometry: {x: 10, y: 20, width: 300, height: 200},
        clientGeometry: {x: 11, y: 50, width: 298, height: 169},
        pid: 1234,
        captionChanged: new Signal(),
        frameGeometryChanged: new Signal(),
        ...fields,
    };
}

// Runs the script as the program loads it, with its bus name and process in front (a copy
// left by an older program has the name only: withPid false), in a workspace of the given
// KWin holding the windows given; answers the workspace, the calls of the active window's
// method, those of ownWindow, and a way to add a window.
function load(kwin6, active, windows = [], withPid = true) {
    const calls = [];
    const own = [];
    const list = [...windows];
    const workspace = kwin6
        ? {activeWindow: active, windowActivated: new Signal(), windowAdded: new Signal(),
            windowList: () => list}
        : {activeClient: active, clientActivated: new Signal(), clientAdded: new Signal(),
            clientList: () => list};
    const context = vm.createContext({
        workspace,
        callDBus: (...args) => (args[3] === 'ownWindow' ? own : calls).push(args),
    });
    const front = `var zeltakService = "${service}";\n` +
        (withPid ? `var zeltakPid = ${ownPid};\n` : '');
    vm.runInContext(front + script, context, {filename: scriptPath});
    const activate = w => {
        if (kwin6)
            workspace.activeWindow = w;
        else
            workspace.activeClient = w;
        (kwin6 ? workspace.windowActivated : workspace.clientActivated).emit(w);
    };
    const add = w => {
        list.push(w);
        (kwin6 ? workspace.windowAdded : workspace.clientAdded).emit(w);
    };
    return {calls, own, activate, add};
}

// The one ownWindow report of a call, checked against the contract.
function ownReport(call) {
    assert.deepEqual(call.slice(0, 4), [service, contract.path, contract.iface, 'ownWindow']);
    assert.equal(call.length, 5, 'one argument, the report');
    const state = {...call[4]};
    assert.deepEqual(Object.keys(state).sort(), Object.keys(methods.ownWindow).sort());
    for (const [key, value] of Object.entries(state))
        assert.equal(typeof value, methods.ownWindow[key], `type of ${key}`);
    return state;
}

// The one report of a call, checked against the contract.
function report(call) {
    assert.deepEqual(call.slice(0, 4), [service, contract.path, contract.iface, contract.method]);
    assert.equal(call.length, 5, 'one argument, the report');
    // A copy of our own: the script's objects have its context's prototypes.
    const state = {...call[4]};
    for (const [key, value] of Object.entries(state)) {
        assert.ok(key in contract.keys, `key ${key} is not in the XML`);
        assert.notEqual(value, null, `${key} is null: callDBus would drop the call`);
        assert.equal(typeof value, contract.keys[key], `type of ${key}`);
    }
    if (state.present)
        assert.deepEqual(Object.keys(state).sort(), Object.keys(contract.keys).sort());
    else
        assert.deepEqual(Object.keys(state), ['present']);
    return state;
}

for (const kwin6 of [false, true]) {
    const name = kwin6 ? 'KWin 6' : 'KWin 5';
    nextId = 1;
    try {
        // No window at first, then one: each change is a report.
        const none = load(kwin6, null);
        assert.equal(none.calls.length, 1);
        assert.equal(report(none.calls[0]).present, false);

        const editor = makeWindow({});
        const {calls, activate} = load(kwin6, editor);
        assert.equal(calls.length, 1);
        assert.deepEqual(report(calls[0]), {
            present: true, id: '{uuid-1}', caption: 'Editor', x: 10, y: 20, width: 300,
            height: 200, pid: 1234,
        });

        // The active window's caption and frame changes are reported as they happen.
        editor.caption = 'Editor — saved';
        editor.captionChanged.emit();
        assert.equal(report(calls.at(-1)).caption, 'Editor — saved');
        editor.frameGeometry = {x: 50.5, y: 60, width: 310, height: 210};
        editor.frameGeometryChanged.emit();
        assert.equal(report(calls.at(-1)).x, 50.5);

        // Another window: its id, and what KWin lacks sent as plain values, never null.
        const bare = makeWindow({caption: null, pid: undefined,
            frameGeometry: {x: NaN, y: 0, width: 1, height: 1}});
        activate(null);
        assert.equal(report(calls.at(-1)).present, false);
        activate(bare);
        const state = report(calls.at(-1));
        assert.equal(state.id, '{uuid-2}');
        assert.equal(state.caption, '');
        assert.equal(state.pid, 0);
        assert.equal(state.x, 0);

        // The old window no longer reports.
        const before = calls.length;
        editor.captionChanged.emit();
        editor.frameGeometryChanged.emit();
        assert.equal(calls.length, before);

        // Our own windows, there at the start or added later, report their client area as it
        // changes, and so does a new caption; other processes' windows never do.
        const strip = makeWindow({caption: 'ZELTAK - 00:00:00', pid: ownPid,
            clientGeometry: {x: 129.5, y: 122, width: 291.5, height: 19}});
        const other = makeWindow({});
        const mine = load(kwin6, null, [strip, other]);
        assert.equal(mine.own.length, 1);
        assert.deepEqual(ownReport(mine.own[0]),
            {caption: 'ZELTAK - 00:00:00', width: 291.5, height: 19});
        strip.clientGeometry = {x: 129.5, y: 122, width: 291.5, height: 37};
        strip.frameGeometryChanged.emit();
        assert.equal(ownReport(mine.own.at(-1)).height, 37);
        strip.caption = 'ZELTAK - 00:00:01';
        strip.captionChanged.emit();
        assert.equal(ownReport(mine.own.at(-1)).caption, 'ZELTAK - 00:00:01');
        const log = makeWindow({caption: 'ZELTAK - LogView', pid: ownPid});
        mine.add(log);
        mine.add(makeWindow({}));
        assert.equal(mine.own.length, 4);
        assert.equal(ownReport(mine.own.at(-1)).caption, 'ZELTAK - LogView');
        other.frameGeometryChanged.emit();
        assert.equal(mine.own.length, 4);

        // A copy from before the program named its process still reports the active window.
        const old = load(kwin6, strip, [strip], false);
        assert.equal(old.calls.length, 1);
        assert.equal(old.own.length, 0);
        console.log(`ok: ${name}`);
    } catch (e) {
        console.error(`FAILED: ${name}: ${e.message}`);
        process.exitCode = 1;
    }
}
