// Friends, direct and group conversations, blocks and the profile settings between people in
// Chromium, against one service: a friend request sent and accepted in the UI updates both sides
// live; a direct message with typing reaches the other side both ways; a group of three is made
// and renamed; a block from the profile dialog closes the other side's composer and lifting it in
// settings opens it again; a display name changed in settings reaches the other side live, and an
// avatar is uploaded and removed there.

import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { api, registerUser } from '../lib/accounts.mjs';
import { startService } from '../lib/service.mjs';
import { clientDist, openSignedIn, waitForAsync } from '../lib/session.mjs';

let service;
let ada;
let bora;
let cem;
let adaClient;
let boraClient;

before(async () => {
  service = await startService({ staticDir: clientDist });
  ada = await registerUser(service.origin, { username: `ada${process.pid}`, displayName: 'Ada' });
  bora = await registerUser(service.origin, { username: `bora${process.pid}`, displayName: 'Bora' });
  cem = await registerUser(service.origin, { username: `cem${process.pid}`, displayName: 'Cem' });
  [adaClient, boraClient] = await Promise.all([openSignedIn(service.origin, ada), openSignedIn(service.origin, bora)]);
  await Promise.all([
    adaClient.page.getByTestId('rail-home').click(),
    boraClient.page.getByTestId('rail-home').click(),
  ]);
});

after(async () => {
  await Promise.all([adaClient?.close(), boraClient?.close()]);
  await service?.stop();
  const { rm } = await import('node:fs/promises');
  if (service?.dataDir) await rm(service.dataDir, { recursive: true, force: true });
});

const conversations = (page) => page.getByRole('list', { name: 'Conversations' });
const conversationRow = (page, title) => conversations(page).getByRole('button').filter({ hasText: title });
const centreTitle = (page) => page.getByTestId('conversation-title');
const composer = (page) => page.getByTestId('conversation-composer');
const message = (page, text) => page.locator('.conversation-centre__messages').getByText(text, { exact: true });

async function textOf(locator) {
  return ((await locator.textContent()) ?? '').trim();
}

async function waitForText(locator, expected) {
  await locator.filter({ hasText: expected }).first().waitFor({ timeout: 15000 });
}

