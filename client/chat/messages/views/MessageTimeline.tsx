// The scrolling, virtualised list under every message window: only the rows in view (plus a few)
// are in the document, each measured once drawn. It keeps the reader's row in place when an older
// page arrives in front, follows new messages while the reader is at the end, centres a
// highlighted message, and reports where the reader stands after every scroll and change.
import { useVirtualizer } from '@tanstack/react-virtual';
import { useCallback, useEffect, useLayoutEffect, useRef, useState, type ReactNode } from 'react';
import { useI18n } from '../../../foundation/i18n';
import type { AnyMessage } from '../messageRecords';
import { useTimelineKeys } from './useTimelineKeys';
import { followBehavior, followsChange, viewportAtBottom, wantsOlderPage, type TimelineKind } from '../timeline/scrollRules';

/** How the window scrolls when its history first appears: to the end, or not at all (a jump). */
export type OpenMode = 'normal' | 'jump';

export interface MessageTimelineProps<M extends AnyMessage> {
  kind: TimelineKind;
  messages: readonly M[];
  loading: boolean;
  hasMore: boolean;
  oldestId: string | null;
  highlightedId: string | null;
  openMode: OpenMode;
  /** Accessible name of the log (the channel or conversation name). */
  label: string;
  /** Drawn above the first message once the history is fully loaded (conversations). */
  lead?: ReactNode;
  /** Shown instead of the list when the history is empty and nothing is loading. */
  empty?: ReactNode;
  estimateRowSize(message: M, index: number): number;
  renderRow(message: M, index: number): ReactNode;
  onLoadOlder(): void;
  onPosition(atBottom: boolean): void;
  onHighlightShown?(messageId: string): void;
}

const LEAD_KEY = '__lead';
const LEAD_ESTIMATE_PX = 180;
const OVERSCAN_ROWS = 8;
const LIST_PADDING_PX = 12;

function nextFrame(run: () => void): () => void {
  const id = requestAnimationFrame(run);
  return () => cancelAnimationFrame(id);
}

