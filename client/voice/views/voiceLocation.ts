// Where the user's voice session is, as the user panel names it.
import type { Channel, ConversationSummary, Server } from '../../account/records';
import type { VoiceState } from '../voiceStore';

export interface VoiceLocation {
  serverName: string | null;
  channelName: string;
}

const CALL_FALLBACK = 'Sesli sohbet';

export function voiceLocation(
  voice: Pick<VoiceState, 'activeScope' | 'activeChannelId' | 'activeConversationId'>,
  servers: readonly Server[],
  channelsByServer: Readonly<Record<string, readonly Channel[] | undefined>>,
  conversations: Readonly<Record<string, ConversationSummary | undefined>>,
): VoiceLocation | null {
  if (voice.activeScope === 'conversation' && voice.activeConversationId !== null) {
    const summary = conversations[voice.activeConversationId];
    const name = summary?.name?.trim();
    const members = summary?.members
      .slice(0, 3)
      .map((member) => member.displayName)
      .join(', ');
    return { serverName: null, channelName: name || members || CALL_FALLBACK };
  }
  if (voice.activeChannelId === null) return null;
  for (const server of servers) {
    const channel = channelsByServer[server.id]?.find(
      (entry) => entry.id === voice.activeChannelId && entry.type === 'voice',
    );
    if (channel) return { serverName: server.name, channelName: channel.name };
  }
  return null;
}

export function voiceLocationText(location: VoiceLocation): string {
  return location.serverName ? `${location.serverName} / ${location.channelName}` : location.channelName;
}
