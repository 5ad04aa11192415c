// The voice stage of a voice channel: header with the live chip and Leave, the participants as
// cards with speaking highlights, or the Join button when the user is elsewhere.
import { useAuthStore } from '../../account/session';
import type { Channel } from '../../account/records';
import { useI18n } from '../../foundation/i18n';
import { useSettingsStore } from '../../foundation/settings/settingsStore';
import { useVoiceCommunity } from '../voiceCommunity';
import { joinVoiceChannel, leaveVoiceChannelFromView } from '../voiceActions';
import { useVoiceStore } from '../voiceStore';
import { localMuteCheck } from './rosterRules';
import { ParticipantCard } from './ParticipantCard';
import './voiceViews.css';

export interface VoiceChannelViewProps {
  serverId: string;
  channel: Channel;
  subtitle: string;
}

export function VoiceChannelView({ serverId, channel, subtitle }: VoiceChannelViewProps) {
  const { t } = useI18n();
  const connected = useVoiceStore((state) => state.activeScope === 'channel' && state.activeChannelId === channel.id);
  const connecting = useVoiceStore((state) => state.connecting);
  const reconnecting = useVoiceStore((state) => state.lineState !== 'open');
  const participants = useVoiceStore((state) => state.participants);
  const userId = useAuthStore((state) => state.user?.id ?? null);
  const localMuted = useSettingsStore((state) => state.localMutedUsersByServer);
  const members = useVoiceCommunity((state) => state.members[serverId]);
  const isLocallyMuted = localMuteCheck(localMuted, serverId, userId);
  const chip =
    connected && reconnecting
      ? 'voice.view.chipReconnecting'
      : connecting
        ? 'voice.view.chipConnecting'
        : connected
          ? 'voice.view.chipConnected'
          : 'voice.view.chipReady';

  return (
    <section className="voice-stage" data-testid="voice-view" aria-label={channel.name}>
      <header className="voice-stage__header">
        <div>
          <p className="voice-stage__kicker">{t('voice.view.kicker')}</p>
          <h1 className="voice-stage__title">{channel.name}</h1>
          <p className="voice-stage__subtitle">{subtitle}</p>
        </div>
        <span className={connected ? 'voice-chip voice-chip--live' : 'voice-chip'}>
          {t(connected ? 'voice.view.liveChip' : 'voice.view.idleChip')}
        </span>
        {connected && (
          <button type="button" className="voice-button voice-button--danger" title={t('voice.view.leave')} onClick={() => void leaveVoiceChannelFromView(serverId)}>
            {t('voice.view.leave')}
          </button>
        )}
      </header>
      <div className="voice-stage__body">
        <section className="voice-stage__participants" aria-label={t('voice.view.participantsTitle')}>
          <div className="voice-stage__section-head">
            <h2>{t('voice.view.participantsTitle')}</h2>
            <span className={connected && reconnecting ? 'voice-chip voice-chip--warning' : 'voice-chip'} data-testid="voice-line-chip">
              {t(chip)}
            </span>
          </div>
          <p className="voice-stage__line">
            {connected ? t('voice.view.participantsConnected', { count: participants.length }) : t('voice.view.participantsPending')}
          </p>
          {connected && participants.length > 0 ? (
            <ul className="voice-cards">
              {participants.map((person) => (
                <ParticipantCard
                  key={person.userId}
                  person={person}
                  locallyMuted={isLocallyMuted(person.userId)}
                  memberAvatar={members?.find((member) => member.userId === person.userId)?.avatarUrl ?? null}
                />
              ))}
            </ul>
          ) : (
            <div className="voice-empty">
              <p className="voice-stage__kicker">{t('voice.view.emptyKicker')}</p>
              <h3>{t(connected ? 'voice.view.emptyAlone' : 'voice.view.emptyReady')}</h3>
              <p>{t(connected ? 'voice.view.emptyJoined' : 'voice.view.emptyIdle')}</p>
            </div>
          )}
        </section>
        <aside className="voice-stage__side">
          {connected ? (
            <div className="voice-note">
              <p className="voice-stage__kicker">{t('voice.view.controlsKicker')}</p>
              <h3>{t('voice.view.controlsTitle')}</h3>
              <p>{t('voice.view.controlsBody')}</p>
            </div>
          ) : (
            <button type="button" className="voice-button voice-button--primary" disabled={connecting} onClick={() => void joinVoiceChannel(channel.id)}>
              {t(connecting ? 'voice.view.joining' : 'voice.view.join')}
            </button>
          )}
        </aside>
      </div>
    </section>
  );
}