describe('friends and conversations', () => {
  it('a friend request sent in the UI is accepted in the UI, and both sides update live', async () => {
    const a = adaClient.page;
    const b = boraClient.page;
    await a.getByRole('searchbox', { name: 'Search users' }).fill(bora.user.username);
    const result = a.getByRole('list', { name: 'Search users' }).getByRole('listitem').filter({ hasText: 'Bora' });
    await result.getByRole('button', { name: 'Send request' }).click();
    await a.getByText('Friend request sent').waitFor();
    await a.getByRole('region', { name: 'Sent requests' }).getByText('Bora').waitFor();

    const incoming = b.getByRole('region', { name: 'Friend requests' });
    await incoming.getByText('Ada').waitFor();
    await incoming.getByRole('button', { name: 'Accept' }).click();
    await b.getByText('Friend request accepted').waitFor();
    // Accepting opens a direct message with the new friend.
    await waitForText(centreTitle(b), 'Ada');
    await b.getByRole('region', { name: 'Friend requests' }).getByText('There are no incoming requests.').waitFor();

    await a
      .getByRole('region', { name: 'Sent requests' })
      .getByText('There are no pending requests you sent.')
      .waitFor();
    await a.getByRole('region', { name: 'Friends' }).getByRole('button', { name: 'Bora' }).waitFor();
    await b.getByRole('region', { name: 'Friends' }).getByRole('button', { name: 'Ada' }).waitFor();
    // The search row that sent the request now offers what a friend gets.
    await result.getByRole('button', { name: 'Start message' }).waitFor();
    assert.equal(await result.getByRole('button', { name: 'Cancel' }).count(), 0);
    // The full profile reads the live relationship: a friend, with the actions of one.
    await result.getByRole('button', { name: 'Bora' }).click();
    const profile = a.getByRole('dialog', { name: 'Bora' });
    await profile
      .getByTestId('profile-friend-badge')
      .filter({ hasText: /^Friend • / })
      .waitFor();
    await profile.getByRole('button', { name: 'Remove friend' }).waitFor();
    await profile.getByRole('textbox', { name: 'Note' }).fill('met at the meetup');
    await a.keyboard.press('Escape');
    await profile.waitFor({ state: 'detached' });
    // Closing starts the save; the request may still be on its way when the dialog is gone.
    await waitForAsync(
      async () =>
        (await api(service.origin, `/api/users/${bora.user.id}/note`, { token: ada.accessToken })).body.content ===
        'met at the meetup',
      'the note is saved as the profile closes',
    );
  });

  it('a direct message with typing reaches the other side live, both ways', async () => {
    const a = adaClient.page;
    const b = boraClient.page;
    // Bora writes first from the new-conversation view, which creates the conversation.
    await composer(b).getByRole('textbox').fill('Merhaba Ada');
    await composer(b).getByRole('textbox').press('Enter');
    await conversationRow(a, 'Bora').waitFor();
    await conversationRow(a, 'Bora').click();
    await message(a, 'Merhaba Ada').waitFor();

    await composer(a).getByRole('textbox').pressSequentially('Sel');
    await waitForText(b.getByTestId('typing-line'), 'Ada is typing');
    await composer(a).getByRole('textbox').pressSequentially('am Bora');
    await composer(a).getByRole('textbox').press('Enter');
    await message(b, 'Selam Bora').waitFor();

    await composer(b).getByRole('textbox').pressSequentially('Nasıl');
    await waitForText(a.getByTestId('typing-line'), 'Bora is typing');
    await composer(b).getByRole('textbox').pressSequentially('sın?');
    await composer(b).getByRole('textbox').press('Enter');
    await message(a, 'Nasılsın?').waitFor();
  });

  it('a group of three is created in the UI and renamed, and the others see the name live', async () => {
    const a = adaClient.page;
    const b = boraClient.page;
    const request = await api(service.origin, '/api/friends/requests', {
      method: 'POST',
      token: cem.accessToken,
      body: { targetUserId: ada.user.id },
    });
    assert.ok(request.status < 300, JSON.stringify(request.body));
    const overview = await api(service.origin, '/api/friends', { token: ada.accessToken });
    const friendshipId = overview.body.incomingRequests.find((entry) => entry.user.userId === cem.user.id).friendshipId;
    const accepted = await api(service.origin, `/api/friends/requests/${friendshipId}/accept`, {
      method: 'POST',
      token: ada.accessToken,
    });
    assert.ok(accepted.status < 300, JSON.stringify(accepted.body));

    await a.getByRole('button', { name: 'Create group' }).first().click();
    const picker = a.getByRole('dialog', { name: 'Create a new group' });
    await picker.getByRole('checkbox', { name: 'Bora' }).check();
    await picker.getByRole('checkbox', { name: 'Cem' }).check();
    await picker.getByText('2 people selected').waitFor();
    await picker.getByRole('textbox', { name: 'Group name' }).fill('Weekend');
    await picker.getByRole('button', { name: 'Create group' }).click();
    await picker.waitFor({ state: 'detached' });
    await waitForText(centreTitle(a), 'Weekend');
    await conversationRow(b, 'Weekend').waitFor();

    await a.getByRole('button', { name: 'Rename group' }).click();
    const rename = a.getByRole('dialog', { name: 'Rename group' });
    await rename.getByRole('textbox', { name: 'New group name' }).fill('Weekend plans');
    await rename.getByRole('button', { name: 'Save name' }).click();
    await rename.waitFor({ state: 'detached' });
    await waitForText(centreTitle(a), 'Weekend plans');
    await conversationRow(b, 'Weekend plans').waitFor();
    const cemList = await api(service.origin, '/api/conversations', { token: cem.accessToken });
    assert.ok(
      cemList.body.some((summary) => summary.name === 'Weekend plans'),
      'the third member has the renamed group',
    );
  });

  it("a block from the profile closes the other side's composer live; lifting it in settings opens it again", async () => {
    const a = adaClient.page;
    const b = boraClient.page;
    await conversationRow(a, 'Bora').click();
    await conversationRow(b, 'Ada').click();
    await composer(b).getByRole('textbox').waitFor();

    await a.locator('.conversation-centre__members').getByRole('button', { name: 'Bora' }).click();
    const profile = a.getByRole('dialog', { name: 'Bora' });
    await profile.getByRole('button', { name: 'Block' }).click();
    await profile.getByRole('button', { name: 'Remove block' }).waitFor();
    await a.keyboard.press('Escape');
    await waitForText(composer(a), 'You blocked this person');
    await waitForText(composer(b), 'You cannot message this person');

    await a.getByRole('button', { name: 'Settings' }).click();
    const settings = a.getByRole('dialog', { name: 'Control center' });
    await settings.getByRole('button', { name: 'Profile' }).click();
    const blocked = settings.getByRole('region', { name: 'Blocked users' });
    await blocked.getByText('1 person').waitFor();
    await blocked.getByRole('button', { name: 'Remove block Bora' }).click();
    await a.getByText('User block removed').waitFor();
    await blocked.getByText('You have not blocked anyone yet.', { exact: false }).waitFor();
    await a.keyboard.press('Escape');
    await composer(b).getByRole('textbox').waitFor();
    await composer(a).getByRole('textbox').waitFor();
  });

  it('a display name changed in settings reaches the other side live', async () => {
    const a = adaClient.page;
    const b = boraClient.page;
    await a.getByRole('button', { name: 'Settings' }).click();
    const settings = a.getByRole('dialog', { name: 'Control center' });
    await settings.getByRole('button', { name: 'Profile' }).click();
    const name = settings.getByRole('textbox', { name: 'Display name' });
    assert.equal(await name.inputValue(), 'Ada');
    await name.fill('   ');
    assert.ok(
      await settings.getByRole('button', { name: 'Save profile' }).isDisabled(),
      'a blank name cannot be saved',
    );
    await name.fill('  Ada Lovelace ');
    await settings.getByRole('button', { name: 'Save profile' }).click();
    await a.getByText('Profile updated').waitFor();
    assert.equal(await name.inputValue(), 'Ada Lovelace');

    // A 1×1 PNG goes through the upload flow and becomes the avatar; removing it brings the initial back.
    const png = Buffer.from(
      'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==',
      'base64',
    );
    await settings
      .getByLabel('Upload avatar', { exact: true })
      .setInputFiles({ name: 'me.png', mimeType: 'image/png', buffer: png });
    await a.getByText('Avatar updated').waitFor();
    await settings.getByTestId('settings-avatar').locator('img').waitFor();
    await settings.getByRole('button', { name: 'Remove avatar' }).click();
    await a.getByText('Avatar removed').waitFor();
    assert.equal(await textOf(settings.getByTestId('settings-avatar')), 'A');

    await settings.getByRole('switch', { name: 'Allow direct messages from non-friends' }).click();
    await a.getByText('Direct messages from non-friends were disabled').waitFor();
    const me = await api(service.origin, '/api/users/me', { token: ada.accessToken });
    assert.equal(me.body.allowDirectMessagesFromNonFriends, false);

    await settings.getByRole('button', { name: 'Check for updates' }).click();
    await a.getByText('The updater is not configured yet.').waitFor();
    await a.keyboard.press('Escape');

    await conversationRow(b, 'Ada Lovelace').waitFor();
    await waitForText(centreTitle(b), 'Ada Lovelace');
    assert.equal(await textOf(centreTitle(b)), 'Ada Lovelace');
  });
});
