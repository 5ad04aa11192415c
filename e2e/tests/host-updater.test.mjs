// Self-update in the real host, driven from its page, against a local https release server with a
// signing key made here. The host under test is an installed copy of build/host/murmika stamped
// with that key and the server's manifest address. A hostile update must leave the installed
// folder byte for byte as it was; a valid one replaces it and starts the new program.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:https';
import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import {
  mkdtempSync,
  mkdirSync,
  readFileSync,
  writeFileSync,
  copyFileSync,
  chmodSync,
  readdirSync,
  existsSync,
  rmSync,
  lstatSync,
  readlinkSync,
} from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const builtProgram = process.env.MURMIKA_HOST_BINARY ?? path.join(root, 'build/host/murmika');
const work = mkdtempSync(path.join(tmpdir(), 'murmika-updater-'));
const appDir = path.join(work, 'apps', 'murmika');
const restartMarker = path.join(work, 'restarted');
const platform = `linux-${process.arch === 'arm64' ? 'aarch64' : 'x86_64'}`;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const INSTALL_FAILED = 'Güncelleme indirilemedi veya kurulamadı.';
const KEY_MISSING = 'Updater public key henüz yapılandırılmadı.';

let server;
let origin;
let host;
let invoke;
// What the release server answers: path -> Buffer or string.
const published = new Map();

function run(command, args, options = {}) {
  return execFileSync(command, args, { stdio: ['ignore', 'pipe', 'pipe'], ...options });
}

// A minisign key pair without a password; its public key as the host takes it.
function makeKey(name) {
  const dir = path.join(work, 'keys', name);
  mkdirSync(dir, { recursive: true });
  run('minisign', ['-G', '-W', '-p', path.join(dir, 'key.pub'), '-s', path.join(dir, 'key.sec')]);
  return { dir, publicKey: readFileSync(path.join(dir, 'key.pub')).toString('base64') };
}

function sign(key, file, comment) {
  const signature = `${file}.${path.basename(key.dir)}.minisig`;
  rmSync(signature, { force: true });
  run('minisign', ['-S', '-s', path.join(key.dir, 'key.sec'), '-t', comment, '-m', file, '-x', signature]);
  return readFileSync(signature).toString('base64');
}

// A release archive whose program records that it ran and which descriptors it inherited.
function makeArchive(name) {
  const stage = path.join(work, 'stage', name);
  mkdirSync(path.join(stage, 'murmika'), { recursive: true });
  writeFileSync(
    path.join(stage, 'murmika', 'murmika'),
    `#!/bin/sh\nls /proc/self/fd > '${restartMarker}.fds'\necho ${name} > '${restartMarker}'\n`,
    { mode: 0o755 },
  );
  const file = path.join(work, `${name}.tar.gz`);
  run('tar', ['-C', stage, '--owner=0', '--group=0', '--numeric-owner', '-czf', file, 'murmika']);
  return file;
}

// Writes `value` into the program's built-in block that starts with `marker` (1024 bytes).
function stamp(program, marker, value) {
  const bytes = readFileSync(program);
  const at = bytes.indexOf(marker);
  assert.notEqual(at, -1, `${marker} not found`);
  assert.equal(bytes.indexOf(marker, at + 1), -1, `${marker} found twice`);
  const block = Buffer.alloc(1024);
  block.write(marker + value);
  block.copy(bytes, at);
  writeFileSync(program, bytes);
}

// Every file, link and folder of the tree with its content, hashed.
function treeHash(dir) {
  const hash = createHash('sha256');
  const walk = (current) => {
    for (const name of readdirSync(current).sort()) {
      const full = path.join(current, name);
      const info = lstatSync(full);
      hash.update(`${path.relative(dir, full)}\0${info.mode}\0`);
      if (info.isSymbolicLink()) hash.update(readlinkSync(full));
      else if (info.isDirectory()) walk(full);
      else hash.update(readFileSync(full));
    }
  };
  walk(dir);
  return hash.digest('hex');
}

function listing(dir) {
  return readdirSync(dir).sort();
}

function manifest(version, archive, signature) {
  return JSON.stringify({
    version,
    pub_date: '2026-12-15T08:00:00Z',
    platforms: { [platform]: { url: `${origin}/${archive}`, signature } },
  });
}

const keyA = makeKey('a');
const keyB = makeKey('b');

