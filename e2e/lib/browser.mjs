// Launches Debian's Chromium with a fresh profile through playwright-core. Every test gets its own
// profile directory, removed again by close().

import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { chromium } from 'playwright-core';

export const chromiumPath = process.env.MURMIKA_CHROMIUM ?? '/usr/bin/chromium';

const flags = [
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
];

/**
 * @param {{ locale?: string, args?: string[] } & Record<string, unknown>} [options]
 *   Any further options go to launchPersistentContext (viewport, locale, offline, ...).
 * @returns {Promise<{ context: import('playwright-core').BrowserContext,
 *                     page: import('playwright-core').Page, close: () => Promise<void> }>}
 */
export async function launchBrowser({ args = [], ...options } = {}) {
  const profile = await mkdtemp(path.join(tmpdir(), 'murmika-browser-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: chromiumPath,
    headless: true,
    args: [...flags, ...args],
    viewport: { width: 1280, height: 800 },
    ...options,
  });
  const page = context.pages()[0] ?? (await context.newPage());
  return {
    context,
    page,
    /** The profile directory: unique to this browser's processes (benchmarks find them by it). */
    profile,
    async close() {
      await context.close().catch(() => undefined);
      await rm(profile, { recursive: true, force: true });
    },
  };
}

/**
 * A browser without a persistent profile, for work that wants a new context (no cache, no
 * storage) per visit: `browser.newContext()`. Close it with `browser.close()`.
 * @returns {Promise<import('playwright-core').Browser>}
 */
export function launchFreshBrowser({ args = [] } = {}) {
  return chromium.launch({ executablePath: chromiumPath, headless: true, args: [...flags, ...args] });
}

/** Collects the page's console warnings and errors, for assertions and for failure output. */
export function collectConsole(page) {
  const lines = [];
  page.on('console', (message) => {
    if (message.type() === 'warning' || message.type() === 'error') lines.push(`${message.type()}: ${message.text()}`);
  });
  page.on('pageerror', (error) => lines.push(`pageerror: ${error.message}`));
  return lines;
}
