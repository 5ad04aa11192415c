// The tray as a desktop sees it over D-Bus: this test plays the panel's StatusNotifierWatcher on
// its own session bus (before the host starts, so Qt exports the tray there instead of XEmbed),
// reads the exported menu (com.canonical.dbusmenu) with gdbus and clicks its entries.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, execFileSync } from 'node:child_process';
import net from 'node:net';
import { startHost, invoke } from '../lib/host.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// --- a minimal D-Bus peer: little-endian marshalling of the few types the watcher needs -------

function parseSignature(text) {
  let at = 0;
  const one = () => {
    const c = text[at++];
    if (c === 'a') return { t: 'a', child: one() };
    if (c === '(' || c === '{') {
      const close = c === '(' ? ')' : '}';
      const children = [];
      while (text[at] !== close) children.push(one());
      at++;
      return { t: c, children };
    }
    return { t: c };
  };
  const types = [];
  while (at < text.length) types.push(one());
  return types;
}

const ALIGN = { y: 1, b: 4, i: 4, u: 4, s: 4, o: 4, g: 1, v: 1, a: 4, '(': 8, '{': 8 };

class Writer {
  constructor() {
    this.bytes = [];
  }
  align(n) {
    while (this.bytes.length % n) this.bytes.push(0);
  }
  u32(value, at) {
    const b = Buffer.alloc(4);
    b.writeUInt32LE(value >>> 0);
    if (at === undefined) this.bytes.push(...b);
    else for (let i = 0; i < 4; i++) this.bytes[at + i] = b[i];
  }
  write(type, value) {
    this.align(ALIGN[type.t]);
    switch (type.t) {
      case 'y':
        this.bytes.push(value);
        break;
      case 'b':
        this.u32(value ? 1 : 0);
        break;
      case 'i':
      case 'u':
        this.u32(value);
        break;
      case 's':
      case 'o': {
        const b = Buffer.from(value, 'utf8');
        this.u32(b.length);
        this.bytes.push(...b, 0);
        break;
      }
      case 'g':
        this.bytes.push(value.length, ...Buffer.from(value), 0);
        break;
      case 'v': {
        const [signature, inner] = value;
        this.write({ t: 'g' }, signature);
        this.write(parseSignature(signature)[0], inner);
        break;
      }
      case 'a': {
        const lengthAt = this.bytes.length;
        this.u32(0);
        this.align(ALIGN[type.child.t]);
        const start = this.bytes.length;
        for (const element of value) this.write(type.child, element);
        this.u32(this.bytes.length - start, lengthAt);
        break;
      }
      default:
        type.children.forEach((child, i) => this.write(child, value[i]));
    }
  }
}

class Reader {
  constructor(buffer, offset = 0) {
    this.buffer = buffer;
    this.at = offset;
  }
  align(n) {
    while (this.at % n) this.at++;
  }
  read(type) {
    this.align(ALIGN[type.t]);
    const b = this.buffer;
    switch (type.t) {
      case 'y':
        return b[this.at++];
      case 'b':
      case 'u': {
        const v = b.readUInt32LE(this.at);
        this.at += 4;
        return type.t === 'b' ? v !== 0 : v;
      }
      case 'i': {
        const v = b.readInt32LE(this.at);
        this.at += 4;
        return v;
      }
      case 's':
      case 'o': {
        const length = b.readUInt32LE(this.at);
        const text = b.toString('utf8', this.at + 4, this.at + 4 + length);
        this.at += 4 + length + 1;
        return text;
      }
      case 'g': {
        const length = b[this.at];
        const text = b.toString('ascii', this.at + 1, this.at + 1 + length);
        this.at += length + 2;
        return text;
      }
      case 'v': {
        const signature = this.read({ t: 'g' });
        return [signature, this.read(parseSignature(signature)[0])];
      }
      case 'a': {
        const length = b.readUInt32LE(this.at);
        this.at += 4;
        this.align(ALIGN[type.child.t]);
        const end = this.at + length;
        const out = [];
        while (this.at < end) out.push(this.read(type.child));
        return out;
      }
      default:
        return type.children.map((child) => this.read(child));
    }
  }
}

const HEADER = parseSignature('yyyyuua(yv)');

