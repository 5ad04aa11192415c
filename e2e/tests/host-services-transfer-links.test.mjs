// The host's native services reached from the page, in the real host: presigned uploads reach
// the storage server with the right form, downloads land where the save dialog pointed, and
// links go to the system's URL opener (a recording stub here) as one argument.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { createServer } from "node:http";
import { mkdtempSync, mkdirSync, readFileSync, writeFileSync, chmodSync, readdirSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { startHost, invoke } from "../lib/host.mjs";

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

let host;
let storage;
let storageOrigin;
const received = [];
const work = mkdtempSync(path.join(tmpdir(), "murmika-services-"));
const openerDir = path.join(work, "opened");
const openerEnvDir = path.join(work, "opener-environment");
const savedFile = path.join(work, "saved.bin");
// What the host's file chooser answers (see MURMIKA_OPEN_DIALOG_ANSWER).
const chosenFile = path.join(work, "seçilen rapor.pdf");

// Splits a multipart/form-data body into { headers, content } parts.
function parseMultipart(contentType, body) {
  const boundary = /boundary=(.+)$/.exec(contentType)[1];
  const delimiter = Buffer.from(`--${boundary}`);
  const parts = [];
  let at = body.indexOf(delimiter);
  while (at !== -1) {
    at += delimiter.length;
    if (body.subarray(at, at + 2).toString() === "--") break;
    at += 2;
    const headEnd = body.indexOf("\r\n\r\n", at);
    const next = body.indexOf(Buffer.concat([Buffer.from("\r\n"), delimiter]), headEnd);
    const headers = {};
    for (const line of body.subarray(at, headEnd).toString().split("\r\n")) {
      const colon = line.indexOf(":");
      headers[line.slice(0, colon).toLowerCase()] = line.slice(colon + 1).trim();
    }
    parts.push({ headers, content: body.subarray(headEnd + 4, next) });
    at = next + 2;
  }
  return parts;
}

before(async () => {
  storage = createServer((request, response) => {
    const chunks = [];
    request.on("data", (c) => chunks.push(c));
    request.on("end", () => {
      const body = Buffer.concat(chunks);
      received.push({ method: request.method, url: request.url, headers: request.headers, body });
      if (request.url === "/too-large") response.writeHead(413).end();
      else if (request.url === "/broken") response.writeHead(500).end();
      else if (request.method === "GET") response.writeHead(200, { "Content-Type": "application/pdf" }).end("rapor içeriği");
      else response.writeHead(204).end();
    });
  });
  await new Promise((resolve) => storage.listen(0, "127.0.0.1", resolve));
  storageOrigin = `http://127.0.0.1:${storage.address().port}`;

  const opener = path.join(work, "opener");
  mkdirSync(openerDir);
  mkdirSync(openerEnvDir);
  writeFileSync(
    opener,
    `#!/bin/sh\nenv > "${openerEnvDir}/$$"\n` +
      `printf '%s\\n' "$#" "$@" > "${work}/part-$$" && mv "${work}/part-$$" "${openerDir}/$$"\n`,
  );
  chmodSync(opener, 0o755);
  host = await startHost({
    env: {
      MURMIKA_URL_OPENER: opener,
      MURMIKA_SAVE_DIALOG_ANSWER: savedFile,
      MURMIKA_OPEN_DIALOG_ANSWER: chosenFile,
    },
  });
});

after(async () => {
  await host?.stop();
  await new Promise((resolve) => storage?.close(resolve));
  rmSync(work, { recursive: true, force: true });
});

test("an upload from the page reaches the storage server with the presigned form", async () => {
  const result = await host.page.evaluate(
    ([url]) =>
      window.__MURMIKA_SHELL__
        .invoke("upload_presigned_post", {
          url,
          fields: { key: "uploads/7/rapor.pdf", policy: "eyJ9", "content-type": "application/pdf" },
          fileName: "rapor.pdf",
          fileBytes: new Uint8Array([37, 80, 68, 70, 0, 255]),
        })
        .then((value) => ({ ok: true, value }), (value) => ({ ok: false, value })),
    [`${storageOrigin}/bucket`],
  );
  assert.deepEqual(result, { ok: true, value: null });
  const upload = received.find((r) => r.url === "/bucket");
  assert.equal(upload.method, "POST");
  const parts = parseMultipart(upload.headers["content-type"], upload.body);
  const names = parts.map((p) => /name="([^"]*)"/.exec(p.headers["content-disposition"])[1]);
  assert.deepEqual(names.slice(0, -1).sort(), ["content-type", "key", "policy"]);
  assert.equal(names.at(-1), "file");
  const file = parts.at(-1);
  assert.match(file.headers["content-disposition"], /filename="rapor.pdf"/);
  assert.equal(file.headers["content-type"], "application/pdf");
  assert.deepEqual([...file.content], [37, 80, 68, 70, 0, 255]);
});

