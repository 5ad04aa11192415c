// The scrolling timeline of one channel or conversation. Each channel or conversation gets its
// own window instance, so its local state (scroll mode, acknowledgements, highlight timer) never
// leaks into the next one.
import { ConversationMessageWindow } from '../../conversations/views/ConversationMessageWindow';
import type { MessageScope } from '../messageScope';
import { ChannelMessageWindow } from './ChannelMessageWindow';
import { ImagePreviewHost } from './ImagePreviewDialog';
import './MessageWindow.css';

export function MessageWindow({ scope }: { scope: MessageScope }) {
  return (
    <div className="message-window" data-scope={scope.kind}>
      {scope.kind === 'channel' ? (
        <ChannelMessageWindow key={scope.channelId} serverId={scope.serverId} channelId={scope.channelId} />
      ) : (
        <ConversationMessageWindow key={scope.conversationId} conversationId={scope.conversationId} />
      )}
      <ImagePreviewHost />
    </div>
  );
}