function encodeMessage({ type, serial, path, iface, member, destination, replySerial, signature = '', body = [] }) {
  const bodyWriter = new Writer();
  parseSignature(signature).forEach((t, i) => bodyWriter.write(t, body[i]));
  const fields = [];
  if (path) fields.push([1, ['o', path]]);
  if (iface) fields.push([2, ['s', iface]]);
  if (member) fields.push([3, ['s', member]]);
  if (replySerial !== undefined) fields.push([5, ['u', replySerial]]);
  if (destination) fields.push([6, ['s', destination]]);
  if (signature) fields.push([8, ['g', signature]]);
  const header = new Writer();
  const values = ['l'.charCodeAt(0), type, 0, 1, bodyWriter.bytes.length, serial, fields];
  HEADER.forEach((t, i) => header.write(t, values[i]));
  header.align(8);
  return Buffer.from([...header.bytes, ...bodyWriter.bytes]);
}

function decodeMessage(buffer) {
  if (buffer.length < 16) return null;
  const fieldsLength = buffer.readUInt32LE(12);
  const headerEnd = Math.ceil((16 + fieldsLength) / 8) * 8;
  const total = headerEnd + buffer.readUInt32LE(4);
  if (buffer.length < total) return null;
  const reader = new Reader(buffer);
  const [, type, , , , serial, fields] = HEADER.map((t) => reader.read(t));
  const field = (code) => fields.find(([c]) => c === code)?.[1][1];
  const signature = field(8) ?? '';
  const bodyReader = new Reader(buffer.subarray(0, total), headerEnd);
  const body = parseSignature(signature).map((t) => bodyReader.read(t));
  return {
    length: total,
    message: { type, serial, path: field(1), iface: field(2), member: field(3), sender: field(7), body },
  };
}

const WATCHER = 'org.kde.StatusNotifierWatcher';
const INTROSPECTION = `<node><interface name="${WATCHER}">
<method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
<method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
<property name="RegisteredStatusNotifierItems" type="as" access="read"/>
<property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
<property name="ProtocolVersion" type="i" access="read"/>
</interface></node>`;

// Owns org.kde.StatusNotifierWatcher and records the tray items that register.
async function startWatcher(address) {
  const path = /unix:(?:path|abstract)=([^,]+)/.exec(address);
  const socketPath = address.includes('abstract=') ? `\0${path[1]}` : path[1];
  const socket = net.createConnection(socketPath);
  await new Promise((resolve, reject) => socket.once('connect', resolve).once('error', reject));
  socket.write(`\0AUTH EXTERNAL ${Buffer.from(String(process.getuid())).toString('hex')}\r\n`);
  await new Promise((resolve) => socket.once('data', resolve));
  socket.write('BEGIN\r\n');

  const items = [];
  let serial = 1;
  let pending = Buffer.alloc(0);
  const properties = () => ({
    RegisteredStatusNotifierItems: ['as', items.map((i) => i.service)],
    IsStatusNotifierHostRegistered: ['b', true],
    ProtocolVersion: ['i', 0],
  });
  const reply = (call, signature = '', body = []) =>
    socket.write(
      encodeMessage({ type: 2, serial: serial++, destination: call.sender, replySerial: call.serial, signature, body }),
    );
  socket.on('data', (chunk) => {
    pending = Buffer.concat([pending, chunk]);
    for (let decoded = decodeMessage(pending); decoded; decoded = decodeMessage(pending)) {
      pending = pending.subarray(decoded.length);
      const call = decoded.message;
      if (call.type !== 1) continue;
      if (call.member === 'Introspect') reply(call, 's', [INTROSPECTION]);
      else if (call.member === 'Get') reply(call, 'v', [properties()[call.body[1]] ?? ['b', false]]);
      else if (call.member === 'GetAll') reply(call, 'a{sv}', [Object.entries(properties())]);
      else if (call.member === 'RegisterStatusNotifierItem') {
        items.push({ service: call.body[0], owner: call.sender });
        reply(call);
      } else reply(call);
    }
  });
  const busCall = (member, signature, body) =>
    socket.write(
      encodeMessage({
        type: 1,
        serial: serial++,
        path: '/org/freedesktop/DBus',
        iface: 'org.freedesktop.DBus',
        member,
        destination: 'org.freedesktop.DBus',
        signature,
        body,
      }),
    );
  busCall('Hello');
  busCall('RequestName', 'su', [WATCHER, 4]);
  await sleep(200);
  return { items, close: () => socket.destroy() };
}

// --- the test ------------------------------------------------------------------------------

let dbus;
let watcher;
let host;
let address;

function gdbus(dest, objectPath, method, ...args) {
  return execFileSync(
    'gdbus',
    ['call', '--session', '--dest', dest, '--object-path', objectPath, '--method', method, '--', ...args],
    {
      env: { ...process.env, DBUS_SESSION_BUS_ADDRESS: address },
      encoding: 'utf8',
    },
  );
}

