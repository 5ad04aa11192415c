// The database restarting under a running service: the request that meets the cut connection
// answers 503 common.database_unavailable, the next ones work again without restarting the
// service, and history holds exactly the messages that were answered 201.

import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { api, registerUser } from '../lib/accounts.mjs';
import { postgresMissing, startPostgres } from '../lib/postgres.mjs';
import { startService } from '../lib/service.mjs';

const missing = postgresMissing();

describe('the database restarting under the service', { skip: missing ?? false }, () => {
  let postgres;
  let service;

  before(async () => {
    postgres = await startPostgres();
    service = await startService({ database: postgres.createDatabase() });
  });

  after(async () => {
    await service?.stop();
    await postgres?.stop();
  });

  it('answers 503 while the connection is cut and recovers with nothing half-written', async () => {
    const owner = await registerUser(service.origin);
    const created = await api(service.origin, '/api/servers', {
      method: 'POST',
      token: owner.accessToken,
      body: { name: 'Restart' },
    });
    assert.equal(created.status, 201);
    const channels = await api(service.origin, `/api/servers/${created.body.id}/channels`, {
      token: owner.accessToken,
    });
    const path = `/api/channels/${channels.body.find((c) => c.type === 'text').id}/messages`;
    const send = (content) =>
      api(service.origin, path, { method: 'POST', token: owner.accessToken, body: { content, nonce: content } });
    assert.equal((await send('before')).status, 201);

    postgres.restart();
    const answered = [];
    for (let i = 0; i < 5; i += 1) answered.push({ content: `after ${i}`, status: (await send(`after ${i}`)).status });
    assert.equal(answered[0].status, 503, JSON.stringify(answered));
    assert.ok(
      answered.every((a) => a.status === 503 || a.status === 201),
      JSON.stringify(answered),
    );
    assert.equal(answered.at(-1).status, 201, JSON.stringify(answered));

    const page = await api(service.origin, `${path}?limit=50`, { token: owner.accessToken });
    assert.equal(page.status, 200);
    const stored = page.body.messages.map((m) => m.content).sort();
    const expected = ['before', ...answered.filter((a) => a.status === 201).map((a) => a.content)].sort();
    assert.deepEqual(stored, expected);
  });
});