test("a picked file is uploaded as it is, through the channel when small and the byte drop when large", async () => {
  // The client hands a picked file (a Blob) to the command without reading it into the page.
  for (const size of [5, 3 * 1024 * 1024 + 7]) {
    const key = `uploads/blob-${size}`;
    const result = await host.page.evaluate(
      ([url, key, size]) => {
        const bytes = new Uint8Array(size);
        for (let i = 0; i < size; i += 1) bytes[i] = (i * 7 + 3) & 255;
        return window.__MURMIKA_SHELL__
          .invoke("upload_presigned_post", {
            url,
            fields: { key },
            fileName: "picked.pdf",
            fileBytes: new File([bytes], "picked.pdf", { type: "application/pdf" }),
          })
          .then((value) => ({ ok: true, value }), (value) => ({ ok: false, value }));
      },
      [`${storageOrigin}/bucket`, key, size],
    );
    assert.deepEqual(result, { ok: true, value: null }, `${size} bytes`);
    const upload = received.findLast((r) => r.url === "/bucket");
    const parts = parseMultipart(upload.headers["content-type"], upload.body);
    assert.equal(parts[0].content.toString(), key);
    const content = parts.at(-1).content;
    assert.equal(content.length, size);
    assert.ok(content.every((byte, i) => byte === ((i * 7 + 3) & 255)), `${size} bytes arrive unchanged`);
  }
});

// Opens the host's file chooser from a file input, as a click would, and keeps what it picked.
async function pickThroughChooser(page) {
  return page.evaluate(
    () =>
      new Promise((resolve) => {
        const input = document.createElement("input");
        input.type = "file";
        input.addEventListener("change", () => {
          window.__picked = input.files[0];
          input.remove();
          resolve({ name: window.__picked.name, size: window.__picked.size });
        });
        document.body.append(input);
        input.click();
      }),
  );
}

function uploadPicked(page, url, key) {
  return page.evaluate(
    ([url, key]) =>
      window.__MURMIKA_SHELL__
        .invoke("upload_presigned_post", { url, fields: { key }, fileName: "rapor.pdf", fileBytes: window.__picked })
        .then((value) => ({ ok: true, value }), (value) => ({ ok: false, value })),
    [url, key],
  );
}

test("a file picked in the host's chooser is read by the host itself, at every size", async () => {
  for (const size of [6, 3 * 1024 * 1024 + 7]) {
    const content = Buffer.alloc(size);
    for (let i = 0; i < size; i += 1) content[i] = (i * 13 + 5) & 255;
    writeFileSync(chosenFile, content);
    assert.deepEqual(await pickThroughChooser(host.page), { name: "seçilen rapor.pdf", size });
    const key = `uploads/chosen-${size}`;
    assert.deepEqual(await uploadPicked(host.page, `${storageOrigin}/bucket`, key), { ok: true, value: null });
    const upload = received.findLast((r) => r.url === "/bucket");
    const parts = parseMultipart(upload.headers["content-type"], upload.body);
    assert.equal(parts[0].content.toString(), key);
    assert.ok(parts.at(-1).content.equals(content), `${size} bytes arrive unchanged`);
  }
});

test("only what the user picked is read from disk: other files go the page's way", async () => {
  writeFileSync(chosenFile, "disk bytes");
  await pickThroughChooser(host.page);
  // Page-made files of the same size, described like the pick or not: only a file the page
  // describes exactly as the pick is sent from disk, and then it is the picked file, never more.
  const cases = [
    ["same name and time as the pick", { name: "", time: 0 }, "disk bytes"],
    ["another time", { name: "", time: 1 }, "page bytes"],
    ["another name", { name: "x", time: 0 }, "page bytes"],
  ];
  for (const [what, change, expected] of cases) {
    const key = `uploads/${what}`;
    const result = await host.page.evaluate(
      ([url, key, change]) => {
        const picked = window.__picked;
        const file = new File(["page bytes"], change.name + picked.name, {
          lastModified: picked.lastModified + change.time,
        });
        return window.__MURMIKA_SHELL__
          .invoke("upload_presigned_post", { url, fields: { key }, fileName: "f", fileBytes: file })
          .then((value) => ({ ok: true, value }), (value) => ({ ok: false, value }));
      },
      [`${storageOrigin}/bucket`, key, change],
    );
    assert.deepEqual(result, { ok: true, value: null }, what);
    const upload = received.findLast((r) => r.url === "/bucket");
    const parts = parseMultipart(upload.headers["content-type"], upload.body);
    assert.equal(parts[0].content.toString(), key, what);
    assert.equal(parts.at(-1).content.toString(), expected, what);
  }
});

