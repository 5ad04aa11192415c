// The four states a timeline row shows: own message, full header or continuation, highlighted,
// recent unread. Computed per rendered row (the window draws only the visible ones), never for
// the whole history at once.
import { showsFullHeader } from '../headerGrouping';
import type { AnyMessage } from '../messageRecords';
import { isRecentUnread, type UnreadMarkers } from '../recentUnread';

export interface RowState {
  own: boolean;
  showsHeader: boolean;
  highlighted: boolean;
  recentUnread: boolean;
}

export interface RowContext {
  kind: 'channel' | 'conversation';
  currentUserId: string | null;
  highlightedId: string | null;
  /** Channel read markers; conversations have none. */
  markers: UnreadMarkers | null;
}

export function rowState(messages: readonly AnyMessage[], index: number, context: RowContext): RowState {
  const message = messages[index];
  const own = context.currentUserId !== null && message.authorId === context.currentUserId;
  if (context.kind === 'conversation') {
    // Conversations show every header and know no unread marking or jumps.
    return { own, showsHeader: true, highlighted: false, recentUnread: false };
  }
  return {
    own,
    showsHeader: showsFullHeader(messages, index),
    highlighted: context.highlightedId !== null && message.id === context.highlightedId,
    recentUnread: context.markers !== null && isRecentUnread(message, context.markers),
  };
}
