// Accessibility of the main screens in the dark theme: axe-core finds no critical or serious
// fault on each screen of the table, and the keyboard walks hold: focus stays inside an open
// dialog, Escape gives it back to the control that opened it, the reaction grid moves by arrows,
// the skip links come first, the timeline is one Tab stop, and Shift+Tab from the composer reaches
// the last message's actions. A zoomed (narrow) window keeps every column reachable, and reduced
// motion stops transitions and looping animations.

import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { api } from '../lib/accounts.mjs';
import { seriousFindings } from '../lib/axe.mjs';
import { launchBrowser } from '../lib/browser.mjs';
import { demoTextChannels, demoVoiceChannel } from '../lib/demoCommunity.mjs';
import { startService } from '../lib/service.mjs';
import { clientDist, login, openSignedIn } from '../lib/session.mjs';

let service;
let ayseAuth;
let mertAuth;
let general;
let voiceChannelId;
let client;

const say = (auth, channelId, content) =>
  api(service.origin, `/api/channels/${channelId}/messages`, { method: 'POST', token: auth.accessToken, body: { content } });

async function openGeneral(page) {
  await page.getByTestId(`channel-row-${general.id}`).click();
  await page.getByTestId('composer-input').waitFor();
}

/** Closes whatever overlay is open and returns to the general channel. */
async function backToGeneral(page) {
  for (let i = 0; i < 3 && (await page.locator('[role="dialog"], [role="menu"]').count()) > 0; i += 1) await page.keyboard.press('Escape');
  await page.getByTestId('rail-server-' + general.serverId).click();
  await openGeneral(page);
}

const lastMessage = (page) => page.getByTestId('message-scroller').locator('[data-testid^="message-"]').last();

before(async () => {
  service = await startService({ demo: true, staticDir: clientDist });
  ayseAuth = await login(service.origin, 'ayse');
  mertAuth = await login(service.origin, 'mert');
  ({ general } = await demoTextChannels(service.origin, ayseAuth.accessToken));
  ({ channelId: voiceChannelId } = await demoVoiceChannel(service.origin, ayseAuth.accessToken));
  await say(mertAuth, general.id, 'the last message of the channel');
  const direct = await api(service.origin, `/api/conversations/direct/${mertAuth.user.id}`, { method: 'POST', token: ayseAuth.accessToken });
  assert.ok(direct.status < 300, `direct conversation: ${direct.status}`);
  await api(service.origin, `/api/conversations/${direct.body.id}/messages`, { method: 'POST', token: ayseAuth.accessToken, body: { content: 'a direct hello' } });
  client = await openSignedIn(service.origin, ayseAuth);
  await openGeneral(client.page);
});
after(async () => {
  await client?.close();
  await service?.stop();
});

/** Each screen: how to get there from the general channel, and what shows it is there. */
const screens = [
  { name: 'workspace with a channel', open: async () => undefined, shown: (page) => page.getByTestId('composer-input') },
  {
    name: 'voice view',
    open: (page) => page.getByTestId(`channel-row-${voiceChannelId}`).click(),
    shown: (page) => page.getByTestId('voice-view'),
  },
  {
    name: 'home with a conversation',
    open: async (page) => {
      await page.getByTestId('rail-home').click();
      await page.getByRole('list', { name: 'Conversations' }).getByRole('button').first().click();
    },
    shown: (page) => page.getByTestId('conversation-composer'),
  },
  ...['Profile', 'Server', 'Voice & video'].map((tab) => ({
    name: `user settings: ${tab}`,
    open: async (page) => {
      await page.locator('.user-panel').getByRole('button', { name: 'Settings' }).click();
      await page.getByRole('dialog').getByRole('button', { name: tab, exact: true }).click();
    },
    shown: (page) => page.getByRole('dialog', { name: 'Control center' }),
  })),
  {
    name: 'a notice over user settings',
    open: async (page) => {
      await page.locator('.user-panel').getByRole('button', { name: 'Settings' }).click();
      await page.getByRole('dialog').getByRole('button', { name: 'Profile', exact: true }).click();
      await page.getByRole('button', { name: 'Check for updates' }).click();
    },
    shown: (page) => page.getByRole('status').filter({ hasText: 'The updater is not configured yet.' }),
  },
  {
    name: 'notification centre',
    open: (page) => page.locator('.notification-bell').click(),
    shown: (page) => page.locator('.notification-center'),
  },
  {
    name: 'reaction picker',
    open: async (page) => {
      await lastMessage(page).hover();
      await lastMessage(page).getByRole('button', { name: 'Add reaction' }).click();
    },
    shown: (page) => page.locator('.reaction-picker'),
  },
  {
    name: 'member popout',
    open: (page) => page.getByTestId(`member-${mertAuth.user.id}`).click(),
    shown: (page) => page.locator('.member-popout'),
  },
];

