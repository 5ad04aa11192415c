// A screen share being watched in this server's voice channel; the video view arrives with voice.
import type { Channel } from '../../../chat/servers/serverRecords';
import { useI18n } from '../../../foundation/i18n';

export function ShareViewPlaceholder({ channel }: { channel: Channel }) {
  const { t } = useI18n();
  return (
    <div className="centre-card" data-testid="share-view">
      <p className="centre-card__kicker">{t('voice.screenShareView.liveKicker')}</p>
      <h1 className="centre-card__title">{channel.name}</h1>
      <p className="centre-card__body">{t('voice.screenShareView.waitingBody')}</p>
    </div>
  );
}
