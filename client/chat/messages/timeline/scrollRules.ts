// When the message window loads older pages, counts as scrolled to its end, and follows new
// messages. Pure decisions on scroll metrics, so the window's behaviour can be checked without
// a layout engine.

/** Scrolled closer than this to the top, the window asks for the older page. */
export const OLDER_PAGE_THRESHOLD_PX = 100;
/** Closer than this to the end, the window counts as at the bottom and follows new messages. */
export const BOTTOM_THRESHOLD_PX = 120;
/** How long a message stays highlighted after a jump. */
export const HIGHLIGHT_DURATION_MS = 2600;

export interface ScrollMetrics {
  scrollTop: number;
  scrollHeight: number;
  clientHeight: number;
}

export function isAtBottom(metrics: ScrollMetrics): boolean {
  return metrics.scrollHeight - metrics.scrollTop - metrics.clientHeight < BOTTOM_THRESHOLD_PX;
}

/**
 * The at-bottom flag the window publishes: an empty history that is not loading has nothing
 * left to read, so it counts as at the bottom whatever the metrics say.
 */
export function viewportAtBottom(metrics: ScrollMetrics, messageCount: number, loading: boolean): boolean {
  if (messageCount === 0) return !loading;
  return isAtBottom(metrics);
}

export interface OlderPageState {
  loading: boolean;
  hasMore: boolean;
  oldestId: string | null | undefined;
}

export function wantsOlderPage(scrollTop: number, state: OlderPageState): boolean {
  return scrollTop < OLDER_PAGE_THRESHOLD_PX && !state.loading && state.hasMore && Boolean(state.oldestId);
}

export type TimelineKind = 'channel' | 'conversation';

export interface TimelineChange {
  kind: TimelineKind;
  /** The flag as it stood before the change (the last scroll event's reading). */
  wasAtBottom: boolean;
  highlightedId: string | null;
  /** The change put an older page in front; its anchoring keeps the reader's place instead. */
  olderPageArrived: boolean;
}

/**
 * Whether the window scrolls to its end after its message count or highlight changed. A channel
 * follows only when the reader was at the end and nothing is highlighted; a conversation always
 * follows except when an older page arrived.
 */
export function followsChange(change: TimelineChange): boolean {
  if (change.olderPageArrived) return false;
  if (change.kind === 'conversation') return true;
  return change.wasAtBottom && change.highlightedId === null;
}

export interface FollowState {
  /** Pixels between the window's bottom edge and the end of the list. */
  distanceToEnd: number;
  /** Height of the window. */
  viewportHeight: number;
  /** A previous scroll to the end has not settled yet. */
  followInFlight: boolean;
}

/**
 * How the window moves to its end when it follows. Only a short, fresh step glides; a smooth
 * scroll restarted while messages keep arriving never gets anywhere (each restart begins slowly
 * again), so a burst or a long way to go jumps and keeps the newest rows in view.
 */
export function followBehavior(state: FollowState): 'auto' | 'smooth' {
  if (state.followInFlight) return 'auto';
  return state.distanceToEnd <= state.viewportHeight ? 'smooth' : 'auto';
}
