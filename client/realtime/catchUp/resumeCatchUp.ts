// After the connection comes back, the channel and conversation on screen fetch what was posted
// while it was down: the newest page, then older pages until the oldest fetched message is one
// already held, so a gap longer than one page is bridged too. Messages are merged by id (edits and deletions
// take the page's copy) and land in their place by time, even behind live ones that came first.
// A gap too long to bridge replaces the history with the newest pages; scrolling up loads the
// rest, so nothing is ever shown with a hole in it. Unread counts of the server on screen are
// reloaded, since messages of the gap never arrived as events.
import type { ChannelMessage, ConversationMessage } from '../../account/records';

/** Pages fetched backwards at most before giving up on bridging a gap. */
export const MAX_CATCH_UP_PAGES = 20;

export interface MessagePageSlice<M> {
  messages: readonly M[];
  hasMore: boolean;
}

interface MessageSink<M> {
  hasMessage(scopeId: string, messageId: string): boolean;
  /** True when anything of the scope is held (otherwise there is no gap to bridge). */
  holdsMessages(scopeId: string): boolean;
  appendMessage(message: M): void;
  updateMessage(message: M): void;
  /** Replaces the scope's history with a page run (oldest first). */
  replaceMessages(scopeId: string, messages: readonly M[], hasMore: boolean): void;
}

export interface CatchUpDependencies {
  onScreen(): { channelId: string | null; conversationId: string | null; serverId: string | null };
  /** A page of the channel, newest first when `before` is null, else older than that id. */
  channelPage(channelId: string, before: string | null): Promise<MessagePageSlice<ChannelMessage>>;
  conversationPage(conversationId: string, before: string | null): Promise<MessagePageSlice<ConversationMessage>>;
  channelMessages(): MessageSink<ChannelMessage> | undefined;
  conversationMessages(): MessageSink<ConversationMessage> | undefined;
  /** Reloads the unread counts of a server's channels. */
  reloadReadStates(serverId: string): Promise<void>;
  warn(message: string, error?: unknown): void;
}

async function catchUp<M extends { id: string }>(
  sink: MessageSink<M> | undefined,
  scopeId: string,
  fetchPage: (before: string | null) => Promise<MessagePageSlice<M>>,
  inScope: (message: M) => boolean,
): Promise<void> {
  if (!sink) return;
  let run: M[] = [];
  let hasMore = true;
  let before: string | null = null;
  // Bridged once the oldest fetched message is one held from before: everything after it is in
  // the run. (Any held message would not do: live ones that came first sit after the gap.)
  const bridged = () => !sink.holdsMessages(scopeId) || (run.length > 0 && sink.hasMessage(scopeId, run[0].id));
  for (let pages = 0; pages < MAX_CATCH_UP_PAGES && hasMore; pages += 1) {
    const page = await fetchPage(before);
    const messages = page.messages.filter(inScope);
    run = [...messages, ...run];
    hasMore = page.hasMore && messages.length > 0;
    if (bridged() || run.length === 0) break;
    before = run[0].id;
  }
  if (!bridged()) {
    sink.replaceMessages(scopeId, run, hasMore);
    return;
  }
  for (const message of run) {
    if (sink.hasMessage(scopeId, message.id)) sink.updateMessage(message);
    else sink.appendMessage(message);
  }
}

export async function catchUpAfterResume(deps: CatchUpDependencies): Promise<void> {
  const { channelId, conversationId, serverId } = deps.onScreen();
  const work: Promise<void>[] = [];
  if (channelId !== null) {
    work.push(
      catchUp(
        deps.channelMessages(),
        channelId,
        (before) => deps.channelPage(channelId, before),
        (message) => message.channelId === channelId,
      ),
    );
  }
  if (conversationId !== null) {
    work.push(
      catchUp(
        deps.conversationMessages(),
        conversationId,
        (before) => deps.conversationPage(conversationId, before),
        (message) => message.conversationId === conversationId,
      ),
    );
  }
  if (serverId !== null) work.push(deps.reloadReadStates(serverId));
  const outcomes = await Promise.allSettled(work);
  for (const outcome of outcomes) {
    if (outcome.status === 'rejected') deps.warn('[signalr] catching up after reconnect failed', outcome.reason);
  }
}
