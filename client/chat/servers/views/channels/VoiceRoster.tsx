// The people under a voice channel in the channel panel: the live room for the connected channel,
// the hub-fed list for others; speaking people first, with their marks.
import { useMemo } from 'react';
import { useAuthStore } from '../../../../account/session';
import { useParticipantDrag } from '../../../members/views/useParticipantDrag';
import { mayDragParticipant } from '../../../members/voiceMove';
import { useServerStore } from '../../serverStore';
import { useI18n } from '../../../../foundation/i18n';
import { useSettingsStore } from '../../../../foundation/settings/settingsStore';
import type { VoiceParticipant } from '../../../../account/records/voiceParticipant';
import { LiveBadge } from '../../../../voice/views/LiveBadge';
import { useVoiceStore } from '../../../../voice/voiceStore';
import { localMuteCheck, showsSpeaking, speakingFirst } from '../../../../voice/views/rosterRules';

export function VoiceRoster({
  serverId,
  channelId,
  people,
  connected,
}: {
  serverId: string;
  channelId: string;
  people: readonly VoiceParticipant[];
  connected: boolean;
}) {
  const { t } = useI18n();
  const user = useAuthStore((state) => state.user);
  const localMuted = useSettingsStore((state) => state.localMutedUsersByServer);
  const members = useServerStore((state) => state.members[serverId]);
  const deafened = useVoiceStore((state) => state.isDeafened);
  const server = useServerStore((state) => state.servers.find((entry) => entry.id === serverId));
  const roles = useServerStore((state) => state.roles[serverId]);
  const startDrag = useParticipantDrag(serverId, channelId);
  const isLocallyMuted = useMemo(
    () => localMuteCheck(localMuted, serverId, user?.id ?? null),
    [localMuted, serverId, user],
  );
  const ordered = useMemo(() => speakingFirst(people, isLocallyMuted), [people, isLocallyMuted]);
  if (ordered.length === 0) return null;

  return (
    <ul className="voice-roster" data-testid={`voice-roster`}>
      {ordered.map((person) => {
        const member = members?.find((entry) => entry.userId === person.userId);
        const locallyMuted = isLocallyMuted(person.userId);
        const speaking = connected && showsSpeaking(person, locallyMuted);
        const draggable =
          server !== undefined &&
          mayDragParticipant(
            {
              server,
              roles: roles ?? [],
              currentUserId: user?.id ?? null,
              me: members?.find((entry) => entry.userId === user?.id),
            },
            member,
          );
        const avatar = person.avatarUrl ?? member?.avatarUrl ?? (user?.id === person.userId ? user.avatarUrl : null);
        const mark = (title: string, className = 'voice-roster__state') => (
          <span className={className} title={title} aria-label={title} role="img">
            ●
          </span>
        );
        return (
          <li
            key={person.userId}
            className={speaking ? 'voice-roster__person voice-roster__person--speaking' : 'voice-roster__person'}
            data-testid={`voice-roster-${person.userId}`}
            data-speaking={speaking}
            data-draggable={draggable || undefined}
            onPointerDown={draggable ? (event) => startDrag(event, person.userId) : undefined}
          >
            {avatar ? (
              <img className="voice-roster__avatar" src={avatar} alt="" />
            ) : (
              <span className="voice-roster__avatar" aria-hidden="true">
                {(Array.from(person.displayName)[0] ?? '').toUpperCase()}
              </span>
            )}
            <span className="voice-roster__name">{person.displayName}</span>
            {member?.isBot && <span className="voice-roster__badge">{t('common.botBadge')}</span>}
            {connected && person.isScreenSharing && <LiveBadge userId={person.userId} />}
            {connected &&
              member?.isMuted &&
              mark(t('channelSidebar.voice.serverMuted'), 'voice-roster__state voice-roster__state--danger')}
            {connected && !member?.isMuted && person.isMuted && mark(t('channelSidebar.voice.micOff'))}
            {connected && deafened && person.userId === user?.id && mark(t('channelSidebar.voice.selfDeafened'))}
            {connected && locallyMuted && mark(t('channelSidebar.voice.localMutedTitle'))}
          </li>
        );
      })}
    </ul>
  );
}
