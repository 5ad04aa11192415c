// One scope's loaded history as the window draws it, re-read at most once per display frame.
// Live events arrive one WebSocket message at a time; under a burst, re-rendering the timeline
// for each of them would redo its layout bookkeeping thousands of times a second, while the
// reader can only see one frame's worth of change anyway.
import { useEffect, useRef, useState } from 'react';
import type { StoreApi } from 'zustand';
import type { MessageHistoryState } from '../messageHistory';
import type { AnyMessage } from '../messageRecords';

export interface ScopeHistory<M extends AnyMessage> {
  messages: readonly M[];
  hasMore: boolean;
  oldestId: string | null;
  loading: boolean;
}

const EMPTY: readonly never[] = [];

function read<M extends AnyMessage>(state: MessageHistoryState<M>, scopeId: string): ScopeHistory<M> {
  return {
    messages: state.messages[scopeId] ?? EMPTY,
    hasMore: state.hasMore[scopeId] ?? false,
    oldestId: state.oldestId[scopeId] ?? null,
    loading: state.loading[scopeId] ?? false,
  };
}

function same<M extends AnyMessage>(a: ScopeHistory<M>, b: ScopeHistory<M>): boolean {
  return a.messages === b.messages && a.hasMore === b.hasMore && a.oldestId === b.oldestId && a.loading === b.loading;
}

export function useFrameBatchedHistory<M extends AnyMessage>(
  store: StoreApi<MessageHistoryState<M>>,
  scopeId: string,
): ScopeHistory<M> {
  const [history, setHistory] = useState(() => read(store.getState(), scopeId));
  // Compared here rather than in a state updater: an unchanged value must not cost a render.
  const shown = useRef(history);
  useEffect(() => {
    let frame = 0;
    const refresh = () => {
      frame = 0;
      const next = read(store.getState(), scopeId);
      if (same(shown.current, next)) return;
      shown.current = next;
      setHistory(next);
    };
    const unsubscribe = store.subscribe(() => {
      if (frame === 0) frame = requestAnimationFrame(refresh);
    });
    // Changes between the first render and the subscription are not lost.
    refresh();
    return () => {
      unsubscribe();
      if (frame !== 0) cancelAnimationFrame(frame);
    };
  }, [store, scopeId]);
  return history;
}
