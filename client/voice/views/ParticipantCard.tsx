// One person on the voice stage: avatar on their colour, name, state word and a short note.
import { useAuthStore } from '../../account/session';
import { useI18n } from '../../foundation/i18n';
import type { VoiceParticipant } from '../../account/records/voiceParticipant';
import { LiveBadge } from './LiveBadge';
import { avatarColour, showsSpeaking } from './rosterRules';

export function ParticipantCard({
  person,
  locallyMuted,
  memberAvatar,
}: {
  person: VoiceParticipant;
  locallyMuted: boolean;
  memberAvatar: string | null;
}) {
  const { t } = useI18n();
  const user = useAuthStore((state) => state.user);
  const ownAvatar = user && user.id === person.userId ? user.avatarUrl : null;
  const avatar = person.avatarUrl ?? memberAvatar ?? ownAvatar;
  const speaking = showsSpeaking(person, locallyMuted);
  const state = speaking
    ? 'voice.view.stateSpeaking'
    : locallyMuted
      ? 'voice.view.stateLocallyMuted'
      : person.isMuted
        ? 'voice.view.stateMicOff'
        : 'voice.view.stateReady';
  const note = locallyMuted
    ? 'voice.view.noteOnlyYouMuted'
    : person.isMuted
      ? 'voice.view.noteMicOff'
      : 'voice.view.noteLineOpen';
  return (
    <li
      className={speaking ? 'voice-card voice-card--speaking' : 'voice-card'}
      data-testid={`voice-card-${person.userId}`}
      data-speaking={speaking}
    >
      <span className="voice-card__avatar" style={{ backgroundColor: avatarColour(person.userId) }} aria-hidden="true">
        {avatar ? <img src={avatar} alt="" /> : (Array.from(person.displayName)[0] ?? '').toUpperCase()}
      </span>
      <span className="voice-card__name">{person.displayName}</span>
      {person.isScreenSharing && <LiveBadge userId={person.userId} />}
      <span className="voice-card__state">{t(state)}</span>
      <span className="voice-card__note">{t(note)}</span>
    </li>
  );
}
