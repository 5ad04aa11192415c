// Servers, channels and messages over REST, with the hub events they cause.

import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { HttpTransportType, HubConnectionBuilder, LogLevel } from '@microsoft/signalr';

import { api, registerUser } from '../lib/accounts.mjs';
import { startService } from '../lib/service.mjs';

function hubFor(origin, token) {
  return new HubConnectionBuilder()
    .withUrl(`${origin}/hubs/chat`, { accessTokenFactory: () => token, transport: HttpTransportType.WebSockets })
    .configureLogging(LogLevel.None)
    .build();
}

function nextEvent(hub, name, predicate = () => true) {
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`no ${name} event`)), 5000);
    const handler = (payload) => {
      if (!predicate(payload)) return;
      clearTimeout(timer);
      hub.off(name, handler);
      resolve(payload);
    };
    hub.on(name, handler);
  });
}

/** Records every event of the given names, for asserting that something did NOT arrive. */
function recorder(hub, names) {
  const seen = [];
  for (const name of names) hub.on(name, (payload) => seen.push({ name, payload }));
  return seen;
}

describe('community messages', () => {
  let service;
  let owner;
  let member;
  let server;
  let general;
  let ownerHub;
  let memberHub;

  before(async () => {
    service = await startService();
    owner = await registerUser(service.origin, { displayName: 'Owner Person' });
    member = await registerUser(service.origin, { displayName: 'Member Person' });
    const created = await api(service.origin, '/api/servers', {
      method: 'POST',
      token: owner.accessToken,
      body: { name: '  Test Server  ' },
    });
    assert.equal(created.status, 201);
    server = created.body;
    const channels = await api(service.origin, `/api/servers/${server.id}/channels`, { token: owner.accessToken });
    general = channels.body.find((c) => c.type === 'text');
    const invite = await api(service.origin, `/api/servers/${server.id}/invites`, {
      method: 'POST',
      token: owner.accessToken,
      body: { expiresInHours: 24, isUnlimited: false },
    });
    const joined = await api(service.origin, `/api/invites/${invite.body.code}/join`, {
      method: 'POST',
      token: member.accessToken,
    });
    assert.equal(joined.status, 200);
    ownerHub = hubFor(service.origin, owner.accessToken);
    memberHub = hubFor(service.origin, member.accessToken);
    await ownerHub.start();
    await memberHub.start();
  });

  after(async () => {
    await ownerHub?.stop();
    await memberHub?.stop();
    await service?.stop();
  });

  test('a new server has the owner, the default role and a text and a voice channel', async () => {
    assert.equal(server.name, 'Test Server');
    assert.equal(server.ownerId, owner.user.id);
    assert.ok(server.currentUserPermissions.includes('Administrator'));
    const roles = await api(service.origin, `/api/servers/${server.id}/roles`, { token: owner.accessToken });
    assert.deepEqual(roles.body.filter((r) => r.isSystemDefault).length, 1);
    const channels = await api(service.origin, `/api/servers/${server.id}/channels`, { token: member.accessToken });
    assert.deepEqual(channels.body.map((c) => c.type).sort(), ['text', 'voice']);
    assert.ok(general.effectivePermissions.includes('SendMessages'));
    const mine = await api(service.origin, `/api/servers/${server.id}`, { token: member.accessToken });
    assert.equal(mine.body.memberCount, 2);
    assert.ok(!mine.body.currentUserPermissions.includes('ManageRoles'));
  });

  test('a message sent over REST reaches the other member as NewMessage, once', async () => {
    await memberHub.invoke('JoinServer', server.id);
    await memberHub.invoke('JoinChannel', general.id);
    const arrived = nextEvent(memberHub, 'NewMessage', (m) => m.content === 'hello there');
    const sent = await api(service.origin, `/api/channels/${general.id}/messages`, {
      method: 'POST',
      token: owner.accessToken,
      body: { content: 'hello there', replyToMessageId: null, attachments: [] },
    });
    assert.equal(sent.status, 201);
    const event = await arrived;
    assert.equal(event.id, sent.body.id);
    assert.equal(event.channelId, general.id);
    assert.equal(event.authorDisplayName, 'Owner Person');
    assert.equal(event.isDeleted, false);
    assert.deepEqual(event.attachments, []);

    const page = await api(service.origin, `/api/channels/${general.id}/messages?limit=50`, {
      token: member.accessToken,
    });
    assert.equal(page.status, 200);
    assert.equal(page.body.messages.at(-1).id, sent.body.id);
    assert.equal(page.body.hasMore, false);
    assert.equal(page.body.oldestId, page.body.messages[0].id);
  });

  test('pages go backwards with before, and a context window surrounds its message', async () => {
    const ids = [];
    for (let i = 0; i < 7; i += 1) {
      const sent = await api(service.origin, `/api/channels/${general.id}/messages`, {
        method: 'POST',
        token: member.accessToken,
        body: { content: `page message ${i}` },
      });
      ids.push(sent.body.id);
    }
    const newest = await api(service.origin, `/api/channels/${general.id}/messages?limit=3`, {
      token: owner.accessToken,
    });
    assert.deepEqual(
      newest.body.messages.map((m) => m.id),
      ids.slice(4),
    );
    assert.equal(newest.body.hasMore, true);
    const older = await api(
      service.origin,
      `/api/channels/${general.id}/messages?limit=3&before=${newest.body.oldestId}`,
      { token: owner.accessToken },
    );
    assert.deepEqual(
      older.body.messages.map((m) => m.id),
      ids.slice(1, 4),
    );

    const context = await api(
      service.origin,
      `/api/channels/${general.id}/messages/${ids[3]}/context?before=1&after=1`,
      { token: owner.accessToken },
    );
    assert.deepEqual(
      context.body.messages.map((m) => m.id),
      ids.slice(2, 5),
    );
    assert.equal(context.body.hasOlder, true);
    assert.equal(context.body.messageId, ids[3]);
  });

  test('a mention notifies the mentioned member, respecting their mention preference', async () => {
    const notified = nextEvent(memberHub, 'NotificationCreated', (n) => n.type === 'user_tagged');
    const counts = nextEvent(memberHub, 'NotificationCountsUpdated');
    await api(service.origin, `/api/channels/${general.id}/messages`, {
      method: 'POST',
      token: owner.accessToken,
      body: { content: `hey <@${member.user.id}>` },
    });
    const notification = await notified;
    assert.equal(notification.channelId, general.id);
    assert.equal(notification.serverId, server.id);
    assert.equal(notification.actor.userId, owner.user.id);
    assert.equal(notification.isRead, false);
    const snapshot = await counts;
    assert.ok(snapshot.unreadCount >= 1);
    assert.deepEqual(snapshot.channelTagCounts.find((c) => c.channelId === general.id)?.count >= 1, true);

    const read = await api(service.origin, '/api/notifications/read', {
      method: 'POST',
      token: member.accessToken,
      body: { channelId: general.id },
    });
    assert.equal(read.status, 204);
    const unread = await api(service.origin, '/api/notifications/unread-count', { token: member.accessToken });
    assert.equal(unread.body.unreadCount, 0);

    const off = await api(service.origin, `/api/servers/${server.id}/membership/mentions`, {
      method: 'PUT',
      token: member.accessToken,
      body: { mentionsEnabled: false },
    });
    assert.deepEqual(off.body, { userId: member.user.id, mentionsEnabled: false });
    await api(service.origin, `/api/channels/${general.id}/messages`, {
      method: 'POST',
      token: owner.accessToken,
      body: { content: `again <@${member.user.id}>` },
    });
    const list = await api(service.origin, '/api/notifications', { token: member.accessToken });
    assert.equal(list.body.filter((n) => n.body.startsWith('again')).length, 0);
    await api(service.origin, `/api/servers/${server.id}/membership/mentions`, {
      method: 'PUT',
      token: member.accessToken,
      body: { mentionsEnabled: true },
    });
  });

  test('edit, react, pin and delete reach the channel as events', async () => {
    const sent = await api(service.origin, `/api/channels/${general.id}/messages`, {
      method: 'POST',
      token: member.accessToken,
      body: { content: 'to be changed' },
    });
    const id = sent.body.id;

    const updated = nextEvent(memberHub, 'MessageUpdated', (m) => m.id === id);
    const edit = await api(service.origin, `/api/channels/${general.id}/messages/${id}`, {
      method: 'PATCH',
      token: member.accessToken,
      body: { content: 'changed' },
    });
    assert.equal(edit.body.content, 'changed');
    assert.ok(edit.body.editedAt);
    assert.equal((await updated).content, 'changed');

    const notAuthor = await api(service.origin, `/api/channels/${general.id}/messages/${id}`, {
      method: 'PATCH',
      token: owner.accessToken,
      body: { content: 'hijacked' },
    });
    assert.equal(notAuthor.status, 403);

    const reacted = nextEvent(memberHub, 'MessageReactionUpdated', (e) => e.messageId === id);
    const add = await api(service.origin, `/api/channels/${general.id}/messages/${id}/reactions/me`, {
      method: 'PUT',
      token: owner.accessToken,
      body: { unicodeEmoji: '👍' },
    });
    assert.equal(add.body.reactions[0].count, 1);
    assert.equal(add.body.reactions[0].reactedByCurrentUser, true);
    const event = await reacted;
    assert.equal(event.reactions[0].reactedByCurrentUser, false, 'the member sees the flag for themself');
    const details = await api(
      service.origin,
      `/api/channels/${general.id}/messages/${id}/reactions/details?unicodeEmoji=${encodeURIComponent('👍')}`,
      { token: member.accessToken },
    );
    assert.deepEqual(
      details.body.reactions[0].users.map((u) => u.userId),
      [owner.user.id],
    );

    const pin = await api(service.origin, `/api/channels/${general.id}/messages/${id}/pin`, {
      method: 'PUT',
      token: owner.accessToken,
    });
    assert.ok(pin.body.pinnedAt);
    const memberPin = await api(service.origin, `/api/channels/${general.id}/messages/${id}/pin`, {
      method: 'PUT',
      token: member.accessToken,
    });
    assert.equal(memberPin.status, 403);
    const pins = await api(service.origin, `/api/channels/${general.id}/pins`, { token: member.accessToken });
    assert.deepEqual(
      pins.body.map((m) => m.id),
      [id],
    );

    const deleted = nextEvent(memberHub, 'MessageDeleted', (e) => e.messageId === id);
    const del = await api(service.origin, `/api/channels/${general.id}/messages/${id}`, {
      method: 'DELETE',
      token: owner.accessToken,
    });
    assert.equal(del.status, 204);
    assert.deepEqual(await deleted, { channelId: general.id, messageId: id });
    const again = await api(service.origin, `/api/channels/${general.id}/messages/${id}`, {
      method: 'DELETE',
      token: owner.accessToken,
    });
    assert.equal(again.status, 404);
  });

  test('reports: reason limit, no self-report, one report per person', async () => {
    const sent = await api(service.origin, `/api/channels/${general.id}/messages`, {
      method: 'POST',
      token: owner.accessToken,
      body: { content: 'reportable' },
    });
    const path = `/api/channels/${general.id}/messages/${sent.body.id}/report`;
    const cases = [
      { token: owner.accessToken, body: { reason: 'mine' }, status: 400, code: 'messages.self_report_forbidden' },
      {
        token: member.accessToken,
        body: { reason: 'x'.repeat(501) },
        status: 400,
        code: 'messages.report_reason_too_long',
      },
      { token: member.accessToken, body: { reason: 'ü'.repeat(500) }, status: 204 },
      { token: member.accessToken, body: { reason: null }, status: 409, code: 'messages.report_already_exists' },
    ];
    for (const c of cases) {
      const answer = await api(service.origin, path, { method: 'POST', token: c.token, body: c.body });
      assert.equal(answer.status, c.status, JSON.stringify(c.body).slice(0, 40));
      if (c.code) assert.equal(answer.body.code, c.code);
    }
  });

  test('search needs three characters and pages by beforeMessageId', async () => {
    const short = await api(service.origin, `/api/channels/${general.id}/messages/search?q=ab`, {
      token: member.accessToken,
    });
    assert.equal(short.status, 400);
    assert.equal(short.body.code, 'messages.search_query_too_short');
    const found = await api(service.origin, `/api/channels/${general.id}/messages/search?q=page%20message&limit=4`, {
      token: member.accessToken,
    });
    assert.equal(found.body.messages.length, 4);
    assert.ok(found.body.beforeMessageId);
    const rest = await api(
      service.origin,
      `/api/channels/${general.id}/messages/search?q=page%20message&limit=4&beforeMessageId=${found.body.beforeMessageId}`,
      { token: member.accessToken },
    );
    assert.equal(rest.body.messages.length, 3);
    assert.equal(rest.body.beforeMessageId, null);
    const literal = await api(
      service.origin,
      `/api/channels/${general.id}/messages/search?q=${encodeURIComponent('%%%')}`,
      { token: member.accessToken },
    );
    assert.equal(literal.body.messages.length, 0, 'LIKE wildcards are matched literally');
  });

  test('read state: unread counts drop when the member acknowledges the newest message', async () => {
    const before = await api(service.origin, `/api/servers/${server.id}/read-states`, { token: member.accessToken });
    const state = before.body.find((s) => s.channelId === general.id);
    assert.ok(state.unreadCount > 0);
    assert.ok(state.firstUnreadMessageId);
    const newest = await api(service.origin, `/api/channels/${general.id}/messages?limit=1`, {
      token: member.accessToken,
    });
    const put = await api(service.origin, `/api/channels/${general.id}/read-state`, {
      method: 'PUT',
      token: member.accessToken,
      body: { lastReadMessageId: newest.body.messages[0].id },
    });
    assert.equal(put.body.unreadCount, 0);
    assert.equal(put.body.lastReadMessageId, newest.body.messages[0].id);
  });

  test('JoinChannel and typing are refused without ViewChannel, and hidden messages do not leak', async () => {
    const secret = await api(service.origin, `/api/servers/${server.id}/channels`, {
      method: 'POST',
      token: owner.accessToken,
      body: { name: 'staff', topic: '', type: 'text', categoryId: null },
    });
    assert.equal(secret.status, 201);
    const replace = await api(service.origin, `/api/servers/${server.id}/channels/${secret.body.id}/permissions`, {
      method: 'PUT',
      token: owner.accessToken,
      body: {
        overrides: [
          {
            targetType: 'Everyone',
            targetRoleId: null,
            targetUserId: null,
            allowPermissions: [],
            denyPermissions: ['ViewChannel'],
          },
        ],
      },
    });
    assert.equal(replace.status, 204);

    await assert.rejects(memberHub.invoke('JoinChannel', secret.body.id));
    await assert.rejects(memberHub.invoke('StartTyping', secret.body.id));
    const visible = await api(service.origin, `/api/servers/${server.id}/channels`, { token: member.accessToken });
    assert.ok(!visible.body.some((c) => c.id === secret.body.id));

    const seen = recorder(memberHub, ['NewMessage']);
    const ownerSees = nextEvent(ownerHub, 'NewMessage', (m) => m.channelId === secret.body.id);
    await ownerHub.invoke('JoinServer', server.id);
    await api(service.origin, `/api/channels/${secret.body.id}/messages`, {
      method: 'POST',
      token: owner.accessToken,
      body: { content: 'staff only' },
    });
    await ownerSees;
    // A message in a visible channel afterwards proves the member's stream is flowing.
    const marker = nextEvent(memberHub, 'NewMessage', (m) => m.content === 'after staff');
    await api(service.origin, `/api/channels/${general.id}/messages`, {
      method: 'POST',
      token: owner.accessToken,
      body: { content: 'after staff' },
    });
    await marker;
    assert.ok(!seen.some((e) => e.payload.channelId === secret.body.id));
    const read = await api(service.origin, `/api/channels/${secret.body.id}/messages`, { token: member.accessToken });
    assert.equal(read.status, 404);
  });

  test('typing in a visible channel reaches the channel group', async () => {
    const typing = nextEvent(ownerHub, 'TypingStarted');
    await ownerHub.invoke('JoinChannel', general.id);
    await memberHub.invoke('StartTyping', general.id);
    const event = await typing;
    assert.equal(event.userId, member.user.id);
    assert.equal(event.channelId, general.id);
    assert.equal(event.displayName, 'Member Person');
  });

  test('structure changes announce ChannelLayoutChanged, ServerRolesChanged and ServerMembersChanged', async () => {
    const layout = nextEvent(memberHub, 'ChannelLayoutChanged');
    const category = await api(service.origin, `/api/servers/${server.id}/channels/categories`, {
      method: 'POST',
      token: owner.accessToken,
      body: { name: 'Extra' },
    });
    assert.equal(category.status, 201);
    assert.deepEqual(await layout, { serverId: server.id });

    const rolesChanged = nextEvent(memberHub, 'ServerRolesChanged');
    const role = await api(service.origin, `/api/servers/${server.id}/roles`, {
      method: 'POST',
      token: owner.accessToken,
      body: {},
    });
    assert.equal(role.status, 201);
    await rolesChanged;
    const patched = await api(service.origin, `/api/servers/${server.id}/roles/${role.body.id}`, {
      method: 'PATCH',
      token: owner.accessToken,
      body: {
        name: 'Helpers',
        colorHex: '#1ABC9C',
        permissions: ['ManageMessages'],
        displaySeparately: true,
        mentionable: true,
      },
    });
    assert.equal(patched.body.name, 'Helpers');
    assert.deepEqual(patched.body.permissions, ['ManageMessages']);

    const membersChanged = nextEvent(memberHub, 'ServerMembersChanged');
    const assign = await api(service.origin, `/api/servers/${server.id}/members/${member.user.id}/roles`, {
      method: 'PUT',
      token: owner.accessToken,
      body: { roleIds: [role.body.id] },
    });
    assert.equal(assign.status, 204);
    await membersChanged;
    const me = await api(service.origin, `/api/servers/${server.id}`, { token: member.accessToken });
    assert.ok(me.body.currentUserPermissions.includes('ManageMessages'));

    const renamed = nextEvent(memberHub, 'ServerUpdated');
    await api(service.origin, `/api/servers/${server.id}`, {
      method: 'PATCH',
      token: owner.accessToken,
      body: { name: 'Renamed' },
    });
    assert.deepEqual(await renamed, { serverId: server.id });
  });

  test('the member directory pages with an opaque cursor that cannot be forged', async () => {
    const first = await api(service.origin, `/api/servers/${server.id}/members/directory?limit=1`, {
      token: member.accessToken,
    });
    assert.equal(first.body.members.length, 1);
    assert.ok(first.body.nextCursor);
    const second = await api(
      service.origin,
      `/api/servers/${server.id}/members/directory?limit=1&cursor=${encodeURIComponent(first.body.nextCursor)}`,
      { token: member.accessToken },
    );
    assert.equal(second.body.members.length, 1);
    assert.notEqual(second.body.members[0].userId, first.body.members[0].userId);
    assert.equal(second.body.nextCursor, undefined);
    const forged = await api(
      service.origin,
      `/api/servers/${server.id}/members/directory?cursor=${encodeURIComponent(first.body.nextCursor.slice(0, -2) + 'AA')}`,
      { token: member.accessToken },
    );
    assert.equal(forged.status, 400);
    assert.equal(forged.body.code, 'moderation.member_list_cursor_invalid');
  });

  test('leaving drops the server: the owner cannot leave, a member can', async () => {
    const ownerLeave = await api(service.origin, `/api/servers/${server.id}/membership`, {
      method: 'DELETE',
      token: owner.accessToken,
    });
    assert.equal(ownerLeave.status, 400);
    assert.equal(ownerLeave.body.code, 'moderation.owner_cannot_leave');
    const leave = await api(service.origin, `/api/servers/${server.id}/membership`, {
      method: 'DELETE',
      token: member.accessToken,
    });
    assert.equal(leave.status, 204);
    const list = await api(service.origin, '/api/servers', { token: member.accessToken });
    assert.ok(!list.body.some((s) => s.id === server.id));
    await assert.rejects(memberHub.invoke('JoinServer', server.id));
  });
});
