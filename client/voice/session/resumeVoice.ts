// Rejoining the room a reloaded document was in, once the workspace has loaded its servers and
// conversations and started the hub. A record whose room is no longer reachable stays as it is
// and joins nothing; a resumed join that fails removes it like any failed join.
import type { ConversationSummary, Server } from '../../account/records';
import type { VoiceResumeRecord } from './resumeRecord';

export interface ResumeSteps {
  openServer(serverId: string): Promise<void>;
  voiceChannelIds(serverId: string): readonly string[];
  selectVoiceChannel(channelId: string): void;
  openConversationCall(conversationId: string): void;
}

export async function resumeVoiceSession(
  record: VoiceResumeRecord | null,
  loaded: { servers: readonly Server[]; conversations: readonly ConversationSummary[] },
  steps: ResumeSteps,
): Promise<boolean> {
  if (!record) return false;
  if (record.scope === 'conversation') {
    if (!loaded.conversations.some((conversation) => conversation.id === record.roomId)) return false;
    steps.openConversationCall(record.roomId);
    return true;
  }
  const serverId = record.serverId;
  if (serverId === null || !loaded.servers.some((server) => server.id === serverId)) return false;
  await steps.openServer(serverId);
  if (!steps.voiceChannelIds(serverId).includes(record.roomId)) return false;
  steps.selectVoiceChannel(record.roomId);
  return true;
}
