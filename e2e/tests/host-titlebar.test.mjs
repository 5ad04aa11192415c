// The client's own title bar drives the frameless host window: minimise, maximise and close
// (which only hides the window; the page keeps its state).
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { startHost, invoke } from "../lib/host.mjs";

let host;

before(async () => {
  host = await startHost();
});

after(async () => {
  await host?.stop();
});

const windowState = (page, op) =>
  page.evaluate((name) => window.__MURMIKA_SHELL__.invoke(name), op);

async function until(page, op, expected) {
  await page.waitForFunction(
    ([name, want]) => window.__MURMIKA_SHELL__.invoke(name).then((v) => v === want),
    [op, expected],
    { timeout: 10_000 },
  );
}

// Clicks a title-bar control by its accessible label. Done in the page: Playwright's role
// queries need Element.checkVisibility, which this engine lacks on an already loaded document.
async function press(page, label) {
  await page.waitForFunction((l) => !!document.querySelector(`button[aria-label="${l}"]`), label, { timeout: 15_000 });
  await page.evaluate((l) => document.querySelector(`button[aria-label="${l}"]`).click(), label);
}

test("the title bar minimises, maximises and hides the window", async () => {
  const { page } = host;
  await press(page, "Büyüt");
  await until(page, "window.isMaximized", true);
  await press(page, "Eski boyuta getir");
  await until(page, "window.isMaximized", false);

  await press(page, "Küçült");
  await until(page, "window.isMinimized", true);
  await invoke(page, "window.unminimize");
  await invoke(page, "window.show");
  await until(page, "window.isMinimized", false);

  await page.evaluate(() => { window.__keptState = "kept"; });
  await press(page, "Kapat");
  await until(page, "window.isVisible", false);
  assert.equal(host.running(), true);
  assert.equal(await page.evaluate(() => window.__keptState), "kept");
  assert.equal(await windowState(page, "window.isVisible"), false);
});
