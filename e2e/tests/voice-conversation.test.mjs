// Calls in conversations end to end, against a real media server: Ayşe calls Mert from their
// direct conversation, Mert gets the ring toast and answers it, both hear each other (inbound
// packets and decoded energy on the remote track) and see the in-call strip; when Ayşe leaves,
// Mert's side of the conversation shows her gone.

import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { api } from '../lib/accounts.mjs';
import { startVoiceService } from '../lib/media.mjs';
import { clientDist, login, waitForAsync } from '../lib/session.mjs';
import { hears, openProbedClient } from '../lib/voiceProbe.mjs';

let voice;
let origin;
let ayse;
let mert;
let conversationId;
const browsers = [];

before(async () => {
  voice = await startVoiceService({ demo: true, staticDir: clientDist });
  origin = voice.service.origin;
  ayse = await login(origin, 'ayse');
  mert = await login(origin, 'mert');
  const direct = await api(origin, `/api/conversations/direct/${mert.user.id}`, {
    method: 'POST',
    token: ayse.accessToken,
  });
  assert.ok(direct.status < 300, JSON.stringify(direct.body));
  conversationId = direct.body.id;
  const request = await api(origin, '/api/friends/requests', {
    method: 'POST',
    token: ayse.accessToken,
    body: { targetUserId: mert.user.id },
  });
  assert.ok(request.status < 300, JSON.stringify(request.body));
  // Asking back is a yes.
  const accepted = await api(origin, '/api/friends/requests', {
    method: 'POST',
    token: mert.accessToken,
    body: { targetUserId: ayse.user.id },
  });
  assert.ok(accepted.status < 300, JSON.stringify(accepted.body));
});

after(async () => {
  for (const browser of browsers) await browser.close();
  await voice?.stop();
});

/** Opens the direct conversation with `partner` in the friends workspace. */
async function openConversation(page, partner) {
  await page.getByTestId('rail-home').click();
  await page
    .getByRole('list', { name: 'Conversations' })
    .getByRole('button', { name: new RegExp(partner.user.displayName) })
    .click();
  await page.getByTestId('conversation-title').getByText(partner.user.displayName).waitFor();
}

/** Opens a conversation by its title in the friends workspace. */
async function openConversationTitled(page, title) {
  await page.getByTestId('rail-home').click();
  await page
    .getByRole('list', { name: 'Conversations' })
    .getByRole('button', { name: new RegExp(title) })
    .click();
  await page.getByTestId('conversation-title').getByText(title).waitFor();
}

