// After the connection comes back, the channel and conversation on screen fetch their newest
// page: messages sent or edited while the connection was down are merged in by id, so nothing
// posted during the gap stays missing until the next reload.
import type { ChannelMessage, ConversationMessage } from '../../account/records';

interface MessageSink<M> {
  hasMessage(scopeId: string, messageId: string): boolean;
  appendMessage(message: M): void;
  updateMessage(message: M): void;
}

export interface CatchUpDependencies {
  onScreen(): { channelId: string | null; conversationId: string | null };
  newestChannelPage(channelId: string): Promise<readonly ChannelMessage[]>;
  newestConversationPage(conversationId: string): Promise<readonly ConversationMessage[]>;
  channelMessages(): MessageSink<ChannelMessage> | undefined;
  conversationMessages(): MessageSink<ConversationMessage> | undefined;
  warn(message: string, error?: unknown): void;
}

/** Held messages take the page's copy (edits, deletions); unknown ones are appended in page order. */
function merge<M extends { id: string }>(
  sink: MessageSink<M> | undefined,
  scopeId: string,
  page: readonly M[],
): void {
  if (!sink) return;
  for (const message of page) {
    if (sink.hasMessage(scopeId, message.id)) sink.updateMessage(message);
    else sink.appendMessage(message);
  }
}

export async function catchUpAfterResume(deps: CatchUpDependencies): Promise<void> {
  const { channelId, conversationId } = deps.onScreen();
  const work: Promise<void>[] = [];
  if (channelId !== null) {
    work.push(
      deps.newestChannelPage(channelId).then((page) =>
        merge(
          deps.channelMessages(),
          channelId,
          page.filter((message) => message.channelId === channelId),
        ),
      ),
    );
  }
  if (conversationId !== null) {
    work.push(
      deps.newestConversationPage(conversationId).then((page) =>
        merge(
          deps.conversationMessages(),
          conversationId,
          page.filter((message) => message.conversationId === conversationId),
        ),
      ),
    );
  }
  const outcomes = await Promise.allSettled(work);
  for (const outcome of outcomes) {
    if (outcome.status === 'rejected') deps.warn('[signalr] catching up after reconnect failed', outcome.reason);
  }
}
