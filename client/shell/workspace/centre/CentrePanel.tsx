// The centre of the server workspace, chosen by the rules in centreView.
import type { Server } from '../../../chat/servers/serverRecords';
import { useServerStore } from '../../../chat/servers/serverStore';
import { useI18n } from '../../../foundation/i18n';
import { ScreenShareView } from '../../../voice/views/ScreenShareView';
import { VoiceChannelView } from '../../../voice/views/VoiceChannelView';
import { useVoiceStore } from '../../../voice/voiceStore';
import { ColumnPlaceholder } from '../ColumnPlaceholder';
import { centreView } from './centreView';
import { ChatView } from './ChatView';
import { channelSubtitle } from './serverFocus';

const NO_CATEGORIES: never[] = [];
const NO_CHANNELS: never[] = [];

export function CentrePanel({ server }: { server: Server }) {
  const { t } = useI18n();
  const channels = useServerStore((state) => state.channels[server.id] ?? NO_CHANNELS);
  const categories = useServerStore((state) => state.categories[server.id] ?? NO_CATEGORIES);
  const activeChannelId = useServerStore((state) => state.activeChannelId);
  const activeTextChannelId = useServerStore((state) => state.activeTextChannelId);
  const watchedShare = useVoiceStore(
    (state) => state.screenShares.find((share) => share.userId === state.activeScreenShareUserId) ?? null,
  );
  const voiceChannelId = useVoiceStore((state) => (state.activeScope === 'channel' ? state.activeChannelId : null));

  const view = centreView({
    channels,
    activeChannelId,
    activeTextChannelId,
    watchingShare: watchedShare !== null,
    voiceChannelId,
  });
  switch (view.kind) {
    case 'share':
      return watchedShare && <ScreenShareView serverId={server.id} channel={view.channel} share={watchedShare} />;
    case 'voice':
      return (
        <VoiceChannelView
          serverId={server.id}
          channel={view.channel}
          subtitle={channelSubtitle(view.channel, categories, channels) ?? t('app.page.serverFocusDefault')}
        />
      );
    case 'chat':
      return <ChatView server={server} channel={view.channel} />;
    case 'waiting':
      return (
        <ColumnPlaceholder
          kicker={t('app.page.channelContent.readyKicker')}
          title={t('app.page.channelContent.waitingTitle')}
          body={t('app.page.channelContent.waitingBody')}
        />
      );
  }
}
