// The client's own title bar drives the frameless host window: minimise, maximise and close
// (which only hides the window; the page keeps its state); a second start brings it back.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startHost, invoke } from '../lib/host.mjs';

let host;

before(async () => {
  host = await startHost();
});

after(async () => {
  await host?.stop();
});

const windowState = (page, op) => page.evaluate((name) => window.__MURMIKA_SHELL__.invoke(name), op);

// Polled from here: page.waitForFunction takes the promise that invoke returns for a truthy
// answer and would not wait at all.
async function until(page, op, expected, timeoutMs = 10_000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await windowState(page, op);
    if (value === expected) return;
    if (Date.now() > deadline)
      assert.fail(`${op} stayed ${JSON.stringify(value)}, expected ${JSON.stringify(expected)}`);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

// Clicks a title-bar control by its accessible label. Done in the page: Playwright's role
// queries need Element.checkVisibility, which this engine lacks on an already loaded document.
async function press(page, label) {
  await page.waitForFunction((l) => !!document.querySelector(`button[aria-label="${l}"]`), label, { timeout: 15_000 });
  await page.evaluate((l) => document.querySelector(`button[aria-label="${l}"]`).click(), label);
}

test('the title bar minimises, maximises and hides the window', async () => {
  const { page } = host;
  await press(page, 'Büyüt');
  await until(page, 'window.isMaximized', true);
  await press(page, 'Eski boyuta getir');
  await until(page, 'window.isMaximized', false);

  await press(page, 'Küçült');
  await until(page, 'window.isMinimized', true);
  await invoke(page, 'window.unminimize');
  await invoke(page, 'window.show');
  await until(page, 'window.isMinimized', false);

  await page.evaluate(() => {
    window.__keptState = 'kept';
  });
  await press(page, 'Kapat');
  await until(page, 'window.isVisible', false);
  assert.equal(host.running(), true);
  assert.equal(await page.evaluate(() => window.__keptState), 'kept');
  assert.equal(await windowState(page, 'window.isVisible'), false);
});

// A second start of the program reaches the running copy, which brings its window back (shown,
// not minimised) and passes on the start's murmika: link; the second copy itself ends at once.
const secondStarts = [
  {
    name: 'hidden by the close button, without a link',
    hideWith: 'Kapat',
    gone: ['window.isVisible', false],
    args: [],
  },
  {
    name: 'hidden by the close button, with a link',
    hideWith: 'Kapat',
    gone: ['window.isVisible', false],
    args: ['murmika://invite/back1'],
  },
  {
    name: 'minimised, with a link',
    hideWith: 'Küçült',
    gone: ['window.isMinimized', true],
    args: ['murmika://invite/back2'],
  },
];

let listening = false;

for (const { name, hideWith, gone, args } of secondStarts) {
  test(`a second start brings the window back when it was ${name}`, async () => {
    const { page } = host;
    if (!listening) {
      await page.evaluate(() =>
        window.__MURMIKA_SHELL__.listen('murmika://deep-link', (e) => window.__links.push(e.payload)),
      );
      listening = true;
    }
    await page.evaluate(() => {
      window.__links = [];
    });
    await press(page, hideWith);
    await until(page, ...gone);

    const second = await host.launch(args);
    assert.equal(second.code, 0, second.output);
    await until(page, 'window.isVisible', true);
    await until(page, 'window.isMinimized', false);
    // Focus is asked for too (see the host's unit test), but without a window manager the X
    // server's focus is not the desktop's: it is not checked here.
    if (args.length > 0) await page.waitForFunction(() => window.__links.length > 0, null, { timeout: 10_000 });
    assert.deepEqual(await page.evaluate(() => window.__links), args.length > 0 ? [args] : []);
    assert.equal(host.running(), true);
  });
}
