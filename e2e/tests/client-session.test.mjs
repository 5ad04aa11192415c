// The client in a plain browser, served by the local service from its own origin: registration
// with the agreements, sign-in, a session that survives reloads, launch addresses with codes, the
// language choice, and bad input the client must survive.

import assert from 'node:assert/strict';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { fileURLToPath } from 'node:url';
import { api, registerUser } from '../lib/accounts.mjs';
import { launchBrowser } from '../lib/browser.mjs';
import { startService } from '../lib/service.mjs';

const clientDist = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..', 'client', 'dist');

let service;
before(async () => {
  service = await startService({ staticDir: clientDist });
});
after(async () => {
  await service?.stop();
});

/** Opens the client in a fresh browser; `auth` (an auth response) is stored first when given. */
async function openClient({ locale = 'en-US', query = '', auth, storage = {} } = {}) {
  const browser = await launchBrowser({ locale });
  const seed = { ...storage };
  if (auth) {
    seed.accessToken = auth.accessToken;
    seed.refreshToken = auth.refreshToken;
    seed.user = JSON.stringify(auth.user);
  }
  if (Object.keys(seed).length > 0) {
    await browser.page.addInitScript((entries) => {
      if (sessionStorage.getItem('seeded')) return;
      sessionStorage.setItem('seeded', '1');
      for (const [key, value] of Object.entries(entries)) localStorage.setItem(key, value);
    }, seed);
  }
  const authRequests = [];
  browser.page.on('request', (request) => {
    if (request.url().includes('/api/auth/')) authRequests.push(request.url());
  });
  await browser.page.goto(`${service.origin}/${query}`);
  return { ...browser, authRequests };
}

/** Signed in: the sign-in form is gone and a session is stored. */
const signedIn = (page) =>
  page.waitForFunction(
    () => document.querySelector('.title-bar') && !document.querySelector('input[name="password"]') && localStorage.getItem('accessToken'),
    null,
    { timeout: 15000 },
  );

async function signIn(page, identifier, password) {
  await page.getByLabel('Username or email').fill(identifier);
  await page.getByLabel('Password').fill(password);
  await page.getByRole('button', { name: 'Sign in', exact: true }).click();
}

