// Who may reach what: every community route refuses outsiders and members of other servers,
// and bad input gets a clear error while nothing changes.

import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { api, registerUser } from '../lib/accounts.mjs';
import { startService } from '../lib/service.mjs';

describe('community access', () => {
  let service;
  let owner;
  let outsider;
  let stranger; // owns another server
  let ids;

  before(async () => {
    service = await startService();
    owner = await registerUser(service.origin);
    outsider = await registerUser(service.origin);
    stranger = await registerUser(service.origin);
    const origin = service.origin;
    const server = (
      await api(origin, '/api/servers', { method: 'POST', token: owner.accessToken, body: { name: 'Private' } })
    ).body;
    const other = (
      await api(origin, '/api/servers', { method: 'POST', token: stranger.accessToken, body: { name: 'Elsewhere' } })
    ).body;
    const channels = (await api(origin, `/api/servers/${server.id}/channels`, { token: owner.accessToken })).body;
    const categories = (
      await api(origin, `/api/servers/${server.id}/channels/categories`, { token: owner.accessToken })
    ).body;
    const roles = (
      await api(origin, `/api/servers/${server.id}/roles`, { method: 'POST', token: owner.accessToken, body: {} })
    ).body;
    const channel = channels.find((c) => c.type === 'text');
    const message = (
      await api(origin, `/api/channels/${channel.id}/messages`, {
        method: 'POST',
        token: owner.accessToken,
        body: { content: 'secret' },
      })
    ).body;
    const invite = (
      await api(origin, `/api/servers/${server.id}/invites`, {
        method: 'POST',
        token: owner.accessToken,
        body: { expiresInHours: null, isUnlimited: true },
      })
    ).body;
    ids = {
      server: server.id,
      other: other.id,
      channel: channel.id,
      category: categories[0].id,
      role: roles.id,
      message: message.id,
      invite: invite.id,
    };
  });

  after(async () => {
    await service?.stop();
  });

  const routes = () => [
    ['GET', `/api/servers/${ids.server}`],
    ['PATCH', `/api/servers/${ids.server}`, { name: 'Taken over' }],
    ['DELETE', `/api/servers/${ids.server}`],
    ['DELETE', `/api/servers/${ids.server}/membership`],
    ['PUT', `/api/servers/${ids.server}/membership/mentions`, { mentionsEnabled: false }],
    ['GET', `/api/servers/${ids.server}/channels`],
    ['GET', `/api/servers/${ids.server}/channels/categories`],
    ['POST', `/api/servers/${ids.server}/channels`, { name: 'intruder', type: 'text', topic: null, categoryId: null }],
    ['PATCH', `/api/servers/${ids.server}/channels/${ids.channel}`, { name: 'renamed', topic: null }],
    ['DELETE', `/api/servers/${ids.server}/channels/${ids.channel}`],
    ['POST', `/api/servers/${ids.server}/channels/categories`, { name: 'intruder' }],
    ['PATCH', `/api/servers/${ids.server}/channels/categories/${ids.category}`, { name: 'renamed' }],
    ['DELETE', `/api/servers/${ids.server}/channels/categories/${ids.category}`],
    ['PUT', `/api/servers/${ids.server}/channels/layout`, { categories: [], channels: [] }],
    ['GET', `/api/servers/${ids.server}/channels/${ids.channel}/permissions`],
    ['PUT', `/api/servers/${ids.server}/channels/${ids.channel}/permissions`, { overrides: [] }],
    ['GET', `/api/servers/${ids.server}/categories/${ids.category}/permissions`],
    ['PUT', `/api/servers/${ids.server}/categories/${ids.category}/permissions`, { overrides: [] }],
    ['GET', `/api/servers/${ids.server}/members`],
    ['GET', `/api/servers/${ids.server}/members/directory`],
    ['PUT', `/api/servers/${ids.server}/members/${owner.user.id}/roles`, { roleIds: [] }],
    ['GET', `/api/servers/${ids.server}/read-states`],
    ['GET', `/api/servers/${ids.server}/roles`],
    ['POST', `/api/servers/${ids.server}/roles`, {}],
    ['PATCH', `/api/servers/${ids.server}/roles/${ids.role}`, { name: 'x', permissions: ['Administrator'] }],
    ['DELETE', `/api/servers/${ids.server}/roles/${ids.role}`],
    ['PUT', `/api/servers/${ids.server}/roles/order`, { roleIds: [ids.role] }],
    ['GET', `/api/servers/${ids.server}/commands`],
    ['POST', `/api/servers/${ids.server}/invites`, { expiresInHours: 24, isUnlimited: false }],
    ['GET', `/api/servers/${ids.server}/invites`],
    ['DELETE', `/api/servers/${ids.server}/invites/${ids.invite}`],
    ['GET', `/api/channels/${ids.channel}/messages`],
    ['GET', `/api/channels/${ids.channel}/messages/${ids.message}/context`],
    ['POST', `/api/channels/${ids.channel}/messages`, { content: 'intruding' }],
    ['PATCH', `/api/channels/${ids.channel}/messages/${ids.message}`, { content: 'edited' }],
    ['DELETE', `/api/channels/${ids.channel}/messages/${ids.message}`],
    ['POST', `/api/channels/${ids.channel}/messages/${ids.message}/report`, { reason: 'x' }],
    ['PUT', `/api/channels/${ids.channel}/messages/${ids.message}/reactions/me`, { unicodeEmoji: '👍' }],
    ['DELETE', `/api/channels/${ids.channel}/messages/${ids.message}/reactions`],
    ['GET', `/api/channels/${ids.channel}/messages/${ids.message}/reactions/details?unicodeEmoji=x`],
    ['PUT', `/api/channels/${ids.channel}/messages/${ids.message}/pin`],
    ['GET', `/api/channels/${ids.channel}/pins`],
    ['GET', `/api/channels/${ids.channel}/messages/search?q=secret`],
    ['GET', `/api/channels/${ids.channel}/read-state`],
    ['PUT', `/api/channels/${ids.channel}/read-state`, { lastReadMessageId: ids.message }],
    [
      'POST',
      `/api/channels/${ids.channel}/messages/attachments/upload-session`,
      { fileName: 'a.txt', contentType: 'text/plain', size: 3 },
    ],
    [
      'POST',
      `/api/channels/${ids.channel}/interactions/commands`,
      { commandId: 'murmika-bot.ping', rawInput: '/ping' },
    ],
  ];

  test('outsiders and members of another server are refused on every route, and nothing changes', async () => {
    const snapshot = async () => {
      const server = await api(service.origin, `/api/servers/${ids.server}`, { token: owner.accessToken });
      const channels = await api(service.origin, `/api/servers/${ids.server}/channels`, { token: owner.accessToken });
      const messages = await api(service.origin, `/api/channels/${ids.channel}/messages`, { token: owner.accessToken });
      const roles = await api(service.origin, `/api/servers/${ids.server}/roles`, { token: owner.accessToken });
      return JSON.stringify([server.body, channels.body, messages.body, roles.body]);
    };
    const before = await snapshot();
    for (const who of [outsider, stranger]) {
      for (const [method, path, body] of routes()) {
        const answer = await api(service.origin, path, { method, token: who.accessToken, body });
        assert.ok([403, 404].includes(answer.status), `${method} ${path} answered ${answer.status}`);
        assert.equal(typeof answer.body?.code, 'string', `${method} ${path} has an error code`);
      }
    }
    assert.equal(await snapshot(), before);
  });

  test('without a token every route answers 401', async () => {
    for (const [method, path, body] of routes()) {
      const answer = await api(service.origin, path, { method, body });
      assert.equal(answer.status, 401, `${method} ${path}`);
    }
  });

  test('ids from another server are refused inside this one', async () => {
    const strangerChannels = (
      await api(service.origin, `/api/servers/${ids.other}/channels`, { token: stranger.accessToken })
    ).body;
    const foreign = strangerChannels[0].id;
    const cases = [
      ['PATCH', `/api/servers/${ids.server}/channels/${foreign}`, { name: 'x', topic: null }],
      ['DELETE', `/api/servers/${ids.server}/channels/${foreign}`],
      [
        'PUT',
        `/api/servers/${ids.server}/channels/layout`,
        { categories: [], channels: [{ id: foreign, categoryId: null, position: 0 }] },
      ],
      ['PUT', `/api/servers/${ids.server}/members/${stranger.user.id}/roles`, { roleIds: [] }],
      [
        'PUT',
        `/api/servers/${ids.server}/channels/${ids.channel}/permissions`,
        {
          overrides: [
            {
              targetType: 'Member',
              targetUserId: stranger.user.id,
              allowPermissions: ['ViewChannel'],
              denyPermissions: [],
            },
          ],
        },
      ],
    ];
    for (const [method, path, body] of cases) {
      const answer = await api(service.origin, path, { method, token: owner.accessToken, body });
      assert.equal(answer.status, 404, `${method} ${path}`);
    }
    const still = await api(service.origin, `/api/servers/${ids.other}/channels`, { token: stranger.accessToken });
    assert.deepEqual(still.body, strangerChannels);
  });

  test('bad input gets a clear 400 and changes nothing', async () => {
    const channelPath = `/api/servers/${ids.server}/channels`;
    const cases = [
      ['POST', '/api/servers', '{"name": ', 'common.request_invalid'],
      ['POST', '/api/servers', { name: 42 }, 'common.request_invalid'],
      ['POST', '/api/servers', { name: '   ' }, 'moderation.server_name_required'],
      ['POST', '/api/servers', { name: '\u200b\u200b\u200b' }, 'moderation.server_name_required'],
      ['POST', '/api/servers', { name: 'x'.repeat(900000) }, 'moderation.server_name_too_long'],
      ['POST', '/api/servers', { name: 'red\u001b[31m' }, 'moderation.server_name_invalid'],
      ['POST', '/api/servers', [1, 2], 'common.request_invalid'],
      ['POST', channelPath, { name: 'ok', type: 'video' }, 'voice.channel_type_invalid'],
      ['POST', channelPath, { name: ['a'], type: 'text' }, 'common.request_invalid'],
      ['PUT', `${channelPath}/layout`, { channels: 'all' }, 'common.request_invalid'],
      [
        'PUT',
        `${channelPath}/${ids.channel}/permissions`,
        { overrides: [{ targetType: 'Everyone', allowPermissions: ['Everything'] }] },
        'common.request_invalid',
      ],
      [
        'PUT',
        `${channelPath}/${ids.channel}/permissions`,
        { overrides: [{ targetType: 'Robot' }] },
        'common.request_invalid',
      ],
      [
        'PATCH',
        `/api/servers/${ids.server}/roles/${ids.role}`,
        { permissions: ["'; DROP TABLE roles; --"] },
        'common.request_invalid',
      ],
      ['PATCH', `/api/servers/${ids.server}/roles/${ids.role}`, { colorHex: 'red' }, 'roles.color_invalid'],
      ['POST', `/api/channels/${ids.channel}/messages`, { content: '' }, 'messages.content_required'],
      ['POST', `/api/channels/${ids.channel}/messages`, { content: { text: 'hi' } }, 'messages.content_invalid'],
      ['POST', `/api/channels/${ids.channel}/messages`, { content: 'x'.repeat(4001) }, 'messages.content_invalid'],
      ['POST', `/api/channels/${ids.channel}/messages`, { content: 'a\u0000b' }, 'messages.content_invalid'],
      [
        'POST',
        `/api/channels/${ids.channel}/messages`,
        { content: 'hi', linkPreview: { url: 'javascript:alert(1)' } },
        'messages.request_invalid',
      ],
      ['POST', `/api/servers/${ids.server}/invites`, { expiresInHours: -5 }, 'invites.expiry_invalid'],
      ['GET', `/api/servers/${ids.server}/members/directory?limit=abc`, undefined, 'common.request_invalid'],
      [
        'GET',
        `/api/servers/${ids.server}/members/directory?cursor=${encodeURIComponent("' OR 1=1 --")}`,
        undefined,
        'moderation.member_list_cursor_invalid',
      ],
    ];
    const before = JSON.stringify((await api(service.origin, '/api/servers', { token: owner.accessToken })).body);
    for (const [method, path, body, code] of cases) {
      const answer = await api(service.origin, path, { method, token: owner.accessToken, body });
      assert.equal(answer.status, 400, `${method} ${path} ${JSON.stringify(body)?.slice(0, 60)}`);
      assert.equal(answer.body.code, code, `${method} ${path}`);
    }
    const unknown = [
      ['GET', '/api/servers/does-not-exist'],
      ['GET', "/api/channels/1'%20OR%20'1'='1/messages"],
      ['GET', `/api/channels/${ids.channel}/messages/nope/context`],
      ['POST', `/api/channels/${ids.channel}/messages`, { content: 'hi', replyToMessageId: 'nope' }],
      ['DELETE', `/api/servers/${ids.server}/roles/nope`],
      ['GET', '/api/invites/nope'],
    ];
    for (const [method, path, body] of unknown) {
      const answer = await api(service.origin, path, { method, token: owner.accessToken, body });
      assert.equal(answer.status, 404, `${method} ${path}`);
    }
    assert.equal(
      JSON.stringify((await api(service.origin, '/api/servers', { token: owner.accessToken })).body),
      before,
    );
    const messages = await api(service.origin, `/api/channels/${ids.channel}/messages`, { token: owner.accessToken });
    assert.deepEqual(
      messages.body.messages.map((m) => m.content),
      ['secret'],
    );
  });

  test('SQL-looking text is stored and returned as plain text', async () => {
    const text = "Robert'); DROP TABLE channel_messages;--";
    const sent = await api(service.origin, `/api/channels/${ids.channel}/messages`, {
      method: 'POST',
      token: owner.accessToken,
      body: { content: text },
    });
    assert.equal(sent.status, 201);
    assert.equal(sent.body.content, text);
    const found = await api(
      service.origin,
      `/api/channels/${ids.channel}/messages/search?q=${encodeURIComponent("'); DROP")}`,
      { token: owner.accessToken },
    );
    assert.deepEqual(
      found.body.messages.map((m) => m.id),
      [sent.body.id],
    );
    await api(service.origin, `/api/channels/${ids.channel}/messages/${sent.body.id}`, {
      method: 'DELETE',
      token: owner.accessToken,
    });
  });
});

