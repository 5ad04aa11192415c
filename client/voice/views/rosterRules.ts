// Who a voice channel shows and in which order: the connected channel shows the live room, others
// their hub-fed list; people who are heard speaking come first. Muted or locally muted people are
// never shown as speaking.
import type { VoiceParticipant } from '../../account/records/voiceParticipant';
import type { VoiceState } from '../voiceStore';

const NOBODY: readonly VoiceParticipant[] = [];

export function channelRoster(
  state: Pick<VoiceState, 'activeScope' | 'activeChannelId' | 'participants' | 'channelParticipants'>,
  channelId: string,
): readonly VoiceParticipant[] {
  if (state.activeScope === 'channel' && state.activeChannelId === channelId) return state.participants;
  return state.channelParticipants[channelId] ?? NOBODY;
}

export function showsSpeaking(person: VoiceParticipant, locallyMuted: boolean): boolean {
  return person.isSpeaking && !person.isMuted && !locallyMuted;
}

/** Stable: speaking people first, everyone else in list order. */
export function speakingFirst(
  people: readonly VoiceParticipant[],
  isLocallyMuted: (userId: string) => boolean,
): VoiceParticipant[] {
  const speaking = (person: VoiceParticipant) => showsSpeaking(person, isLocallyMuted(person.userId));
  return [...people.filter(speaking), ...people.filter((person) => !speaking(person))];
}

/** A locally muted person: anyone but the user in the server's local-mute list. */
export function localMuteCheck(
  localMutedUsersByServer: Readonly<Record<string, readonly string[]>>,
  serverId: string | null,
  currentUserId: string | null,
): (userId: string) => boolean {
  const list = serverId === null ? undefined : localMutedUsersByServer[serverId];
  return (userId) => userId !== currentUserId && (list?.includes(userId) ?? false);
}

const AVATAR_COLOURS = ['#4b8eff', '#5a78c9', '#3f567a', '#6f88c9', '#44629d', '#516ca8'];

/** A stable colour per user id (a 32-bit string hash, kept exact as it grows). */
export function avatarColour(userId: string): string {
  let hash = 0n;
  for (let i = 0; i < userId.length; i += 1) {
    const low = BigInt.asIntN(32, hash);
    hash = BigInt(userId.charCodeAt(i)) + BigInt.asIntN(32, low << 5n) - hash;
  }
  const magnitude = hash < 0n ? -hash : hash;
  return AVATAR_COLOURS[Number(magnitude % 6n)];
}
