// The chat view's header: "#", name, topic or the server's focus line, search, pins, member count.
import type { Channel, Server } from '../../../chat/servers/serverRecords';
import { useServerStore } from '../../../chat/servers/serverStore';
import { useI18n } from '../../../foundation/i18n';
import { channelSubtitle } from './serverFocus';

const NO_CATEGORIES: never[] = [];
const NO_CHANNELS: never[] = [];

export function ChatHeader({ server, channel }: { server: Server; channel: Channel }) {
  const { t } = useI18n();
  const categories = useServerStore((state) => state.categories[server.id] ?? NO_CATEGORIES);
  const channels = useServerStore((state) => state.channels[server.id] ?? NO_CHANNELS);
  const memberCount = useServerStore((state) => state.members[server.id]?.length ?? server.memberCount);
  const subtitle = channelSubtitle(channel, categories, channels) ?? t('app.page.serverFocusDefault');

  return (
    <header className="chat-header" data-testid="chat-header">
      <div className="chat-header__title">
        <span className="chat-header__hash" aria-hidden="true">
          #
        </span>
        <h1 className="chat-header__name">{channel.name}</h1>
        <p className="chat-header__topic" title={subtitle}>
          {subtitle}
        </p>
      </div>
      <div className="chat-header__tools">
        {/* Search and pins open their panels in a later release; they are shown, not yet active. */}
        <input
          type="search"
          className="chat-header__search"
          placeholder={t('chat.search.placeholder')}
          aria-label={t('chat.search.placeholder')}
          disabled
        />
        <button type="button" className="chat-header__tool" aria-label={t('chat.pins.title')} title={t('chat.pins.title')} aria-pressed={false} disabled>
          <svg viewBox="0 0 24 24" aria-hidden="true" focusable="false">
            <path d="M9 3h6l-1 6 4 4H6l4-4-1-6Zm3 10v8" fill="none" stroke="currentColor" strokeWidth="1.7" strokeLinejoin="round" />
          </svg>
        </button>
        <span className="chat-header__members">{t('common.membersCount', { count: memberCount })}</span>
      </div>
    </header>
  );
}
