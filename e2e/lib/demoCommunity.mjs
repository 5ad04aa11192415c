// Where things are in the demo community the service seeds with --demo.

import { api } from './accounts.mjs';

/** The demo server and its voice channel, as seen by the member whose token is given. */
export async function demoVoiceChannel(origin, token) {
  const servers = await api(origin, '/api/servers', { token });
  const serverId = servers.body[0].id;
  const channels = await api(origin, `/api/servers/${serverId}/channels`, { token });
  const channel = channels.body.find((c) => c.type === 'voice');
  return { serverId, channelId: channel.id };
}

/** The demo server's text channels by name (`general`, `design`, ...), as the member sees them. */
export async function demoTextChannels(origin, token) {
  const servers = await api(origin, '/api/servers', { token });
  const channels = await api(origin, `/api/servers/${servers.body[0].id}/channels`, { token });
  return Object.fromEntries(channels.body.filter((c) => c.type === 'text').map((c) => [c.name, c]));
}
