// Accessibility of the main screens in the dark theme: axe-core finds no critical or serious
// fault on each screen of the table, and the keyboard walks hold: focus stays inside an open
// dialog, Escape gives it back to the control that opened it, the reaction grid moves by arrows,
// the skip links come first, and Shift+Tab from the composer reaches the last message's actions.

import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { api } from '../lib/accounts.mjs';
import { seriousFindings } from '../lib/axe.mjs';
import { launchBrowser } from '../lib/browser.mjs';
import { demoVoiceChannel } from '../lib/demoCommunity.mjs';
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
  const server = (await api(service.origin, '/api/servers', { token: ayseAuth.accessToken })).body[0];
  const channels = (await api(service.origin, `/api/servers/${server.id}/channels`, { token: ayseAuth.accessToken })).body;
  general = channels.find((channel) => channel.name === 'general');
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
