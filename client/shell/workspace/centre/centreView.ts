// Which view fills the centre of the server workspace: the first matching rule wins.
import type { Channel } from '../../../chat/servers/serverRecords';

export type CentreView =
  | { kind: 'share'; channel: Channel }
  | { kind: 'voice'; channel: Channel }
  | { kind: 'chat'; channel: Channel }
  | { kind: 'waiting' };

export interface CentreInputs {
  /** The shown server's channels. */
  channels: readonly Channel[];
  activeChannelId: string | null;
  activeTextChannelId: string | null;
  /** Whether the user is watching somebody's screen share. */
  watchingShare: boolean;
  /** The voice channel the user is connected to (channel scope only), if any. */
  voiceChannelId: string | null;
}

export function centreView(inputs: CentreInputs): CentreView {
  const byId = (id: string | null) => (id === null ? undefined : inputs.channels.find((channel) => channel.id === id));

  // A share is only shown for a voice channel of the server on screen.
  const connected = byId(inputs.voiceChannelId);
  if (inputs.watchingShare && connected?.type === 'voice') return { kind: 'share', channel: connected };

  const active = byId(inputs.activeChannelId);
  if (active?.type === 'voice') return { kind: 'voice', channel: active };
  if (active?.type === 'text') return { kind: 'chat', channel: active };

  const text = byId(inputs.activeTextChannelId);
  if (text?.type === 'text') return { kind: 'chat', channel: text };
  return { kind: 'waiting' };
}