describe('axe-core finds no critical or serious fault', () => {
  for (const entry of [
    { name: 'sign-in', open: async () => undefined, shown: (page) => page.getByLabel('Username or email') },
    { name: 'registration', open: (page) => page.getByRole('button', { name: 'Sign up' }).click(), shown: (page) => page.getByLabel('Email') },
  ]) {
    it(`on ${entry.name}`, async () => {
      const browser = await launchBrowser({ locale: 'en-US' });
      try {
        await browser.page.goto(service.origin);
        await browser.page.getByLabel('Username or email').waitFor();
        await entry.open(browser.page);
        await entry.shown(browser.page).waitFor();
        assert.deepEqual(await seriousFindings(browser.page), []);
        assert.equal(await browser.page.locator('h1').count(), 1, 'one main heading');
      } finally {
        await browser.close();
      }
    });
  }

  for (const entry of screens) {
    it(`on ${entry.name}`, async () => {
      const { page } = client;
      try {
        await entry.open(page);
        await entry.shown(page).waitFor();
        await page.waitForTimeout(300);
        assert.deepEqual(await seriousFindings(page), []);
        assert.ok((await page.locator('h1').count()) >= 1, 'a main heading');
      } finally {
        await backToGeneral(page);
      }
    });
  }
});

/** Where focus is: the test id, accessible label or text of the focused element and its dialog. */
const focusInfo = (page) =>
  page.evaluate(() => {
    const active = document.activeElement;
    const dialog = active?.closest('[role="dialog"], [role="menu"]');
    return {
      body: !active || active === document.body,
      inDialog: dialog ? dialog.getAttribute('aria-label') ?? dialog.querySelector('h2')?.textContent ?? '?' : null,
      label: active?.getAttribute('aria-label') ?? active?.textContent?.trim().slice(0, 40) ?? '',
      testId: active?.getAttribute('data-testid') ?? '',
    };
  });