export function MessageTimeline<M extends AnyMessage>(props: MessageTimelineProps<M>) {
  const { kind, messages, loading, hasMore, highlightedId, label, lead, empty } = props;
  const { t } = useI18n();
  const scroller = useRef<HTMLDivElement>(null);
  const onTimelineKey = useTimelineKeys(scroller);
  const showsLead = lead !== undefined && !loading && !hasMore;
  const leadRows = showsLead ? 1 : 0;
  const count = messages.length + leadRows;

  const [estimates] = useState(() => new WeakMap<AnyMessage, number>());

  // The latest props for callbacks that outlive a render (scroll handler, frames).
  const latest = useRef(props);
  useLayoutEffect(() => {
    latest.current = props;
  });

  // The virtualizer's functions change identity as it measures; this component re-renders with it.
  // eslint-disable-next-line react-hooks/incompatible-library
  const virtualizer = useVirtualizer({
    count,
    getScrollElement: () => scroller.current,
    estimateSize: (index) => {
      if (index < leadRows) return LEAD_ESTIMATE_PX;
      const message = messages[index - leadRows];
      if (!message) return 40;
      // Unmeasured rows are estimated again on every layout pass; a long history has thousands.
      let estimate = estimates.get(message);
      if (estimate === undefined) {
        estimate = props.estimateRowSize(message, index - leadRows);
        estimates.set(message, estimate);
      }
      return estimate;
    },
    getItemKey: (index) => (index < leadRows ? LEAD_KEY : (messages[index - leadRows]?.id ?? index)),
    overscan: OVERSCAN_ROWS,
    paddingStart: LIST_PADDING_PX,
    paddingEnd: LIST_PADDING_PX,
    // Keeps the row under the reader's eye in place when rows are put in front (older pages).
    anchorTo: 'end',
  });

  // A row that starts above the window's top edge and changes height (a group header that
  // disappears because an older page continued its group, a picture or reaction arriving) moves
  // the offset by the same amount, so the rows the reader is looking at stay where they are.
  useLayoutEffect(() => {
    virtualizer.shouldAdjustScrollPositionOnItemSizeChange = (item, _delta, instance) =>
      item.start < (instance.scrollOffset ?? 0);
  }, [virtualizer]);

  // The reader's position as of the last scroll event, and whether our own scroll to the end is
  // still running (its intermediate scroll events must not read as "scrolled up").
  const atBottom = useRef(props.openMode === 'normal');
  const following = useRef(false);
  const followCommand = useRef(0);

  const readPosition = useCallback((): boolean => {
    const element = scroller.current;
    const { messages: list, loading: busy } = latest.current;
    if (!element) return false;
    if (following.current) return true;
    return viewportAtBottom(
      { scrollTop: element.scrollTop, scrollHeight: element.scrollHeight, clientHeight: element.clientHeight },
      list.length,
      busy,
    );
  }, []);

  const report = useCallback(() => {
    atBottom.current = readPosition();
    latest.current.onPosition(atBottom.current);
  }, [readPosition]);

  const scrollToEnd = useCallback(
    (requested: 'auto' | 'smooth') => {
      const element = scroller.current;
      const behavior =
        requested === 'smooth' && element
          ? followBehavior({
              distanceToEnd: element.scrollHeight - element.scrollTop - element.clientHeight,
              viewportHeight: element.clientHeight,
              followInFlight: following.current,
            })
          : 'auto';
      // A newer scroll to the end replaces this one; only the latest may end the following.
      const command = ++followCommand.current;
      following.current = true;
      virtualizer.scrollToEnd({
        behavior,
        onSettled: () => {
          if (command !== followCommand.current) return;
          following.current = false;
          report();
        },
      });
    },
    [virtualizer, report],
  );

  const onScroll = () => {
    const element = scroller.current;
    if (!element) return;
    report();
    const { loading: busy, hasMore: more, oldestId: cursor } = latest.current;
    if (wantsOlderPage(element.scrollTop, { loading: busy, hasMore: more, oldestId: cursor })) {
      latest.current.onLoadOlder();
    }
  };

  // Opening, following and position reports after each change of the history's ends or the
  // highlight. The previous values tell an older page (new first row, same last row) from a new
  // message (new last row).
  const firstId = messages[0]?.id ?? null;
  const lastId = messages[messages.length - 1]?.id ?? null;
  const previous = useRef<{ count: number; firstId: string | null; lastId: string | null; highlightedId: string | null } | null>(null);
  const openMode = useRef(props.openMode);

  useLayoutEffect(() => {
    const before = previous.current;
    previous.current = { count: messages.length, firstId, lastId, highlightedId };
    const opening = before === null ? messages.length > 0 : before.count === 0 && messages.length > 0;
    if (opening) {
      const mode = openMode.current;
      openMode.current = 'normal';
      return nextFrame(() => {
        if (mode === 'normal') scrollToEnd('auto');
        report();
      });
    }
    if (before === null) return nextFrame(report);
    const historyChanged = before.count !== messages.length || before.lastId !== lastId || before.firstId !== firstId;
    if (!historyChanged && before.highlightedId === highlightedId) return undefined;
    const olderPageArrived = before.firstId !== firstId && before.lastId === lastId && messages.length > before.count;
    // Following happens before this commit is painted: waiting a frame would show every batch of
    // a burst below the window first, and the next batch would already be waiting by then.
    if (followsChange({ kind, wasAtBottom: atBottom.current, highlightedId, olderPageArrived })) scrollToEnd('smooth');
    return nextFrame(report);
  }, [messages.length, firstId, lastId, highlightedId, kind, report, scrollToEnd]);

  // A highlighted message in the list is brought to the middle of the window.
  const highlightIndex = highlightedId === null ? -1 : messages.findIndex((message) => message.id === highlightedId);
  useEffect(() => {
    if (highlightedId === null || highlightIndex < 0) return undefined;
    return nextFrame(() => {
      latest.current.onHighlightShown?.(highlightedId);
      virtualizer.scrollToIndex(highlightIndex + leadRows, { align: 'center', behavior: 'smooth' });
    });
    // Only a new highlight moves the window; later rows arriving must not pull it back.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [highlightedId, highlightIndex >= 0]);

  const showsEmpty = messages.length === 0 && !loading && !showsLead;
  const items = virtualizer.getVirtualItems();
  return (
    <div
      ref={scroller}
      className="message-timeline"
      role="log"
      aria-label={label}
      // Focusable, so the history scrolls with the arrow and page keys too.
      tabIndex={0}
      data-testid="message-scroller"
      data-skip-target="messages"
      onScroll={onScroll}
      onKeyDown={onTimelineKey}
    >
      {(hasMore || loading) && (
        <div className="message-timeline__top">
          {loading ? (
            <span className="message-timeline__chip" role="status">
              {t('common.loading')}
            </span>
          ) : (
            <button type="button" className="message-timeline__chip message-timeline__more" onClick={props.onLoadOlder}>
              {t('common.loadMore')}
            </button>
          )}
        </div>
      )}
      {showsEmpty && empty}
      {/* A short history sits at the bottom, next to the composer, as a conversation reads. */}
      <div className="message-timeline__spacer" />
      <div className="message-timeline__sizer" style={{ height: virtualizer.getTotalSize() }}>
        {items.map((item) => {
          const isLead = item.index < leadRows;
          const message = isLead ? null : messages[item.index - leadRows];
          return (
            <div
              key={item.key}
              ref={virtualizer.measureElement}
              data-index={item.index}
              className="message-timeline__item"
              style={{ transform: `translateY(${item.start}px)` }}
            >
              {isLead ? lead : message ? props.renderRow(message, item.index - leadRows) : null}
            </div>
          );
        })}
      </div>
    </div>
  );
}
