// What an empty channel shows instead of a list.
import { useI18n } from '../../../foundation/i18n';

export function EmptyChannelCard() {
  const { t } = useI18n();
  return (
    <section className="empty-channel-card">
      <p className="empty-channel-card__kicker">{t('chat.empty.kicker')}</p>
      <h2 className="empty-channel-card__title">{t('chat.empty.title')}</h2>
      <p className="empty-channel-card__body">{t('chat.empty.body')}</p>
    </section>
  );
}
