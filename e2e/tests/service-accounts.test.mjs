import assert from 'node:assert/strict';
import http from 'node:http';
import { after, before, describe, test } from 'node:test';

import { api, registerUser, requiredLegalDocuments } from '../lib/accounts.mjs';
import { startService } from '../lib/service.mjs';

// A sign-in sent from a chosen local address.
function loginFrom(localAddress, identifier, password) {
  const url = new URL('/api/auth/login', service.origin);
  const body = JSON.stringify({ identifier, password });
  return new Promise((resolve, reject) => {
    const request = http.request(
      url,
      {
        method: 'POST',
        localAddress,
        headers: { 'Content-Type': 'application/json', 'Content-Length': Buffer.byteLength(body) },
      },
      (response) => {
        response.resume();
        response.on('end', () => resolve({ status: response.statusCode }));
      },
    );
    request.on('error', reject);
    request.end(body);
  });
}

let service;

describe('service accounts and sessions', () => {
  before(async () => {
    service = await startService();
  });
  after(async () => {
    await service?.stop();
  });

  test('registration validates every field and nothing is created on refusal', async () => {
    const legal = await requiredLegalDocuments(service.origin);
    assert.ok(legal.length > 0);
    const valid = {
      username: 'newbie',
      email: 'newbie@example.test',
      password: 'long-enough',
      acceptedLegalDocuments: legal,
    };
    const cases = [
      [{ ...valid, username: 'No Caps' }, 400, 'auth.username_invalid'],
      [{ ...valid, username: 'ab' }, 400, 'auth.username_invalid'],
      [{ ...valid, email: 'not-an-email' }, 400, 'auth.email_invalid'],
      [{ ...valid, password: 'short' }, 400, 'auth.credential_required'],
      [{ ...valid, acceptedLegalDocuments: [] }, 400, 'auth.legal_documents_required'],
      [
        { ...valid, acceptedLegalDocuments: legal.map((d) => ({ ...d, version: '1999-01-01' })) },
        400,
        'auth.legal_documents_required',
      ],
      [{ ...valid, username: 42 }, 400, 'common.request_invalid'],
      ['{"username": "broken json', 400, 'common.request_invalid'],
    ];
    for (const [body, status, code] of cases) {
      const answer = await api(service.origin, '/api/auth/register', {
        method: 'POST',
        body,
        headers: { 'Content-Type': 'application/json' },
      });
      assert.equal(answer.status, status, JSON.stringify(body));
      assert.equal(answer.body.code, code, JSON.stringify(body));
      assert.equal(typeof answer.body.message, 'string');
    }
    const login = await api(service.origin, '/api/auth/login', {
      method: 'POST',
      body: { identifier: 'newbie', password: 'long-enough' },
    });
    assert.equal(login.status, 401, 'no account was created by the refused attempts');
  });

  test('register, sign in by name or e-mail, and duplicates are refused', async () => {
    const registered = await registerUser(service.origin, { username: 'alice', displayName: '  Alice A  ' });
    assert.equal(registered.user.username, 'alice');
    assert.equal(registered.user.displayName, 'Alice A');
    assert.equal(registered.user.email, 'alice@example.test');
    assert.equal(registered.user.isPlatformAdmin, false);
    assert.equal(registered.user.allowDirectMessagesFromNonFriends, true);
    assert.ok(registered.accessToken.split('.').length === 3);
    const claims = JSON.parse(Buffer.from(registered.accessToken.split('.')[1], 'base64url'));
    assert.ok(claims.exp > Date.now() / 1000 + 60);

    for (const identifier of ['alice', 'ALICE@example.test']) {
      const login = await api(service.origin, '/api/auth/login', {
        method: 'POST',
        body: { identifier, password: registered.password },
      });
      assert.equal(login.status, 200, identifier);
      assert.equal(login.body.user.id, registered.user.id);
    }
    const wrong = await api(service.origin, '/api/auth/login', {
      method: 'POST',
      body: { identifier: 'alice', password: 'wrong-password' },
    });
    assert.equal(wrong.status, 401);
    assert.equal(wrong.body.code, 'auth.invalid_credentials');
    const unknown = await api(service.origin, '/api/auth/login', {
      method: 'POST',
      body: { identifier: 'nobody', password: 'wrong-password' },
    });
    assert.deepEqual([unknown.status, unknown.body.code], [401, 'auth.invalid_credentials']);

    const legal = await requiredLegalDocuments(service.origin);
    const again = await api(service.origin, '/api/auth/register', {
      method: 'POST',
      body: { username: 'alice', email: 'other@example.test', password: 'long-enough', acceptedLegalDocuments: legal },
    });
    assert.deepEqual([again.status, again.body.code], [409, 'auth.username_taken']);
    const sameMail = await api(service.origin, '/api/auth/register', {
      method: 'POST',
      body: { username: 'alice2', email: 'Alice@Example.test', password: 'long-enough', acceptedLegalDocuments: legal },
    });
    assert.deepEqual([sameMail.status, sameMail.body.code], [409, 'auth.email_taken']);
  });

  test('refresh rotates: the old refresh token stops working', async () => {
    const { refreshToken } = await registerUser(service.origin);
    const first = await api(service.origin, '/api/auth/refresh', { method: 'POST', body: { token: refreshToken } });
    assert.equal(first.status, 200);
    assert.notEqual(first.body.refreshToken, refreshToken);
    const next = await api(service.origin, '/api/auth/refresh', {
      method: 'POST',
      body: { token: first.body.refreshToken },
    });
    assert.equal(next.status, 200);
    const me = await api(service.origin, '/api/users/me', { token: next.body.accessToken });
    assert.equal(me.status, 200);
    const reuse = await api(service.origin, '/api/auth/refresh', { method: 'POST', body: { token: refreshToken } });
    assert.deepEqual([reuse.status, reuse.body.code], [401, 'auth.refresh_token_invalid']);
  });

  test('a replaced refresh token used again ends that session, not the others', async () => {
    const { user, password, refreshToken } = await registerUser(service.origin);
    const other = await api(service.origin, '/api/auth/login', {
      method: 'POST',
      body: { identifier: user.username, password },
    });
    assert.equal(other.status, 200);
    const owner = await api(service.origin, '/api/auth/refresh', { method: 'POST', body: { token: refreshToken } });
    assert.equal(owner.status, 200);
    // Someone replays the copy they took before the owner refreshed.
    const thief = await api(service.origin, '/api/auth/refresh', { method: 'POST', body: { token: refreshToken } });
    assert.deepEqual([thief.status, thief.body.code], [401, 'auth.refresh_token_invalid']);
    const ownerNext = await api(service.origin, '/api/auth/refresh', {
      method: 'POST',
      body: { token: owner.body.refreshToken },
    });
    assert.deepEqual([ownerNext.status, ownerNext.body.code], [401, 'auth.refresh_token_invalid']);
    const otherNext = await api(service.origin, '/api/auth/refresh', {
      method: 'POST',
      body: { token: other.body.refreshToken },
    });
    assert.equal(otherNext.status, 200);
  });

  test('sign-out ends the session and answers alike for every token', async () => {
    const { refreshToken } = await registerUser(service.origin);
    const refreshed = await api(service.origin, '/api/auth/refresh', { method: 'POST', body: { token: refreshToken } });
    assert.equal(refreshed.status, 200);
    const out = await api(service.origin, '/api/auth/logout', {
      method: 'POST',
      body: { token: refreshed.body.refreshToken },
    });
    assert.deepEqual([out.status, out.body], [204, null]);
    const after = await api(service.origin, '/api/auth/refresh', {
      method: 'POST',
      body: { token: refreshed.body.refreshToken },
    });
    assert.deepEqual([after.status, after.body.code], [401, 'auth.refresh_token_invalid']);
    for (const token of [refreshed.body.refreshToken, refreshToken, 'never-issued', 'made.up']) {
      const again = await api(service.origin, '/api/auth/logout', { method: 'POST', body: { token } });
      assert.deepEqual([again.status, again.body], [204, null], token);
    }
    for (const [name, body] of [
      ['no token', {}],
      ['empty token', { token: '' }],
      ['token not text', { token: 42 }],
      ['not an object', ['token']],
    ]) {
      const refused = await api(service.origin, '/api/auth/logout', { method: 'POST', body });
      assert.equal(refused.status, 400, name);
    }
  });

  test('sign-in guesses sent at once are throttled, and they lock nobody else out', async () => {
    const { user, password } = await registerUser(service.origin);
    const guesses = await Promise.all(
      Array.from({ length: 50 }, () =>
        api(service.origin, '/api/auth/login', {
          method: 'POST',
          body: { identifier: user.username, password: 'wrong guess' },
        }),
      ),
    );
    // Six are checked (the allowance and the one that earns the first wait); only a burst spread
    // over more than that second could let one more through.
    const statuses = guesses.map((g) => g.status);
    const checked = statuses.filter((s) => s === 401).length;
    assert.ok(checked >= 6 && checked <= 7, statuses.join());
    assert.equal(statuses.filter((s) => s === 429).length, 50 - checked);
    // The owner signs in from another address (any of 127/8 is this machine).
    const owner = await loginFrom('127.0.0.2', user.username, password);
    assert.equal(owner.status, 200);
  });

  test('handoff codes are minted for a signed-in user and work once', async () => {
    const { accessToken, user } = await registerUser(service.origin);
    const anonymous = await api(service.origin, '/api/auth/handoff', { method: 'POST' });
    assert.equal(anonymous.status, 401);
    const minted = await api(service.origin, '/api/auth/handoff', { method: 'POST', token: accessToken });
    assert.equal(minted.status, 201);
    const exchanged = await api(service.origin, '/api/auth/handoff/exchange', {
      method: 'POST',
      body: { code: minted.body.code },
    });
    assert.equal(exchanged.status, 200);
    assert.equal(exchanged.body.user.id, user.id);
    const twice = await api(service.origin, '/api/auth/handoff/exchange', {
      method: 'POST',
      body: { code: minted.body.code },
    });
    assert.deepEqual([twice.status, twice.body.code], [400, 'auth.handoff_code_invalid']);
    const empty = await api(service.origin, '/api/auth/handoff/exchange', { method: 'POST', body: {} });
    assert.equal(empty.body.code, 'auth.handoff_code_required');
  });

  test('bad, forged and missing tokens are refused with 401', async () => {
    const { accessToken } = await registerUser(service.origin);
    const [header, payload, signature] = accessToken.split('.');
    const claims = JSON.parse(Buffer.from(payload, 'base64url'));
    const forged = `${header}.${Buffer.from(JSON.stringify({ ...claims, sub: 'someone-else' })).toString('base64url')}.${signature}`;
    const expired = `${header}.${Buffer.from(JSON.stringify({ ...claims, exp: 1 })).toString('base64url')}.${signature}`;
    for (const token of [undefined, 'garbage', forged, expired, `${header}.${payload}.`]) {
      const answer = await api(service.origin, '/api/users/me', { token });
      assert.equal(answer.status, 401, String(token));
      assert.equal(answer.body.code, 'auth.authentication_required');
    }
  });

  test('users/me: read, change status, display name and privacy; notes are capped', async () => {
    const { accessToken, user } = await registerUser(service.origin);
    const changed = await api(service.origin, '/api/users/me', {
      method: 'PATCH',
      token: accessToken,
      body: { status: 'dnd', displayName: '  Dee  ', allowDirectMessagesFromNonFriends: false },
    });
    assert.equal(changed.status, 200);
    assert.equal(changed.body.status, 'dnd');
    assert.equal(changed.body.displayName, 'Dee');
    assert.equal(changed.body.allowDirectMessagesFromNonFriends, false);

    for (const body of [
      { status: 'sleeping' },
      { displayName: '   ' },
      { displayName: '\u200b\u2060' },
      { allowDirectMessagesFromNonFriends: 'yes' },
    ]) {
      const refused = await api(service.origin, '/api/users/me', { method: 'PATCH', token: accessToken, body });
      assert.equal(refused.status, 400, JSON.stringify(body));
    }
    const unchanged = await api(service.origin, '/api/users/me', { token: accessToken });
    assert.equal(unchanged.body.status, 'dnd');
    assert.equal(unchanged.body.displayName, 'Dee');

    const other = await registerUser(service.origin);
    const notePath = `/api/users/${other.user.id}/note`;
    assert.deepEqual((await api(service.origin, notePath, { token: accessToken })).body, { content: '' });
    const saved = await api(service.origin, notePath, {
      method: 'PUT',
      token: accessToken,
      body: { content: '  remember  ' },
    });
    assert.deepEqual(saved.body, { content: 'remember' });
    const tooLong = await api(service.origin, notePath, {
      method: 'PUT',
      token: accessToken,
      body: { content: 'ş'.repeat(513) },
    });
    assert.equal(tooLong.status, 400);
    assert.deepEqual((await api(service.origin, notePath, { token: accessToken })).body, { content: 'remember' });
    const ok512 = await api(service.origin, notePath, {
      method: 'PUT',
      token: accessToken,
      body: { content: 'ş'.repeat(512) },
    });
    assert.equal(ok512.status, 200);
    // Notes are private to their writer.
    assert.deepEqual(
      (await api(service.origin, `/api/users/${other.user.id}/note`, { token: other.accessToken })).body,
      { content: '' },
    );

    const profile = await api(service.origin, `/api/users/${user.id}/profile`, { token: other.accessToken });
    assert.equal(profile.body.userId, user.id);
    assert.equal(profile.body.isCurrentUser, false);
    assert.equal(profile.body.status, 'offline', 'no hub connection: shown offline');
    const missing = await api(service.origin, '/api/users/nope/profile', { token: accessToken });
    assert.equal(missing.status, 404);
  });
});
