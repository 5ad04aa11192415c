// A voice channel chosen in the panel: its name and line; the stage itself arrives with voice.
import type { Channel } from '../../../chat/servers/serverRecords';
import { useI18n } from '../../../foundation/i18n';

export function VoiceChannelPlaceholder({ channel, subtitle, connected }: { channel: Channel; subtitle: string; connected: boolean }) {
  const { t } = useI18n();
  return (
    <div className="centre-card" data-testid="voice-view">
      <p className="centre-card__kicker">{t('voice.view.kicker')}</p>
      <h1 className="centre-card__title">{channel.name}</h1>
      <p className="centre-card__body">{subtitle}</p>
      <span className={connected ? 'centre-card__chip centre-card__chip--live' : 'centre-card__chip'}>
        {t(connected ? 'voice.view.liveChip' : 'voice.view.idleChip')}
      </span>
    </div>
  );
}
