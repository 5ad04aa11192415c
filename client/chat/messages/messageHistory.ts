// The per-scope history maps shared by the channel message store (scope = channel id) and the
// conversation store (scope = conversation id). Each function returns the state it was given when
// nothing changes; otherwise only the touched maps are replaced by new maps.
import { appendUnique, patchAuthorInList, prependPage, removeById, replaceById, replaceReactions } from './messageList';
import type { AnyMessage, AuthorProfilePatch, MessageReaction } from './messageRecords';

export interface MessageHistoryState<M extends AnyMessage> {
  messages: Readonly<Record<string, readonly M[]>>;
  hasMore: Readonly<Record<string, boolean>>;
  oldestId: Readonly<Record<string, string | null>>;
  loading: Readonly<Record<string, boolean>>;
}

export function emptyHistory<M extends AnyMessage>(): MessageHistoryState<M> {
  return { messages: {}, hasMore: {}, oldestId: {}, loading: {} };
}

function withList<M extends AnyMessage, S extends MessageHistoryState<M>>(
  state: S,
  scopeId: string,
  list: readonly M[] | undefined,
): S {
  const current = state.messages[scopeId];
  if (!list || list === current) return state;
  return { ...state, messages: { ...state.messages, [scopeId]: list } };
}

export function setPage<M extends AnyMessage, S extends MessageHistoryState<M>>(
  state: S,
  scopeId: string,
  messages: readonly M[],
  hasMore: boolean,
  oldestId: string | null | undefined,
): S {
  return {
    ...state,
    messages: { ...state.messages, [scopeId]: messages },
    hasMore: { ...state.hasMore, [scopeId]: hasMore },
    oldestId: { ...state.oldestId, [scopeId]: oldestId ?? null },
  };
}

export function prependOlderPage<M extends AnyMessage, S extends MessageHistoryState<M>>(
  state: S,
  scopeId: string,
  messages: readonly M[],
  hasMore: boolean,
  oldestId: string | null | undefined,
): S {
  const merged = prependPage(state.messages[scopeId] ?? [], messages);
  return setPage(state, scopeId, merged, hasMore, oldestId);
}

export function appendLive<M extends AnyMessage, S extends MessageHistoryState<M>>(
  state: S,
  scopeId: string,
  message: M,
): S {
  return withList(state, scopeId, appendUnique(state.messages[scopeId], message));
}

export function replaceMessage<M extends AnyMessage, S extends MessageHistoryState<M>>(
  state: S,
  scopeId: string,
  message: M,
): S {
  const list = state.messages[scopeId];
  return list ? withList(state, scopeId, replaceById(list, message)) : state;
}

export function removeMessage<M extends AnyMessage, S extends MessageHistoryState<M>>(
  state: S,
  scopeId: string,
  messageId: string,
): S {
  const list = state.messages[scopeId];
  return list ? withList(state, scopeId, removeById(list, messageId)) : state;
}

export function setReactions<M extends AnyMessage, S extends MessageHistoryState<M>>(
  state: S,
  scopeId: string,
  messageId: string,
  reactions: MessageReaction[],
): S {
  const list = state.messages[scopeId];
  return list ? withList(state, scopeId, replaceReactions(list, messageId, reactions)) : state;
}

export function patchAuthor<M extends AnyMessage, S extends MessageHistoryState<M>>(
  state: S,
  userId: string,
  patch: AuthorProfilePatch,
): S {
  let changed = false;
  const messages: Record<string, readonly M[]> = {};
  for (const [scopeId, list] of Object.entries(state.messages)) {
    const patched = patchAuthorInList(list, userId, patch);
    if (patched !== list) changed = true;
    messages[scopeId] = patched;
  }
  return changed ? { ...state, messages } : state;
}

export function setScopeLoading<M extends AnyMessage, S extends MessageHistoryState<M>>(
  state: S,
  scopeId: string,
  loading: boolean,
): S {
  if ((state.loading[scopeId] ?? false) === loading) return state;
  return { ...state, loading: { ...state.loading, [scopeId]: loading } };
}