describe('invites', () => {
  let service;
  let owner;
  let joiner;
  let server;

  before(async () => {
    service = await startService();
    owner = await registerUser(service.origin);
    joiner = await registerUser(service.origin);
    server = (
      await api(service.origin, '/api/servers', { method: 'POST', token: owner.accessToken, body: { name: 'Invites' } })
    ).body;
  });
  after(async () => {
    await service?.stop();
  });

  test('preview, join, already-member and not-found outcomes', async () => {
    const created = await api(service.origin, `/api/servers/${server.id}/invites`, {
      method: 'POST',
      token: owner.accessToken,
      body: { expiresInHours: 24, isUnlimited: false },
    });
    assert.equal(created.status, 201);
    assert.match(created.body.code, /^[A-Za-z0-9]+$/);
    assert.ok(created.body.expiresAt);
    assert.equal(created.body.useCount, 0);

    const preview = await api(service.origin, `/api/invites/${created.body.code}`, { token: joiner.accessToken });
    assert.equal(preview.body.serverName, 'Invites');
    assert.equal(preview.body.memberCount, 1);

    const outcomes = [
      [joiner, created.body.code, 200, undefined],
      [joiner, created.body.code, 409, 'invites.already_member'],
      [owner, created.body.code, 409, 'invites.already_member'],
      [joiner, 'no-such-code', 404, 'invites.not_found'],
    ];
    for (const [who, code, status, errorCode] of outcomes) {
      const answer = await api(service.origin, `/api/invites/${code}/join`, { method: 'POST', token: who.accessToken });
      assert.equal(answer.status, status);
      if (errorCode) assert.equal(answer.body.code, errorCode);
      else assert.equal(answer.body.id, server.id);
    }
    const listed = await api(service.origin, `/api/servers/${server.id}/invites`, { token: owner.accessToken });
    assert.equal(listed.body[0].useCount, 1);
    const notManager = await api(service.origin, `/api/servers/${server.id}/invites`, { token: joiner.accessToken });
    assert.equal(notManager.status, 403);

    const permanent = await api(service.origin, `/api/servers/${server.id}/invites`, {
      method: 'POST',
      token: joiner.accessToken,
      body: { expiresInHours: null, isUnlimited: true },
    });
    assert.equal(permanent.status, 201, 'members may create invites by default');
    assert.equal(permanent.body.expiresAt, null);
    const removed = await api(service.origin, `/api/servers/${server.id}/invites/${permanent.body.id}`, {
      method: 'DELETE',
      token: owner.accessToken,
    });
    assert.equal(removed.status, 204);
    const gone = await api(service.origin, `/api/invites/${permanent.body.code}`, { token: joiner.accessToken });
    assert.equal(gone.status, 404);
  });

  test('the demo bot answers its slash commands in the channel', async () => {
    const demo = await startService({ demo: true });
    try {
      const login = await api(demo.origin, '/api/auth/login', {
        method: 'POST',
        body: { identifier: 'ayse', password: 'murmika-demo' },
      });
      assert.equal(login.status, 200, demo.output());
      const token = login.body.accessToken;
      const servers = (await api(demo.origin, '/api/servers', { token })).body;
      assert.equal(servers.length, 1);
      const commands = (await api(demo.origin, `/api/servers/${servers[0].id}/commands`, { token })).body;
      assert.deepEqual(commands.map((c) => c.name).sort(), ['echo', 'ping', 'roll']);
      const channels = (await api(demo.origin, `/api/servers/${servers[0].id}/channels`, { token })).body;
      assert.ok(channels.some((c) => c.type === 'voice'));
      const general = channels.find((c) => c.name === 'general');
      const echo = commands.find((c) => c.name === 'echo');
      const cases = [
        [{ commandId: echo.id, rawInput: '/echo merhaba dünya' }, 204],
        [{ commandId: echo.id, rawInput: '/echo' }, 400, 'messages.command_validation_failed'],
        [{ commandId: echo.id, rawInput: '/roll 6' }, 400, 'messages.command_name_mismatch'],
        [{ commandId: 'nope', rawInput: '/nope' }, 404, 'messages.command_target_not_found'],
        [{ rawInput: '/echo hi' }, 400, 'messages.command_selection_required'],
      ];
      for (const [body, status, code] of cases) {
        const answer = await api(demo.origin, `/api/channels/${general.id}/interactions/commands`, {
          method: 'POST',
          token,
          body,
        });
        assert.equal(answer.status, status, JSON.stringify(body));
        if (code) assert.equal(answer.body.code, code);
      }
      const page = await api(demo.origin, `/api/channels/${general.id}/messages?limit=1`, { token });
      assert.equal(page.body.messages[0].content, 'merhaba dünya');
      assert.equal(page.body.messages[0].authorUsername, 'murmika-bot');
      assert.match(demo.output(), /ayse \/ murmika-demo/);
    } finally {
      await demo.stop();
    }
  });
});
