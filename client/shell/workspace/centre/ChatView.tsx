// A text channel on screen: header, timeline, typing line and composer, with files droppable
// onto it. The timeline joins the channel's hub group while it is shown.
import { useMemo } from 'react';
import { ChannelComposer } from '../../../chat/composer/views/ChannelComposer';
import { FileDropZone } from '../../../chat/composer/views/FileDropZone';
import { TypingLine } from '../../../chat/composer/views/TypingLine';
import type { MessageScope } from '../../../chat/messages/messageScope';
import { MessageWindow } from '../../../chat/messages/views/MessageWindow';
import type { Channel, Server } from '../../../chat/servers/serverRecords';
import { AuthorOverlays } from '../../../chat/members/views/AuthorOverlays';
import { ChatHeader } from './ChatHeader';
import { PinsPanel } from '../../../chat/pins/views/PinsPanel';
import { SearchPanel } from '../../../chat/search/views/SearchPanel';

export function ChatView({ server, channel }: { server: Server; channel: Channel }) {
  const scope = useMemo<MessageScope>(
    () => ({ kind: 'channel', serverId: server.id, channelId: channel.id }),
    [server.id, channel.id],
  );

  return (
    <div className="chat-view">
      <ChatHeader server={server} channel={channel} />
      {/* Keyed by channel: each channel starts with its own timeline and composer state. */}
      <FileDropZone key={channel.id} channelId={channel.id}>
        <div className="chat-view__frame">
          <MessageWindow scope={scope} />
          <TypingLine scope={scope} />
          <ChannelComposer serverId={server.id} channelId={channel.id} />
        </div>
        <SearchPanel serverId={server.id} channelId={channel.id} />
        <PinsPanel serverId={server.id} channelId={channel.id} />
      </FileDropZone>
      {/* A message author's popout, menu and moderation dialogs. */}
      <AuthorOverlays />
    </div>
  );
}
