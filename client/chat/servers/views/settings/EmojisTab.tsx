// The Emojis tab: a form for a new emoji, the server's own emoji (editable) and the external ones
// it can see (read-only).
import { useCallback, useEffect, useState } from 'react';
import { errorMessage } from '../../../../account/api';
import { useI18n } from '../../../../foundation/i18n';
import { toast } from '../../../../ui/toasts/toastStore';
import { EmojiRow } from './EmojiRow';
import type { EmojiCatalog } from './emojiOperations';
import { NewEmojiForm } from './NewEmojiForm';
import { emojiOperations } from './sessionEmojiOperations';

type Catalog = { state: 'loading' } | { state: 'failed' } | { state: 'ready'; catalog: EmojiCatalog };

export function EmojisTab({ serverId }: { serverId: string }) {
  const { t } = useI18n();
  const [catalog, setCatalog] = useState<Catalog>({ state: 'loading' });

  const reload = useCallback(async () => {
    try {
      const loaded = await emojiOperations.load(serverId);
      setCatalog({ state: 'ready', catalog: loaded });
    } catch (error) {
      setCatalog((current) => (current.state === 'ready' ? current : { state: 'failed' }));
      toast.error(errorMessage(error, 'serverSettings.emojisLoadFailed'));
    }
  }, [serverId]);

  useEffect(() => {
    let active = true;
    emojiOperations.load(serverId).then(
      (loaded) => active && setCatalog({ state: 'ready', catalog: loaded }),
      (error: unknown) => {
        if (!active) return;
        setCatalog({ state: 'failed' });
        toast.error(errorMessage(error, 'serverSettings.emojisLoadFailed'));
      },
    );
    return () => {
      active = false;
    };
  }, [serverId]);

  return (
    <div className="emojis-tab">
      <NewEmojiForm serverId={serverId} onCreated={reload} />
      <section className="settings-card" aria-label={t('serverSettings.emojis.catalogTitle')}>
        <h4>{t('serverSettings.emojis.catalogTitle')}</h4>
        <p className="settings-card__body">{t('serverSettings.emojis.catalogBody')}</p>
        {catalog.state === 'loading' && <p role="status">{t('serverSettings.emojis.loading')}</p>}
        {catalog.state === 'failed' && <p className="dialog__error">{t('serverSettings.emojisLoadFailed')}</p>}
        {catalog.state === 'ready' &&
          (catalog.catalog.own.length === 0 ? (
            <p className="settings-card__body">{t('serverSettings.emojis.empty')}</p>
          ) : (
            <ul className="emoji-list">
              {catalog.catalog.own.map((emoji) => (
                <EmojiRow key={emoji.id} serverId={serverId} emoji={emoji} onChanged={reload} />
              ))}
            </ul>
          ))}
      </section>
      {catalog.state === 'ready' && catalog.catalog.external.length > 0 && (
        <section className="settings-card" aria-label={t('serverSettings.emojis.externalTitle')}>
          <h4>{t('serverSettings.emojis.externalTitle')}</h4>
          <p className="settings-card__body">{t('serverSettings.emojis.externalBody')}</p>
          <ul className="emoji-list">
            {catalog.catalog.external.map((emoji) => (
              <EmojiRow key={emoji.id} serverId={serverId} emoji={emoji} />
            ))}
          </ul>
        </section>
      )}
    </div>
  );
}