describe('client session', () => {
  it('registers with the agreements, signs in again after the session is gone, and keeps it across reloads', async () => {
    const client = await openClient();
    const { page } = client;
    try {
      assert.equal(await page.title(), 'Murmika');
      await page.getByRole('button', { name: 'Sign up' }).click();
      const username = `reg${process.pid}`;
      await page.getByLabel('Username').fill(username.toUpperCase());
      assert.equal(await page.getByLabel('Username').inputValue(), username, 'usernames are lower-cased as typed');
      await page.getByLabel('Email').fill(`${username}@example.test`);
      await page.getByLabel('Password').fill('correct-horse-1');

      // Submitting before accepting is refused with the stated message, and nothing is sent.
      await page.getByRole('button', { name: 'Create account' }).click();
      await page.getByText('You must accept every current agreement to complete registration.').waitFor();

      const boxes = page.getByRole('checkbox');
      assert.ok((await boxes.count()) > 0, 'the catalog lists required agreements');
      await page.getByRole('button', { name: /^Open:/ }).first().click();
      const dialog = page.getByRole('dialog');
      await dialog.waitFor();
      await dialog.getByRole('button', { name: 'Close' }).click();
      for (const box of await boxes.all()) await box.check();
      await page.getByRole('button', { name: 'Create account' }).click();
      await signedIn(page);
      assert.ok(await page.evaluate(() => localStorage.getItem('accessToken')));

      // A reload shows the workspace again without any sign-in or refresh request.
      client.authRequests.length = 0;
      await page.reload();
      await signedIn(page);
      assert.deepEqual(client.authRequests, []);

      // Without a stored session the sign-in screen returns, and signing in works.
      await page.evaluate(() => localStorage.clear());
      await page.reload();
      await signIn(page, username, 'correct-horse-1');
      await signedIn(page);
    } finally {
      await client.close();
    }
  });

  it('shows the service-coded message for wrong credentials', async () => {
    const client = await openClient();
    try {
      await signIn(client.page, 'nobody-here', 'wrong-password');
      await client.page.getByText('The username or password is incorrect.').waitFor();
    } finally {
      await client.close();
    }
  });

  it('keeps an invite from the launch address until sign-in, removes both parameters, then joins', async () => {
    const owner = await registerUser(service.origin);
    const server = await api(service.origin, '/api/servers', { method: 'POST', token: owner.accessToken, body: { name: 'Launch Club' } });
    const invite = await api(service.origin, `/api/servers/${server.body.id}/invites`, {
      method: 'POST',
      token: owner.accessToken,
      body: { expiresInHours: 24, isUnlimited: false },
    });
    assert.ok(invite.body?.code, `invite created: ${JSON.stringify(invite)}`);
    const guest = await registerUser(service.origin);

    const client = await openClient({ query: `?invite=${encodeURIComponent(invite.body.code)}&code=%20%20` });
    try {
      await client.page.getByLabel('Username or email').waitFor();
      assert.equal(new URL(client.page.url()).search, '', 'both launch parameters are removed');
      await signIn(client.page, guest.user.username, guest.password);
      await client.page.getByText('Invite accepted').waitFor();
      const servers = await api(service.origin, '/api/servers', { token: guest.accessToken });
      assert.ok(servers.body.some((entry) => entry.id === server.body.id), 'the guest joined the server');
    } finally {
      await client.close();
    }
  });

  for (const place of ["the user panel's menu", 'the settings dialog']) {
    it(`signs out from ${place}, asking the service to end the session`, async () => {
      const account = await registerUser(service.origin);
      const auth = await api(service.origin, '/api/auth/login', {
        method: 'POST', body: { identifier: account.user.username, password: account.password },
      });
      const client = await openClient({ auth: auth.body });
      try {
        await client.page.waitForSelector('.loading-card', { state: 'detached', timeout: 20000 });
        const card = client.page.getByRole('region', { name: account.user.displayName || account.user.username });
        const revoked = client.page.waitForRequest((request) => request.url().endsWith('/api/auth/logout'));
        if (place === 'the settings dialog') {
          await card.getByRole('button', { name: 'Settings' }).click();
          await client.page.getByRole('dialog').getByRole('button', { name: 'Sign out' }).click();
        } else {
          await card.getByRole('button', { expanded: false }).click();
          await client.page.getByRole('menuitem', { name: 'Sign out' }).click();
        }
        await client.page.getByLabel('Username or email').waitFor({ timeout: 15000 });
        assert.deepEqual((await revoked).postDataJSON(), { token: auth.body.refreshToken });
        const stored = await client.page.evaluate(() => [localStorage.getItem('accessToken'), localStorage.getItem('refreshToken')]);
        assert.deepEqual(stored, [null, null]);
      } finally {
        await client.close();
      }
    });
  }

  it('speaks Turkish to a browser whose language is neither English nor Turkish', async () => {
    const client = await openClient({ locale: 'de-DE' });
    try {
      await client.page.getByRole('heading', { name: 'Giriş yap' }).waitFor();
    } finally {
      await client.close();
    }
  });
});

/**
 * Opens the client with the entry script's answer held back until `release()`, so the test acts on
 * the document as it stands before the application runs.
 */
async function openHeld({ locale = 'en-US', storage = {} } = {}) {
  const browser = await launchBrowser({ locale });
  let release;
  const released = new Promise((resolve) => (release = resolve));
  await browser.page.route(/\/assets\/index-[\w-]+\.js$/, async (route) => {
    await released;
    await route.continue();
  });
  if (Object.keys(storage).length > 0) {
    await browser.page.addInitScript((entries) => {
      for (const [key, value] of Object.entries(entries)) localStorage.setItem(key, value);
    }, storage);
  }
  await browser.page.goto(`${service.origin}/`, { waitUntil: 'commit' });
  return { ...browser, release: () => release() };
}

const applicationStarted = (page) => page.waitForSelector('#static-shell', { state: 'detached', timeout: 20000 });

