// The voice operations views and other areas call. Joining loads the session on first use; the
// others act only on a loaded session, because without one no room is active.
import { t } from '../foundation/i18n';
import { useToastStore } from '../ui/toasts/toastStore';
import { loadedVoiceSession, loadVoiceSession } from './session/loadVoiceSession';
import { voiceCommunity } from './voiceCommunity';
import { useVoiceStore } from './voiceStore';

async function withLoadedSession(
  failureKey: string,
  run: (session: Awaited<ReturnType<typeof loadVoiceSession>>) => Promise<void>,
) {
  let session;
  try {
    session = await loadVoiceSession();
  } catch (error) {
    console.warn('[voice] join failed', error);
    useToastStore.getState().error(t(failureKey));
    return;
  }
  await run(session);
}

export const joinVoiceChannel = (channelId: string): Promise<void> =>
  withLoadedSession('voice.service.channelJoinFailed', (session) => session.joinVoiceChannel(channelId));

export const joinConversationVoice = (conversationId: string): Promise<void> =>
  withLoadedSession('voice.service.conversationJoinFailed', (session) => session.joinConversationVoice(conversationId));

export const leaveActiveVoiceSession = async (): Promise<void> => loadedVoiceSession()?.leaveActiveVoiceSession();
export const leaveVoiceChannel = leaveActiveVoiceSession;
export const leaveConversationVoice = leaveActiveVoiceSession;
export const toggleMicrophoneMute = async (): Promise<void> => loadedVoiceSession()?.toggleMicrophoneMute();
export const toggleDeafen = async (): Promise<void> => loadedVoiceSession()?.toggleDeafen();
/** The push-to-talk key went down or up; outside a session only the held state changes. */
export const applyPushToTalkPressed = async (pressed: boolean): Promise<void> => {
  const session = loadedVoiceSession();
  if (session) return session.applyPushToTalkPressed(pressed);
  useVoiceStore.getState().setPushToTalkPressed(pressed);
};
export const startScreenShare = async (silent = false): Promise<void> => loadedVoiceSession()?.startScreenShare(silent);
export const stopScreenShare = async (silent = false): Promise<void> => loadedVoiceSession()?.stopScreenShare(silent);
export const restartScreenShare = async (): Promise<void> => loadedVoiceSession()?.restartScreenShare();
export const syncServerVoiceMuteState = async (serverId: string, isMuted: boolean): Promise<void> =>
  loadedVoiceSession()?.syncServerVoiceMuteState(serverId, isMuted);

export async function refreshConversationVoiceParticipants(conversationId: string): Promise<void> {
  const session = await loadVoiceSession();
  await session.refreshConversationVoiceParticipants(conversationId);
}

export async function pingConversationVoice(conversationId: string): Promise<void> {
  const session = await loadVoiceSession();
  await session.pingConversationVoice(conversationId);
}

/**
 * Leaving from a voice view first puts the server's text channel back on screen: the one last
 * read when it still exists, else the first text channel, else nothing.
 */
export async function leaveVoiceChannelFromView(serverId: string): Promise<void> {
  const servers = voiceCommunity();
  const channels = servers.channels[serverId] ?? [];
  const texts = channels.filter((channel) => channel.type === 'text');
  const previous = texts.find((channel) => channel.id === servers.activeTextChannelId);
  const next = previous ?? [...texts].sort((a, b) => a.position - b.position)[0] ?? null;
  servers.setActiveChannel(next ? next.id : null);
  await leaveVoiceChannel();
}