test("a picked file changed on disk since it was picked is not sent", async () => {
  writeFileSync(chosenFile, "first");
  await pickThroughChooser(host.page);
  writeFileSync(chosenFile, "changed, longer");
  const before = received.length;
  const result = await uploadPicked(host.page, `${storageOrigin}/bucket`, "uploads/changed");
  assert.equal(result.ok, false);
  assert.equal(received.slice(before).filter((r) => r.url === "/bucket").length, 0);
});

test("upload refusals come back as the host's texts", async () => {
  const cases = [
    [`${storageOrigin}/too-large`, {}, "Dosya boyutu izin verilen sınırı aşıyor."],
    [`${storageOrigin}/broken`, {}, "Dosya yüklenemedi (500)."],
    ["ftp://127.0.0.1/x", {}, "Yalnızca http veya https yükleme bağlantıları desteklenir."],
    [`${storageOrigin}/bucket`, { "Content-Type": "resim dosyası" }, "Dosya türü yükleme isteğine eklenemedi."],
  ];
  for (const [url, fields, text] of cases) {
    const result = await invoke(host.page, "upload_presigned_post", { url, fields, fileName: "f", fileBytes: [] });
    assert.deepEqual(result, { ok: false, value: text }, url);
  }
});

test("a download is saved where the dialog pointed", async () => {
  const result = await invoke(host.page, "download_attachment_to_path", {
    url: `${storageOrigin}/files/rapor.pdf`,
    fileName: " ..rapor:2024?.pdf",
  });
  assert.deepEqual(result, { ok: true, value: savedFile });
  assert.equal(readFileSync(savedFile, "utf8"), "rapor içeriği");
  const refused = await invoke(host.page, "download_attachment_to_path", { url: "ftp://127.0.0.1/x", fileName: "f" });
  assert.deepEqual(refused, { ok: false, value: "Yalnızca http veya https dosyaları indirilebilir." });
});

test("external links reach the URL opener normalised, as one argument", async () => {
  const cases = [
    ["HTTPS://Example.COM/Yol/a b?q=1;echo x", "https://example.com/Yol/a%20b?q=1;echo%20x"],
    ["http://127.0.0.1:80/$(id)", "http://127.0.0.1/$(id)"],
  ];
  for (const [url] of cases) {
    assert.deepEqual(await invoke(host.page, "open_external_url", { url }), { ok: true, value: null });
  }
  // Each opener run writes one record: its argument count, then its arguments.
  const records = () => readdirSync(openerDir).map((name) => readFileSync(path.join(openerDir, name), "utf8"));
  for (let i = 0; i < 100 && records().length < cases.length; i++) await sleep(100);
  assert.deepEqual(records().sort(), cases.map(([, opened]) => `1\n${opened}\n`).sort());

  for (const [url, text] of [
    ["murmika://invite/abc", "Yalnızca http veya https bağlantıları açılabilir."],
    ["mailto:someone@example.com", "Yalnızca http veya https bağlantıları açılabilir."],
    ["/relative/path", "Geçersiz bağlantı."],
  ]) {
    assert.deepEqual(await invoke(host.page, "open_external_url", { url }), { ok: false, value: text }, url);
  }
  assert.equal(records().length, cases.length);

  // The host names its web engine's files and its drawing path in its own environment while the
  // engine starts; the browser it starts must not inherit them (a browser on another Qt would
  // load this engine, or draw without OpenGL).
  for (const name of readdirSync(openerEnvDir)) {
    const environment = readFileSync(path.join(openerEnvDir, name), "utf8");
    assert.doesNotMatch(environment, /^(QTWEBENGINE(PROCESS|_RESOURCES|_LOCALES)_PATH|QT_XCB_GL_INTEGRATION)=/m);
  }
});