describe('before the script arrives', () => {
  it('takes typing, and the application keeps the text, the focus and the caret when it takes over', async () => {
    const client = await openHeld();
    const { page } = client;
    try {
      await page.getByLabel('Username or email').pressSequentially('early-bird');
      await page.getByLabel('Password').click();
      await page.keyboard.type('secr');
      assert.ok(await page.locator('#static-shell').count(), 'the application has not started yet');
      assert.equal(await page.locator('#root').innerHTML(), '', 'nothing rendered by the application yet');

      client.release();
      await applicationStarted(page);
      assert.equal(await page.getByLabel('Username or email').inputValue(), 'early-bird');
      assert.equal(await page.getByLabel('Password').inputValue(), 'secr');
      assert.deepEqual(
        await page.evaluate(() => [document.activeElement?.getAttribute('name'), document.activeElement?.selectionStart]),
        ['password', 4],
      );
      // Typing goes on in the application's own field, and its button is live.
      await page.keyboard.type('et-1');
      assert.equal(await page.getByLabel('Password').inputValue(), 'secret-1');
      assert.ok(await page.getByRole('button', { name: 'Sign in', exact: true }).isEnabled());
    } finally {
      await client.close();
    }
  });

  const languageCases = [
    { locale: 'en-US', storage: {}, heading: 'Sign in' },
    { locale: 'tr-TR', storage: {}, heading: 'Giriş yap' },
    { locale: 'de-DE', storage: {}, heading: 'Giriş yap' },
    { locale: 'tr-TR', storage: { 'murmika-settings': JSON.stringify({ state: { localePreference: 'en' }, version: 0 }) }, heading: 'Sign in' },
  ];
  for (const { locale, storage, heading } of languageCases) {
    const stored = storage['murmika-settings'] ? ' with English chosen in the settings' : '';
    it(`shows the ${heading === 'Sign in' ? 'English' : 'Turkish'} form to a ${locale} browser${stored}, as the application does`, async () => {
      const client = await openHeld({ locale, storage });
      try {
        await client.page.getByRole('heading', { name: heading, exact: true }).waitFor();
        assert.equal(await client.page.getByRole('heading', { level: 1 }).count(), 1, 'one language shown');
        client.release();
        await applicationStarted(client.page);
        await client.page.getByRole('heading', { name: heading, exact: true }).waitFor();
      } finally {
        await client.close();
      }
    });
  }

  it('shows the loading card, not the form, when a session is stored', async () => {
    const account = await registerUser(service.origin);
    const client = await openHeld({
      storage: { accessToken: account.accessToken, refreshToken: account.refreshToken, user: JSON.stringify(account.user) },
    });
    try {
      await client.page.getByRole('status').getByText('Getting your workspace ready').waitFor();
      assert.equal(await client.page.getByLabel('Password').isVisible(), false);
      client.release();
      await signedIn(client.page);
    } finally {
      await client.close();
    }
  });
});

describe('bad input', () => {
  it('survives corrupted settings and an unreadable stored user', async () => {
    const client = await openClient({
      storage: { 'murmika-settings': '{"state":', accessToken: 'x.y.z', user: '{not json' },
    });
    try {
      await client.page.getByLabel('Username or email').waitFor();
    } finally {
      await client.close();
    }
  });

  it('treats an unreadable token as valid until the service refuses it, then signs out', async () => {
    const user = await registerUser(service.origin);
    const client = await openClient({
      auth: { ...user, accessToken: 'not-a-jwt', refreshToken: 'not-a-refresh-token' },
    });
    try {
      // The stored session shows the workspace; the service's 401 and the failed refresh then
      // end it and the page returns to the sign-in screen.
      await client.page.getByLabel('Username or email').waitFor({ timeout: 15000 });
      assert.equal(await client.page.evaluate(() => localStorage.getItem('accessToken')), null);
    } finally {
      await client.close();
    }
  });

  it('reads a stored user that lacks fields and an unknown status without failing', async () => {
    const user = await registerUser(service.origin);
    const client = await openClient({
      auth: { ...user, user: { id: user.user.id, status: 'sleeping' } },
    });
    try {
      await signedIn(client.page);
    } finally {
      await client.close();
    }
  });

  it('shows the network message when the service cannot be reached', async () => {
    const client = await openClient();
    try {
      await client.page.getByLabel('Username or email').waitFor();
      await client.context.setOffline(true);
      await signIn(client.page, 'someone', 'long-enough-1');
      await client.page.getByText('The server could not be reached. Check your connection and try again.').waitFor();
    } finally {
      await client.close();
    }
  });

  it('shows the generic message for answers without a known code', async () => {
    const client = await openClient();
    try {
      await client.page.route('**/api/auth/login', (route) =>
        route.fulfill({ status: 400, contentType: 'application/json', body: '{"code":"auth.brand_new_problem","message":"raw"}' }),
      );
      await signIn(client.page, 'someone', 'long-enough-1');
      await client.page.getByText('Something went wrong.').waitFor();
      assert.equal(await client.page.getByText('raw').count(), 0, 'the service text is never shown');
    } finally {
      await client.close();
    }
  });

  it('treats a sign-in answer without tokens as a failure', async () => {
    const client = await openClient();
    try {
      await client.page.route('**/api/auth/login', (route) =>
        route.fulfill({ status: 200, contentType: 'application/json', body: '{"user":{"id":"u"}}' }),
      );
      await signIn(client.page, 'someone', 'long-enough-1');
      await client.page.getByText('Something went wrong.').waitFor();
      assert.equal(await client.page.evaluate(() => localStorage.getItem('accessToken')), null);
    } finally {
      await client.close();
    }
  });
});
