// Voice rooms: who joined or left which room, call invitations, and moves ordered by a moderator.
import { voiceParticipantFromRecord } from '../../account/records/voiceParticipant';
import { asPayload, idField, textField, type Payload } from './hubPayloads';
import { reloadConversationSummary } from './friendEvents';
import type { HubEventHandler } from './hubEventContext';

function participantOf(event: Payload, userId: string) {
  return voiceParticipantFromRecord({
    userId,
    displayName: textField(event, 'displayName'),
    avatarUrl: textField(event, 'avatarUrl'),
  });
}

export const onVoiceStateChanged: HubEventHandler = (context, payload) => {
  const event = asPayload(payload);
  if (!event) return;
  const channelId = idField(event, 'channelId');
  const userId = idField(event, 'userId');
  if (!channelId || !userId) return;
  const voice = context.targets().voice;
  const inThisRoom = voice.activeScope() === 'channel' && voice.activeChannelId() === channelId;
  if (event.action === 'joined') {
    const participant = participantOf(event, userId);
    voice.upsertChannelParticipant(channelId, participant);
    if (inThisRoom) voice.addParticipant(participant);
    return;
  }
  voice.removeChannelParticipant(channelId, userId);
  if (inThisRoom) voice.removeParticipant(userId);
};

export const onConversationVoiceStateChanged: HubEventHandler = (context, payload) => {
  const event = asPayload(payload);
  if (!event) return;
  const conversationId = idField(event, 'conversationId');
  const userId = idField(event, 'userId');
  if (!conversationId || !userId) return;
  const voice = context.targets().voice;
  const inThisCall = voice.activeScope() === 'conversation' && voice.activeConversationId() === conversationId;
  if (event.action === 'joined') {
    const participant = participantOf(event, userId);
    voice.upsertConversationParticipant(conversationId, participant);
    if (inThisCall) voice.addParticipant(participant);
    return;
  }
  voice.removeConversationParticipant(conversationId, userId);
  if (inThisCall) voice.removeParticipant(userId);
};

const trimmedOrNull = (value: string | null) => {
  const trimmed = value?.trim() ?? '';
  return trimmed === '' ? null : trimmed;
};

export const onConversationVoicePingReceived: HubEventHandler = (context, payload) => {
  const event = asPayload(payload);
  const conversationId = event && idField(event, 'conversationId');
  if (!event || !conversationId) return;
  const targets = context.targets();
  const actorId = idField(event, 'actorUserId');
  if (actorId !== null && actorId === targets.auth.currentUserId()) return;
  reloadConversationSummary(context, conversationId);
  void targets.voiceSession
    ?.refreshConversationParticipants(conversationId)
    .catch((error: unknown) => context.warn('[signalr] refreshing call participants failed', error));
  const message = context.translate('signalr.voicePingInvite', {
    actor: trimmedOrNull(textField(event, 'actorDisplayName')) ?? context.translate('common.unknown'),
    label: trimmedOrNull(textField(event, 'conversationName')) ?? context.translate('signalr.voicePingDefaultLabel'),
  });
  const session = targets.voiceSession;
  const alreadyInCall =
    targets.voice.activeScope() === 'conversation' && targets.voice.activeConversationId() === conversationId;
  if (!session || alreadyInCall) {
    targets.notices.info(message);
    return;
  }
  // Declining only puts the invitation away; the caller is not told.
  session.ringConversationCall(conversationId, message, [
    { label: context.translate('social.actions.join'), run: () => session.answerConversationCall(conversationId) },
    { label: context.translate('social.actions.decline'), run: () => undefined },
  ]);
};

export const onVoiceChannelMoveRequested: HubEventHandler = (context, payload) => {
  const event = asPayload(payload);
  if (!event) return;
  const from = idField(event, 'fromChannelId');
  const to = idField(event, 'toChannelId');
  const { voice, voiceSession, notices } = context.targets();
  if (!from || !to || !voiceSession) return;
  if (voice.activeScope() !== 'channel' || voice.activeChannelId() !== from) return;
  voiceSession.joinVoiceChannel(to).catch((error: unknown) => {
    context.warn('[signalr] forced voice move failed', error);
    notices.error(context.translate('signalr.voiceMoveFailed'));
  });
};
