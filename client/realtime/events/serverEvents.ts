// Server structure and membership events: reload a changed server, drop one the user lost, and
// keep the user's own moderation state in the member lists.
import { asPayload, idField, textField } from './hubPayloads';
import type { HubEventContext, HubEventHandler } from './hubEventContext';

/** Reloads the server; when it is the one on screen, a vanished channel falls back to the first text channel. */
async function refreshServer(context: HubEventContext, serverId: string): Promise<void> {
  const servers = context.targets().servers;
  if (!servers) return;
  try {
    await servers.reloadServer(serverId);
  } catch (error) {
    context.warn('[signalr] server refresh failed', error);
    return;
  }
  // Channels of another server are never this server's: only the server on screen is settled.
  if (servers.activeServerId() !== serverId) return;
  const channels = servers.channelsOf(serverId);
  const textChannels = channels.filter((channel) => channel.type === 'text');
  const fallback = textChannels[0]?.id ?? null;
  const activeText = servers.activeTextChannelId();
  if (activeText !== null && !textChannels.some((channel) => channel.id === activeText)) {
    servers.selectTextChannel(fallback);
  }
  const active = servers.activeChannelId();
  if (active !== null && !channels.some((channel) => channel.id === active)) {
    servers.selectChannel(fallback);
  }
}

export const onServerChanged: HubEventHandler = (context, payload) => {
  const event = asPayload(payload);
  const serverId = event && idField(event, 'serverId');
  if (serverId) void refreshServer(context, serverId);
};

/** Why the user lost a server, as the notice tells it. */
export type ServerLoss = 'removed' | 'banned' | 'deleted';

const LOSS_NOTICES: Record<ServerLoss, string> = {
  removed: 'signalr.serverRemovedNotice',
  banned: 'signalr.serverBannedNotice',
  deleted: 'signalr.serverDeletedNotice',
};

/**
 * The user is no longer in the server: leave its voice room and groups, forget everything held,
 * and say so, naming the server. A server already gone from the list (the user left or deleted it
 * here) vanishes without a word.
 */
export function dropServer(context: HubEventContext, serverId: string, loss: ServerLoss = 'removed'): void {
  const { servers, voice, voiceSession, notices } = context.targets();
  const name = servers?.serverName(serverId) ?? null;
  const channelIds = new Set((servers?.channelsOf(serverId) ?? []).map((channel) => channel.id));
  const voiceChannelId = voice.activeScope() === 'channel' ? voice.activeChannelId() : null;
  if (voiceChannelId !== null && channelIds.has(voiceChannelId) && voiceSession) {
    void voiceSession.leaveVoice().catch((error: unknown) => context.warn('[signalr] leaving voice failed', error));
  }
  for (const channelId of new Set([servers?.activeChannelId(), servers?.activeTextChannelId()])) {
    if (channelId && channelIds.has(channelId)) void context.subscriptions.leaveChannel(channelId);
  }
  void context.subscriptions.leaveServer(serverId);
  servers?.removeServer(serverId);
  if (name !== null) notices.info(context.translate(LOSS_NOTICES[loss], { server: name }));
}

export const onServerRemoved: HubEventHandler = (context, payload) => {
  const event = asPayload(payload);
  const serverId = event && idField(event, 'serverId');
  if (serverId) dropServer(context, serverId, textField(event, 'reason') === 'deleted' ? 'deleted' : 'removed');
};

export const onServerBanStateChanged: HubEventHandler = (context, payload) => {
  const event = asPayload(payload);
  if (!event) return;
  const serverId = idField(event, 'serverId');
  const userId = idField(event, 'userId');
  if (!serverId || event.isActive !== true || userId === null) return;
  if (userId !== context.targets().auth.currentUserId()) return;
  dropServer(context, serverId, 'banned');
};

export const onPlatformAccessRevoked: HubEventHandler = (context) => {
  void context
    .targets()
    .auth.logout()
    .catch((error: unknown) => context.warn('[signalr] sign-out after revocation failed', error));
};

export const onServerMuteStateChanged: HubEventHandler = (context, payload) => {
  const event = asPayload(payload);
  const serverId = event && idField(event, 'serverId');
  if (!event || !serverId || typeof event.isMuted !== 'boolean') return;
  const { servers, voiceSession, auth } = context.targets();
  const me = auth.currentUserId();
  if (me) servers?.updateMemberMute(serverId, me, event.isMuted);
  voiceSession?.applyServerMute(serverId, event.isMuted);
};

export const onServerTextMuteStateChanged: HubEventHandler = (context, payload) => {
  const event = asPayload(payload);
  const serverId = event && idField(event, 'serverId');
  if (!event || !serverId || typeof event.isTextMuted !== 'boolean') return;
  const me = context.targets().auth.currentUserId();
  if (me) context.targets().servers?.updateMemberTextMute(serverId, me, event.isTextMuted);
};

export const onServerTimeoutStateChanged: HubEventHandler = (context, payload) => {
  const event = asPayload(payload);
  if (!event) return;
  const serverId = idField(event, 'serverId');
  const userId = idField(event, 'userId');
  if (!serverId || !userId) return;
  context.targets().servers?.updateMemberTimeout(serverId, userId, textField(event, 'timedOutUntil'));
};
