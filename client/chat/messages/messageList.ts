// Pure operations on one loaded history (oldest first). Lists are never re-sorted: pages keep the
// service's order and a late arrival is placed by its creation time. Every operation returns the
// input list itself when nothing changed, so stores can skip waking their subscribers.
import type { AnyMessage, AuthorProfilePatch, MessageReaction, ReplyReference } from './messageRecords';

/** Puts an older page in front of the loaded list, keeping only ids not loaded yet. */
export function prependPage<M extends AnyMessage>(loaded: readonly M[], page: readonly M[]): M[] {
  const known = new Set(loaded.map((message) => message.id));
  const seen = new Set<string>();
  const fresh: M[] = [];
  for (const message of page) {
    if (known.has(message.id) || seen.has(message.id)) continue;
    seen.add(message.id);
    fresh.push(message);
  }
  return [...fresh, ...loaded];
}

/**
 * Adds a message unless its id is already loaded: at the end when it is the newest (live
 * events), otherwise after the last message created no later than it. Messages fetched after a
 * reconnect can arrive behind live ones posted after them; they still belong in between.
 */
export function appendUnique<M extends AnyMessage>(loaded: readonly M[] | undefined, message: M): readonly M[] {
  if (!loaded) return [message];
  const ids = idsOf(loaded);
  if (ids.has(message.id)) return loaded;
  let at = loaded.length;
  while (at > 0 && loaded[at - 1].createdAt > message.createdAt) at -= 1;
  const next = at === loaded.length ? [...loaded, message] : [...loaded.slice(0, at), message, ...loaded.slice(at)];
  idIndex.delete(loaded);
  ids.add(message.id);
  idIndex.set(next, ids);
  return next;
}

/** Whether the loaded list holds a message with this id. */
export function holdsMessage(loaded: readonly AnyMessage[] | undefined, messageId: string): boolean {
  return loaded !== undefined && idsOf(loaded).has(messageId);
}

// A live burst appends thousands of messages to a list of thousands, and a scan of the list per
// arrival made the burst's cost grow with the square of its length. A list's ids are kept beside
// it and handed on to the list an append makes from it, so each set always belongs to exactly one
// list; any other new list builds its own on its first look-up.
const idIndex = new WeakMap<readonly AnyMessage[], Set<string>>();

function idsOf(list: readonly AnyMessage[]): Set<string> {
  let ids = idIndex.get(list);
  if (!ids) {
    ids = new Set(list.map((message) => message.id));
    idIndex.set(list, ids);
  }
  return ids;
}

/** Replaces the message with the same id by the new record, whole. */
export function replaceById<M extends AnyMessage>(loaded: readonly M[], message: M): readonly M[] {
  const index = loaded.findIndex((existing) => existing.id === message.id);
  if (index < 0 || loaded[index] === message) return loaded;
  const next = loaded.slice();
  next[index] = message;
  return next;
}

export function removeById<M extends AnyMessage>(loaded: readonly M[], messageId: string): readonly M[] {
  const next = loaded.filter((message) => message.id !== messageId);
  return next.length === loaded.length ? loaded : next;
}

export function replaceReactions<M extends AnyMessage>(
  loaded: readonly M[],
  messageId: string,
  reactions: MessageReaction[],
): readonly M[] {
  const index = loaded.findIndex((message) => message.id === messageId);
  if (index < 0) return loaded;
  const next = loaded.slice();
  next[index] = { ...loaded[index], reactions };
  return next;
}

function patchReply(reply: ReplyReference, userId: string, patch: AuthorProfilePatch): ReplyReference {
  if (reply.authorId !== userId) return reply;
  return { ...reply, authorDisplayName: patch.displayName, authorAvatarUrl: patch.avatarUrl ?? null };
}

/**
 * Gives one message the new author values of a profile change: its own author fields when the
 * user wrote it, and the reply preview's name and avatar when it quotes that user.
 */
export function patchMessageAuthor<M extends AnyMessage>(message: M, userId: string, patch: AuthorProfilePatch): M {
  let next = message;
  if (message.authorId === userId) {
    next = {
      ...next,
      authorDisplayName: patch.displayName,
      authorAvatarUrl: patch.avatarUrl ?? null,
      ...(patch.username ? { authorUsername: patch.username } : {}),
    };
  }
  if (message.replyTo && message.replyTo.authorId === userId) {
    next = { ...next, replyTo: patchReply(message.replyTo, userId, patch) };
  }
  return next;
}

export function patchAuthorInList<M extends AnyMessage>(
  loaded: readonly M[],
  userId: string,
  patch: AuthorProfilePatch,
): readonly M[] {
  let changed = false;
  const next = loaded.map((message) => {
    const patched = patchMessageAuthor(message, userId, patch);
    if (patched !== message) changed = true;
    return patched;
  });
  return changed ? next : loaded;
}
