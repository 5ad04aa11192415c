// The chat view's header: "#", name, topic or the server's focus line, search, pins, member count.
import type { Channel, Server } from '../../../chat/servers/serverRecords';
import { useServerStore } from '../../../chat/servers/serverStore';
import { useI18n } from '../../../foundation/i18n';
import { PinsToggle } from '../../../chat/pins/views/PinsToggle';
import { SearchBox } from '../../../chat/search/views/SearchBox';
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
        <SearchBox channelId={channel.id} />
        <PinsToggle channelId={channel.id} />
        <span className="chat-header__members">{t('common.membersCount', { count: memberCount })}</span>
      </div>
    </header>
  );
}
