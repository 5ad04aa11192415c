// Global shortcuts in a Wayland session: the host asks the desktop portal first and, where the
// session bus has no portal, falls back to the X11 key grab, so push-to-talk still registers.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { startHost, invoke } from "../lib/host.mjs";

let host;

before(async () => {
  host = await startHost({ env: { XDG_SESSION_TYPE: "wayland" } });
});

after(async () => {
  await host?.stop();
});

test("without a portal on the session bus, the shortcut is grabbed on the X server instead", async () => {
  const { page } = host;
  await page.evaluate(() => {
    window.__shortcuts = [];
    return window.__MURMIKA_SHELL__.listen("murmika://global-shortcut", (e) => window.__shortcuts.push(e.payload));
  });
  assert.deepEqual(await invoke(page, "globalShortcut.register", { shortcuts: ["Alt+Shift+V"] }), { ok: true, value: null });
  execFileSync("xdotool", ["key", "--clearmodifiers", "alt+shift+v"], { env: host.env });
  await page.waitForFunction(() => window.__shortcuts.length >= 2);
  assert.deepEqual(await page.evaluate(() => window.__shortcuts), [
    { shortcut: "Alt+Shift+V", state: "Pressed" },
    { shortcut: "Alt+Shift+V", state: "Released" },
  ]);
});