describe('keyboard walks', () => {
  const dialogs = [
    {
      name: 'user settings',
      open: (page) => page.locator('.user-panel').getByRole('button', { name: 'Settings' }).click(),
      dialog: (page) => page.getByRole('dialog', { name: 'Control center' }),
    },
    {
      name: 'the add-server dialog',
      open: (page) => page.getByTestId('rail-add').click(),
      dialog: (page) => page.getByRole('dialog', { name: 'Create your server' }),
    },
    {
      name: 'a delete confirmation',
      open: async (page) => {
        await say(ayseAuth, general.id, 'a message of mine to delete');
        const row = page.getByTestId('message-scroller').locator('[data-testid^="message-"]').filter({ hasText: 'a message of mine to delete' });
        await row.hover();
        await row.getByRole('button', { name: 'Delete message' }).click();
      },
      dialog: (page) => page.getByRole('dialog').filter({ has: page.getByRole('button', { name: 'Cancel' }) }),
    },
  ];
  for (const entry of dialogs) {
    it(`focus stays inside ${entry.name} for 40 presses of Tab and Shift+Tab, and the page behind takes no typing`, async () => {
      const { page } = client;
      try {
        await entry.open(page);
        await entry.dialog(page).waitFor();
        for (let press = 0; press < 40; press += 1) {
          await page.keyboard.press(press % 4 === 3 ? 'Shift+Tab' : 'Tab');
          const where = await focusInfo(page);
          assert.ok(where.inDialog, `press ${press + 1} left the dialog for ${JSON.stringify(where)}`);
        }
        assert.equal(await page.getByTestId('composer-input').evaluate((node) => node.closest('[inert]') !== null), true, 'the composer behind is inert');
      } finally {
        await backToGeneral(page);
      }
    });
  }

  const openers = [
    { name: 'the add-server dialog', opener: (page) => page.getByTestId('rail-add'), shown: (page) => page.getByRole('dialog') },
    { name: 'the notification centre', opener: (page) => page.locator('.notification-bell'), shown: (page) => page.locator('.notification-center') },
    {
      name: 'the server menu (context-menu key)',
      opener: (page) => page.getByTestId(`rail-server-${general.serverId}`),
      press: 'ContextMenu',
      shown: (page) => page.getByRole('menu'),
    },
    { name: 'user settings', opener: (page) => page.locator('.user-panel').getByRole('button', { name: 'Settings' }), shown: (page) => page.getByRole('dialog') },
    {
      name: 'the pins panel',
      opener: (page) => page.getByRole('button', { name: 'Pinned messages' }),
      shown: (page) => page.getByRole('complementary', { name: 'Channel pins' }),
      inside: (page) => page.getByRole('complementary', { name: 'Channel pins' }).getByRole('button').first(),
    },
  ];
  for (const entry of openers) {
    it(`Escape closes ${entry.name} and focus returns to its opener`, async () => {
      const { page } = client;
      try {
        await entry.opener(page).focus();
        await page.keyboard.press(entry.press ?? 'Enter');
        await entry.shown(page).waitFor();
        if (entry.inside) await entry.inside(page).focus();
        await page.keyboard.press('Escape');
        await entry.shown(page).waitFor({ state: 'detached' });
        assert.equal(await entry.opener(page).evaluate((node) => node === document.activeElement), true, JSON.stringify(await focusInfo(page)));
      } finally {
        await backToGeneral(page);
      }
    });
  }

  it('the reaction picker is a grid: focus starts on the first emoji, arrows move, Enter picks, focus returns to the message', async () => {
    const { page } = client;
    await say(mertAuth, general.id, 'react to me by keyboard');
    const row = lastMessage(page);
    await row.filter({ hasText: 'react to me by keyboard' }).waitFor();
    const react = row.getByRole('button', { name: 'Add reaction' });
    await react.focus();
    await page.keyboard.press('Enter');
    const grid = page.getByRole('grid', { name: 'Unicode emojis' });
    await grid.waitFor();
    const cells = grid.getByRole('button');
    const focusedIndex = () => cells.evaluateAll((nodes) => nodes.indexOf(document.activeElement));
    assert.equal(await focusedIndex(), 0);
    for (const [key, expected] of [['ArrowRight', 1], ['ArrowDown', 9], ['ArrowLeft', 8], ['ArrowUp', 0], ['End', 7], ['Home', 0], ['ArrowRight', 1]]) {
      await page.keyboard.press(key);
      assert.equal(await focusedIndex(), expected, `after ${key}`);
    }
    const chosen = (await cells.nth(1).getAttribute('aria-label')).replace('React with ', '');
    await page.keyboard.press('Enter');
    await grid.waitFor({ state: 'detached' });
    await row.getByRole('button', { name: new RegExp(chosen) }).first().waitFor();
    assert.equal(await react.evaluate((node) => node === document.activeElement), true, JSON.stringify(await focusInfo(page)));
  });

  it('Escape in the reaction picker returns focus to the message', async () => {
    const { page } = client;
    const react = lastMessage(page).getByRole('button', { name: 'Add reaction' });
    await react.focus();
    await page.keyboard.press('Enter');
    await page.getByRole('grid', { name: 'Unicode emojis' }).waitFor();
    await page.keyboard.press('Escape');
    await page.getByRole('grid', { name: 'Unicode emojis' }).waitFor({ state: 'detached' });
    assert.equal(await react.evaluate((node) => node === document.activeElement), true);
  });

  it('the timeline is one Tab stop: arrows move between messages, Tab reaches only the focused one’s controls, Enter its actions', async () => {
    const { page } = client;
    await page.getByTestId('message-scroller').focus();
    await page.keyboard.press('ArrowUp');
    await page.keyboard.press('ArrowUp');
    const rowOf = () => page.evaluate(() => document.activeElement?.closest('[data-testid^="message-"]')?.getAttribute('data-testid') ?? null);
    const chosen = await rowOf();
    const rows = await page.getByTestId('message-scroller').locator('article').evaluateAll((nodes) => nodes.map((node) => node.getAttribute('data-testid')));
    assert.equal(chosen, rows.at(-2), 'two presses of Up land on the message before the last');

    const stops = [];
    for (let press = 0; press < 15; press += 1) {
      await page.keyboard.press('Tab');
      if (await page.evaluate(() => document.activeElement?.closest('.composer__row') !== null)) break;
      stops.push(await rowOf());
    }
    assert.ok(stops.length > 0 && stops.length < 15, `Tab reached the composer after ${stops.length} stops`);
    assert.deepEqual([...new Set(stops)], [chosen], 'every stop on the way is in the focused message');

    await page.getByTestId(chosen).focus();
    await page.keyboard.press('Enter');
    assert.equal(await page.evaluate(() => document.activeElement?.closest('[role="toolbar"]') !== null), true, 'Enter moved into the action bar');
    await page.keyboard.press('Escape');
    assert.equal(await rowOf(), chosen);
  });

  it('Shift+Tab from the composer reaches the last message’s actions', async () => {
    const { page } = client;
    await page.getByTestId('composer-input').focus();
    let reached = null;
    for (let press = 0; press < 6 && !reached; press += 1) {
      await page.keyboard.press('Shift+Tab');
      reached = await page.evaluate(() => {
        const active = document.activeElement;
        const rows = document.querySelectorAll('[data-testid="message-scroller"] article');
        const last = rows[rows.length - 1];
        return active?.closest('[role="toolbar"]') && last?.contains(active) ? active.getAttribute('aria-label') : null;
      });
    }
    assert.ok(reached, 'a button of the last message’s action bar took focus');
    assert.equal(await lastMessage(page).getByRole('toolbar').isVisible(), true, 'the bar shows while it has focus');
  });
});