// Entries of the exported menu: id, label, enabled, check state.
function menuEntries(owner) {
  const layout = gdbus(owner, '/MenuBar', 'com.canonical.dbusmenu.GetLayout', '0', '-1', '[]');
  const entries = [];
  for (const match of layout.matchAll(/\((\d+), \{([^}]*)\}/g)) {
    const props = match[2];
    const label = /'label': <(?:'((?:[^'\\]|\\.)*)'|"((?:[^"\\]|\\.)*)")>/.exec(props);
    if (!label) continue;
    const toggle = /'toggle-state': <(\d+)>/.exec(props);
    entries.push({
      id: Number(match[1]),
      label: label[1] ?? label[2],
      enabled: !/'enabled': <false>/.test(props),
      checked: toggle ? toggle[1] === '1' : null,
    });
  }
  return entries;
}

const entry = (owner, label) => menuEntries(owner).find((e) => e.label === label);

before(async () => {
  dbus = spawn('dbus-daemon', ['--session', '--nofork', '--nopidfile', '--print-address=1'], {
    stdio: ['ignore', 'pipe', 'ignore'],
  });
  address = await new Promise((resolve) => {
    let text = '';
    dbus.stdout.on('data', (chunk) => {
      text += chunk;
      if (text.includes('\n')) resolve(text.split('\n')[0].trim());
    });
  });
  watcher = await startWatcher(address);
  host = await startHost({ env: { DBUS_SESSION_BUS_ADDRESS: address } });
  for (let i = 0; i < 100 && watcher.items.length === 0; i++) await sleep(100);
});

after(async () => {
  await host?.stop();
  watcher?.close();
  dbus?.kill();
});

test('the tray registers with the panel and exports its menu in order', () => {
  assert.equal(watcher.items.length, 1);
  const owner = watcher.items[0].owner;
  assert.deepEqual(
    menuEntries(owner).map((e) => e.label),
    [
      "Murmika'i Göster",
      'Durum değiştir',
      'Çevrim içi',
      'Dışarıda',
      'Meşgul',
      'Çevrim dışı',
      'Çıkış yap',
      'Uygulamayı kapat',
    ],
  );
});

test('sync_tray_menu_state changes what the panel sees', async () => {
  const owner = watcher.items[0].owner;
  for (const [isAuthenticated, presencePreference, checked] of [
    [true, 'idle', 'Dışarıda'],
    [false, 'dnd', 'Meşgul'],
    [true, 'away', 'Çevrim içi'],
  ]) {
    assert.deepEqual(await invoke(host.page, 'sync_tray_menu_state', { isAuthenticated, presencePreference }), {
      ok: true,
      value: null,
    });
    await sleep(100);
    assert.equal(entry(owner, 'Durum değiştir').enabled, isAuthenticated);
    assert.equal(entry(owner, 'Çıkış yap').enabled, isAuthenticated);
    for (const label of ['Çevrim içi', 'Dışarıda', 'Meşgul', 'Çevrim dışı']) {
      assert.equal(entry(owner, label).checked, label === checked, `${label} after ${presencePreference}`);
    }
  }
  assert.match(host.output(), /unknown presence preference received: "away"/);
});

test('clicking tray entries delivers tray actions to the page', async () => {
  const owner = watcher.items[0].owner;
  await host.page.evaluate(() => {
    window.__trayActions = [];
    return window.__MURMIKA_SHELL__.listen('murmika://tray-action', (event) => {
      window.__trayActions.push(event && typeof event === 'object' && 'payload' in event ? event.payload : event);
    });
  });
  // The client reacts to each action (signed out here, it reports itself signed out again), so
  // every click starts from a signed-in state.
  const expected = [
    ['Çıkış yap', { kind: 'logout', presence: null }],
    ['Meşgul', { kind: 'setPresence', presence: 'dnd' }],
  ];
  for (const [index, [label, action]] of expected.entries()) {
    await invoke(host.page, 'sync_tray_menu_state', { isAuthenticated: true, presencePreference: 'online' });
    gdbus(owner, '/MenuBar', 'com.canonical.dbusmenu.Event', String(entry(owner, label).id), 'clicked', '<0>', '0');
    await host.page.waitForFunction((n) => window.__trayActions.length > n, index, { timeout: 10000 });
    assert.deepEqual(await host.page.evaluate((n) => window.__trayActions[n], index), action);
  }
  // The chosen presence is the only check mark.
  const checks = ['Çevrim içi', 'Dışarıda', 'Meşgul', 'Çevrim dışı'].map((label) => entry(owner, label).checked);
  assert.deepEqual(checks, [false, false, true, false]);
});