describe('calls in conversations', () => {
  it('a call in a direct conversation rings the other side, who answers, and both hear each other', async () => {
    const a = await openProbedClient(origin, ayse, browsers);
    const m = await openProbedClient(origin, mert, browsers);
    await openConversation(a.page, mert);

    await a.page.getByRole('button', { name: 'Call', exact: true }).click();
    await a.page.getByRole('region', { name: 'You are in this call' }).waitFor({ timeout: 20000 });
    await a.page.getByText('Call notification sent').waitFor();

    // Mert is elsewhere (his first server); the ring reaches him there.
    const ring = m.page.getByRole('group', {
      name: `${ayse.user.displayName} is inviting you to voice chat for voice chat`,
    });
    await ring.waitFor({ timeout: 15000 });
    await ring.getByRole('button', { name: 'Join' }).click();
    await m.page.getByTestId('conversation-title').getByText(ayse.user.displayName).waitFor({ timeout: 15000 });
    const strip = m.page.getByRole('region', { name: 'You are in this call' });
    await strip.waitFor({ timeout: 20000 });
    await strip.getByText(ayse.user.displayName).waitFor({ timeout: 20000 });

    await hears(a.page, mert.user.id, 'ayse hears mert');
    await hears(m.page, ayse.user.id, 'mert hears ayse');
    const people = m.page.getByTestId('conversation-call-people');
    await waitForAsync(async () => {
      const text = await people.textContent();
      return text.includes(ayse.user.displayName) && text.includes(mert.user.displayName);
    }, 'both people listed in the call');
    assert.equal(await m.page.getByTestId('conversation-call-count').textContent(), 'In voice 2');

    await a.page.getByRole('button', { name: 'Leave', exact: true }).click();
    await a.page.getByRole('region', { name: 'You are in this call' }).waitFor({ state: 'detached' });
    await waitForAsync(
      async () => !(await people.textContent()).includes(ayse.user.displayName),
      'ayse gone from the call',
    );
    // The hub tells rooms apart: the conversation's call list is not a channel's.
    const listed = await api(origin, `/api/conversations/${conversationId}/voice/participants`, {
      token: mert.accessToken,
    });
    assert.deepEqual(
      listed.body.map((person) => person.userId),
      [mert.user.id],
    );
  });

  it('a ring answered while another conversation is open joins the ringing call, and stays while it rings', async () => {
    const group = await api(origin, '/api/conversations/group', {
      method: 'POST',
      token: ayse.accessToken,
      body: { name: 'Ring Group', memberUserIds: [mert.user.id] },
    });
    assert.ok(group.status < 300, JSON.stringify(group.body));
    const a = await openProbedClient(origin, ayse, browsers);
    const m = await openProbedClient(origin, mert, browsers);
    await openConversationTitled(m.page, 'Ring Group');
    await openConversation(a.page, mert);

    await a.page.getByRole('button', { name: 'Call', exact: true }).click();
    await a.page.getByRole('region', { name: 'You are in this call' }).waitFor({ timeout: 20000 });
    const ring = m.page.getByRole('group', {
      name: `${ayse.user.displayName} is inviting you to voice chat for voice chat`,
    });
    await ring.waitFor({ timeout: 15000 });
    // Longer than a plain notice lives: the ring is still there to answer.
    await new Promise((resolve) => setTimeout(resolve, 5500));
    assert.equal(await ring.count(), 1, 'the ring toast stays while the call rings');
    await ring.getByRole('button', { name: 'Join' }).click();
    await ring.waitFor({ state: 'detached' });

    await m.page.getByTestId('conversation-title').getByText(ayse.user.displayName).waitFor({ timeout: 15000 });
    const strip = m.page.getByRole('region', { name: 'You are in this call' });
    await strip.getByText(ayse.user.displayName).waitFor({ timeout: 20000 });
    await hears(m.page, ayse.user.id, 'mert hears ayse in the direct call');
    const inDirect = await api(origin, `/api/conversations/${conversationId}/voice/participants`, {
      token: mert.accessToken,
    });
    assert.deepEqual(inDirect.body.map((person) => person.userId).sort(), [ayse.user.id, mert.user.id].sort());
    const inGroup = await api(origin, `/api/conversations/${group.body.id}/voice/participants`, {
      token: mert.accessToken,
    });
    assert.deepEqual(inGroup.body, [], 'nobody was put in the group call');

    await a.page.getByRole('button', { name: 'Leave', exact: true }).click();
    await m.page.getByRole('button', { name: 'Leave', exact: true }).click();
    await strip.waitFor({ state: 'detached' });
  });

  it('a ring goes away when the caller hangs up', async () => {
    const a = await openProbedClient(origin, ayse, browsers);
    const m = await openProbedClient(origin, mert, browsers);
    await openConversation(a.page, mert);
    await a.page.getByRole('button', { name: 'Call', exact: true }).click();
    await a.page.getByRole('region', { name: 'You are in this call' }).waitFor({ timeout: 20000 });
    const ring = m.page.getByRole('group', {
      name: `${ayse.user.displayName} is inviting you to voice chat for voice chat`,
    });
    await ring.waitFor({ timeout: 15000 });
    await a.page.getByRole('button', { name: 'Leave', exact: true }).click();
    await ring.waitFor({ state: 'detached', timeout: 10000 });
  });
});