/** Puts the keyboard's starting point before everything in the document, as on a fresh page. */
async function fromDocumentStart(page) {
  await page.evaluate(() => {
    const start = document.createElement('button');
    start.textContent = 'start';
    document.body.prepend(start);
    start.focus();
    start.addEventListener('blur', () => start.remove(), { once: true });
  });
}

describe('signing in and skip links', () => {
  it('after signing in focus is in the composer; the skip links are the first Tab stops and lead to messages and channels', async () => {
    const browser = await launchBrowser({ locale: 'en-US' });
    const { page } = browser;
    try {
      await page.goto(service.origin);
      await page.getByLabel('Username or email').fill('mert');
      await page.getByLabel('Password').fill('murmika-demo');
      await page.getByRole('button', { name: 'Sign in', exact: true }).click();
      await page.waitForFunction(() => document.activeElement?.getAttribute('data-testid') === 'composer-input', null, { timeout: 20000 });

      await fromDocumentStart(page);
      await page.keyboard.press('Tab');
      assert.equal((await focusInfo(page)).label, 'Skip to messages');
      assert.equal(await page.getByRole('button', { name: 'Skip to messages' }).isVisible(), true, 'a focused skip link shows');
      await page.keyboard.press('Enter');
      assert.equal((await focusInfo(page)).testId, 'message-scroller');

      await fromDocumentStart(page);
      await page.keyboard.press('Tab');
      await page.keyboard.press('Tab');
      assert.equal((await focusInfo(page)).label, 'Skip to channels');
      await page.keyboard.press('Enter');
      assert.match((await focusInfo(page)).testId, /^channel-row-/);
    } finally {
      await browser.close();
    }
  });
});

describe('at 200 % zoom (720×450)', () => {
  it('a control opens the member list and the last channel is not under the bottom rail', async () => {
    const { page } = client;
    await page.setViewportSize({ width: 720, height: 450 });
    try {
      const left = page.getByTestId('workspace-left');
      assert.equal(await left.isVisible(), false, 'the member list is folded away');
      await page.getByRole('button', { name: 'Show members' }).click();
      await page.getByTestId(`member-${mertAuth.user.id}`).waitFor();
      assert.equal(await page.getByTestId(`member-${mertAuth.user.id}`).isVisible(), true);
      await page.keyboard.press('Escape');
      await left.waitFor({ state: 'hidden' });

      const rows = page.locator('[data-testid^="channel-row-"]');
      const last = rows.last();
      // Scrolled to its end, the channel list shows its last row whole above the rail.
      await page.locator('.channel-panel__scroll').evaluate((node) => node.scrollTo(0, node.scrollHeight));
      const rowBox = await last.boundingBox();
      const railBox = await page.locator('.bottom-rail').boundingBox();
      assert.ok(rowBox.y + rowBox.height <= railBox.y, `last channel ends at ${rowBox.y + rowBox.height}, the rail starts at ${railBox.y}`);
    } finally {
      await page.setViewportSize({ width: 1280, height: 800 });
    }
  });
});

describe('reduced motion', () => {
  it('stops transitions and the looping progress bar when the system asks for less motion', async () => {
    const { page } = client;
    const motion = () =>
      page.evaluate(() => {
        const bar = document.createElement('div');
        bar.className = 'progress progress--indeterminate';
        bar.innerHTML = '<div class="progress__fill"></div>';
        document.body.append(bar);
        const fill = getComputedStyle(bar.firstElementChild);
        const rail = getComputedStyle(document.querySelector('.rail-button'));
        const result = { loops: fill.animationIterationCount === 'infinite' && fill.animationName !== 'none', transition: parseFloat(rail.transitionDuration) };
        bar.remove();
        return result;
      });
    assert.deepEqual(await motion(), { loops: true, transition: 0.12 });
    await page.emulateMedia({ reducedMotion: 'reduce' });
    try {
      const reduced = await motion();
      assert.equal(reduced.loops, false);
      assert.ok(reduced.transition < 0.001, `transition ${reduced.transition}s`);
    } finally {
      await page.emulateMedia({ reducedMotion: null });
    }
  });
});
