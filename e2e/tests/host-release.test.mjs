// A release installed per user from its archive alone: `scripts/release` packs the program with
// the Qt runtime beside it; the archive, unpacked into a user's folder, starts and serves the
// client while this machine's runtime cache and the system's own Qt libraries are hidden from it
// (a private mount namespace), so nothing outside the folder is loaded.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, mkdirSync, readdirSync, readFileSync, rmSync, statSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { startHost, invoke } from "../lib/host.mjs";

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const work = mkdtempSync(path.join(tmpdir(), "murmika-release-"));
const releaseDir = path.join(work, "release");
const installDir = path.join(work, "home", ".local", "opt");
const appDir = path.join(installDir, "murmika");

// Hides what a user's machine would not have: the tool cache the build's program looks in, and
// the system's Qt (its libraries become empty files, its plugin and data folders empty).
const HIDE_EVERYTHING_BUT_THE_FOLDER = [
  "mount -t tmpfs none /var/cache/murmika",
  "for d in /usr/lib/x86_64-linux-gnu/qt6 /usr/lib/qt6 /usr/share/qt6; do [ -d $d ] && mount -t tmpfs none $d; done",
  "for f in /usr/lib/*/libQt6*.so.6.*; do [ -f $f ] && mount --bind /dev/null $f; done",
  'exec "$0" "$@"',
].join("; ");

let host;
let releaseOutput;

before(async () => {
  releaseOutput = execFileSync("bash", [path.join(root, "scripts/release")], {
    cwd: root,
    env: { ...process.env, MURMIKA_RELEASE_OUT: releaseDir },
    stdio: ["ignore", "pipe", "pipe"],
  }).toString();
  const archive = readdirSync(releaseDir).find((name) => name.endsWith(".tar.gz"));
  mkdirSync(installDir, { recursive: true });
  execFileSync("tar", ["-C", installDir, "-xzf", path.join(releaseDir, archive)]);
  host = await startHost({
    program: path.join(appDir, "murmika"),
    wrapper: ["unshare", "-m", "--propagation", "private", "sh", "-c", HIDE_EVERYTHING_BUT_THE_FOLDER],
    // Without the fake permission prompt, so that the microphone request reaches the host's grant.
    env: {
      QTWEBENGINE_CHROMIUM_FLAGS:
        "--use-fake-device-for-media-stream --disable-gpu --disable-background-networking --disable-component-update",
    },
  });
});

after(async () => {
  await host?.stop();
  rmSync(work, { recursive: true, force: true });
});

test("the release says how large it is and carries the runtime with its licences", () => {
  assert.match(releaseOutput, /release: .*\.tar\.gz \(\d+(\.\d+)?M; unpacked \d+(\.\d+)?M, of which the Qt runtime \d+(\.\d+)?M\)/);
  const runPath = execFileSync("readelf", ["-d", path.join(appDir, "murmika")]).toString();
  assert.match(runPath, /RUNPATH.*\[\$ORIGIN\/qt\/lib\]/);
  for (const part of ["lib/libQt6WebEngineCore.so.6", "libexec/QtWebEngineProcess", "resources/qtwebengine_resources.pak"]) {
    assert.ok(statSync(path.join(appDir, "qt", part)).size > 0, part);
  }
  const licences = readdirSync(path.join(appDir, "qt", "licenses"));
  assert.ok(licences.includes("GPL-3"), licences.join(" "));
  assert.match(readFileSync(path.join(appDir, "qt", "licenses", licences.find((n) => n.endsWith("LICENSE"))), "utf8"), /GNU LESSER GENERAL PUBLIC LICENSE\s+Version 3/);
});

test("the unpacked folder alone starts the client on its own engine, bridge, microphone and screen grants included", async () => {
  const engine = await host.page.evaluate(async () => ({
    userAgent: navigator.userAgent,
    microphone: await navigator.mediaDevices.getUserMedia({ audio: true }).then(
      (stream) => {
        stream.getTracks().forEach((track) => track.stop());
        return "granted";
      },
      (error) => error.name,
    ),
    // No picker on this engine's API: the grant captures the whole primary screen.
    screen: await navigator.mediaDevices.getDisplayMedia({ video: true }).then(
      (stream) => {
        const settings = stream.getVideoTracks()[0].getSettings();
        stream.getTracks().forEach((track) => track.stop());
        return { surface: settings.displaySurface, width: settings.width, height: settings.height };
      },
      (error) => error.name,
    ),
  }));
  assert.match(engine.userAgent, /QtWebEngine\/6\.11\.\d+ Chrome\/140\./);
  assert.equal(engine.microphone, "granted");
  assert.deepEqual(engine.screen, { surface: "monitor", width: 1920, height: 1080 });
  assert.deepEqual(await invoke(host.page, "window.title"), { ok: true, value: "Murmika" });
  assert.deepEqual(
    await invoke(host.page, "sync_tray_menu_state", { isAuthenticated: false, presencePreference: "online" }),
    { ok: true, value: null },
  );
  // Every Qt library the running host mapped comes from the unpacked folder.
  const maps = readFileSync(`/proc/${host.process.pid}/maps`, "utf8");
  const qtFiles = new Set(maps.split("\n").map((line) => line.split(/\s+/)[5]).filter((f) => f && /libQt6/.test(f)));
  assert.ok(qtFiles.size > 5, [...qtFiles].join("\n"));
  for (const file of qtFiles) assert.ok(file.startsWith(path.join(appDir, "qt", "lib") + "/"), file);
});