before(async () => {
  const tls = path.join(work, 'tls');
  mkdirSync(tls);
  run('openssl', [
    'req',
    '-x509',
    '-newkey',
    'ec',
    '-pkeyopt',
    'ec_paramgen_curve:prime256v1',
    '-nodes',
    '-keyout',
    path.join(tls, 'key.pem'),
    '-out',
    path.join(tls, 'cert.pem'),
    '-days',
    '1',
    '-subj',
    '/CN=127.0.0.1',
    '-addext',
    'subjectAltName=IP:127.0.0.1',
  ]);
  server = createServer(
    { key: readFileSync(path.join(tls, 'key.pem')), cert: readFileSync(path.join(tls, 'cert.pem')) },
    (request, response) => {
      const body = published.get(request.url);
      if (body === undefined) response.writeHead(404).end();
      else response.writeHead(200).end(body);
    },
  );
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  origin = `https://127.0.0.1:${server.address().port}`;

  // The installed application: a copy of the built program that trusts key A and this server.
  mkdirSync(appDir, { recursive: true });
  const program = path.join(appDir, 'murmika');
  copyFileSync(builtProgram, program);
  chmodSync(program, 0o755);
  stamp(program, 'murmika-built-in-update-endpoint:', `${origin}/latest.json`);
  stamp(program, 'murmika-built-in-update-public-key:', keyA.publicKey);

  process.env.MURMIKA_HOST_BINARY = program;
  const hostLib = await import('../lib/host.mjs');
  invoke = hostLib.invoke;
  host = await hostLib.startHost();
});

after(async () => {
  await host?.stop();
  await new Promise((resolve) => server?.close(resolve));
  rmSync(work, { recursive: true, force: true });
});

function update(command, publicKey = keyA.publicKey) {
  return invoke(host.page, command, { manifestUrl: `${origin}/latest.json`, publicKey });
}

test('a key passed by the page is refused, even with an archive it signed', async () => {
  const before = treeHash(appDir);
  const archive = makeArchive('page-key');
  published.set('/page-key.tar.gz', readFileSync(archive));
  published.set('/latest.json', manifest('0.2.0', 'page-key.tar.gz', sign(keyB, archive, `murmika 0.2.0 ${platform}`)));

  for (const command of ['check_for_app_update', 'install_app_update']) {
    const answer = await update(command, keyB.publicKey);
    assert.deepEqual(answer, { ok: false, value: KEY_MISSING });
  }
  assert.match(host.output(), /updater public key refused/);
  assert.equal(treeHash(appDir), before);
  assert.deepEqual(listing(path.dirname(appDir)), ['murmika']);
  assert.ok(host.running());
});

test('an older archive replayed under a newer version is refused', async () => {
  const before = treeHash(appDir);
  const archive = makeArchive('replay');
  published.set('/replay.tar.gz', readFileSync(archive));
  published.set('/latest.json', manifest('9.9.9', 'replay.tar.gz', sign(keyA, archive, `murmika 0.2.0 ${platform}`)));

  const found = await update('check_for_app_update');
  assert.equal(found.ok, true);
  assert.equal(found.value.version, '9.9.9');
  const answer = await update('install_app_update');
  assert.deepEqual(answer, { ok: false, value: INSTALL_FAILED });
  assert.match(host.output(), /updater download\/install failed: signed comment/);
  assert.equal(treeHash(appDir), before);
  assert.deepEqual(listing(path.dirname(appDir)), ['murmika']);
  assert.ok(host.running());
});

test('a valid update replaces the application and starts it without the old descriptors', async () => {
  const archive = makeArchive('valid');
  published.set('/valid.tar.gz', readFileSync(archive));
  published.set('/latest.json', manifest('0.2.0', 'valid.tar.gz', sign(keyA, archive, `murmika 0.2.0 ${platform}`)));

  // The user's data (the web engine profile's folder) is no part of the application.
  const userData = path.join(host.env.XDG_DATA_HOME, 'murmika');
  mkdirSync(userData, { recursive: true });
  writeFileSync(path.join(userData, 'kept-by-the-user'), 'signed in');

  // The page goes away with the old process: the call never answers.
  invoke(host.page, 'install_app_update', { manifestUrl: `${origin}/latest.json`, publicKey: keyA.publicKey }).catch(
    () => {},
  );
  const deadline = Date.now() + 30_000;
  while (!existsSync(restartMarker) && Date.now() < deadline) await sleep(100);
  assert.equal(readFileSync(restartMarker, 'utf8').trim(), 'valid', host.output());
  assert.equal(
    readFileSync(path.join(appDir, 'murmika'), 'utf8'),
    readFileSync(path.join(work, 'stage', 'valid', 'murmika', 'murmika'), 'utf8'),
  );
  assert.deepEqual(listing(path.dirname(appDir)), ['murmika']);
  assert.equal(readFileSync(path.join(userData, 'kept-by-the-user'), 'utf8'), 'signed in');

  // Only the standard streams (and the descriptor ls itself opens) reached the new program.
  await sleep(200);
  const fds = readFileSync(`${restartMarker}.fds`, 'utf8').split('\n').filter(Boolean).map(Number);
  assert.ok(
    fds.every((fd) => fd <= 3),
    `inherited descriptors: ${fds.join(' ')}`,
  );

  // The old process ends.
  while (host.running() && Date.now() < deadline) await sleep(100);
  assert.equal(host.running(), false);
});
