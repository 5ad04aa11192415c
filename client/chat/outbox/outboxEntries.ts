// The outbox's rules as pure functions: messages the user sent that the service has not stored
// yet, per channel or conversation, in the order they were written. A row is pending (waiting,
// sending, or waiting to retry after a network failure or a 5xx) or "not sent" (the service
// refused it with a 4xx); it leaves the outbox when the stored message arrives, matched by its
// nonce, or when the user deletes or edits it.
import type { AttachmentReference, LinkPreview } from '../../account/records';

export type OutboxTarget = { kind: 'channel'; channelId: string } | { kind: 'conversation'; conversationId: string };

export interface OutboxEntry {
  nonce: string;
  /** "channel:<id>" or "conversation:<id>"; sends of one target leave one at a time, in order. */
  targetKey: string;
  target: OutboxTarget;
  /** The content as it is sent (mentions encoded). */
  content: string;
  replyToMessageId: string | null;
  /** Files already uploaded by the composer (their uploads are not repeated on a retry). */
  attachments: AttachmentReference[];
  linkPreview: LinkPreview | null;
  suppressLinkPreview: boolean;
  createdAt: string;
  status: 'pending' | 'failed';
  /** Failed attempts since the row was last (re)queued. */
  attempts: number;
  /** Epoch milliseconds before which a retry waits; 0 sends at once. */
  retryAt: number;
  /** Why the service refused it, as shown on the row. */
  error: string | null;
  /** The tab that sends it; another tab takes over when that one is gone. */
  ownerTab: string | null;
}

export interface OutboxState {
  entries: readonly OutboxEntry[];
}

export const EMPTY_OUTBOX: OutboxState = { entries: [] };

/** More than this many unsent messages is a stuck client; the oldest "not sent" rows go first. */
export const MAX_OUTBOX_ENTRIES = 200;
export const RETRY_DELAYS_MS: readonly number[] = [1000, 2000, 4000, 8000, 15000, 30000];

export function targetKeyOf(target: OutboxTarget): string {
  return target.kind === 'channel' ? `channel:${target.channelId}` : `conversation:${target.conversationId}`;
}

export type NewOutboxEntry = Pick<OutboxEntry, 'nonce' | 'target' | 'content' | 'createdAt' | 'ownerTab'> &
  Partial<Pick<OutboxEntry, 'replyToMessageId' | 'attachments' | 'linkPreview' | 'suppressLinkPreview'>>;

function update(state: OutboxState, nonce: string, change: (entry: OutboxEntry) => OutboxEntry | null): OutboxState {
  let changed = false;
  const entries: OutboxEntry[] = [];
  for (const entry of state.entries) {
    if (entry.nonce !== nonce) {
      entries.push(entry);
      continue;
    }
    const next = change(entry);
    if (next !== entry) changed = true;
    if (next) entries.push(next);
  }
  return changed ? { entries } : state;
}

function bounded(entries: OutboxEntry[]): OutboxEntry[] {
  const excess = entries.length - MAX_OUTBOX_ENTRIES;
  if (excess <= 0) return entries;
  // Refused rows go before pending ones: a pending row is a message the user still expects out.
  const dropped = new Set<OutboxEntry>();
  for (const status of ['failed', 'pending'] as const) {
    for (const entry of entries) {
      if (dropped.size >= excess) break;
      if (entry.status === status) dropped.add(entry);
    }
  }
  return entries.filter((entry) => !dropped.has(entry));
}

export function enqueue(state: OutboxState, input: NewOutboxEntry): OutboxState {
  if (state.entries.some((entry) => entry.nonce === input.nonce)) return state;
  const entry: OutboxEntry = {
    nonce: input.nonce,
    target: input.target,
    targetKey: targetKeyOf(input.target),
    content: input.content,
    replyToMessageId: input.replyToMessageId ?? null,
    attachments: input.attachments ?? [],
    linkPreview: input.linkPreview ?? null,
    suppressLinkPreview: input.suppressLinkPreview ?? false,
    createdAt: input.createdAt,
    status: 'pending',
    attempts: 0,
    retryAt: 0,
    error: null,
    ownerTab: input.ownerTab,
  };
  return { entries: bounded([...state.entries, entry]) };
}

/** The stored message arrived (answer, hub event or page): the row leaves. Also delete. */
export function settle(state: OutboxState, nonce: string): OutboxState {
  return update(state, nonce, () => null);
}

/** A network failure or 5xx: the row stays pending and waits a little longer each time. */
export function scheduleRetry(state: OutboxState, nonce: string, now: number): OutboxState {
  return update(state, nonce, (entry) => {
    const delay = RETRY_DELAYS_MS[Math.min(entry.attempts, RETRY_DELAYS_MS.length - 1)] ?? 0;
    return { ...entry, attempts: entry.attempts + 1, retryAt: now + delay };
  });
}

/** The connection is back: waiting rows go at once. */
export function retryNow(state: OutboxState): OutboxState {
  if (!state.entries.some((entry) => entry.status === 'pending' && entry.retryAt > 0)) return state;
  return {
    entries: state.entries.map((entry) =>
      entry.status === 'pending' && entry.retryAt > 0 ? { ...entry, retryAt: 0 } : entry,
    ),
  };
}

/** A 4xx: the row is "not sent" with the reason, until the user retries, edits or deletes it. */
export function refuse(state: OutboxState, nonce: string, reason: string): OutboxState {
  return update(state, nonce, (entry) => ({ ...entry, status: 'failed', error: reason, retryAt: 0 }));
}

/** The user's Retry: the row is pending again and goes at its turn. */
export function requeue(state: OutboxState, nonce: string): OutboxState {
  return update(state, nonce, (entry) =>
    entry.status === 'failed' ? { ...entry, status: 'pending', attempts: 0, retryAt: 0, error: null } : entry,
  );
}

/** Rows of tabs that are gone (closed, reloaded) pass to `ownerTab`. */
export function adopt(state: OutboxState, ownerTab: string, aliveTabs: ReadonlySet<string>): OutboxState {
  const orphaned = (entry: OutboxEntry) =>
    entry.ownerTab !== ownerTab && (entry.ownerTab === null || !aliveTabs.has(entry.ownerTab));
  if (!state.entries.some(orphaned)) return state;
  return { entries: state.entries.map((entry) => (orphaned(entry) ? { ...entry, ownerTab } : entry)) };
}

export function entriesOf(state: OutboxState, targetKey: string): OutboxEntry[] {
  return state.entries.filter((entry) => entry.targetKey === targetKey);
}

/**
 * The next row each target may send now from this tab: the first pending row of the target, when
 * this tab owns it, it is due and nothing of that target is on its way. "Not sent" rows do not
 * hold the others back.
 */
export function dueEntries(
  state: OutboxState,
  ownerTab: string,
  inFlight: ReadonlySet<string>,
  now: number,
): OutboxEntry[] {
  const seen = new Set<string>();
  const due: OutboxEntry[] = [];
  for (const entry of state.entries) {
    if (entry.status !== 'pending' || seen.has(entry.targetKey)) continue;
    seen.add(entry.targetKey);
    if (entry.ownerTab !== ownerTab || inFlight.has(entry.targetKey) || entry.retryAt > now) continue;
    due.push(entry);
  }
  return due;
}

/** When the earliest waiting row falls due; null when none waits. */
export function nextRetryAt(state: OutboxState): number | null {
  let earliest: number | null = null;
  for (const entry of state.entries) {
    if (entry.status === 'pending' && entry.retryAt > 0 && (earliest === null || entry.retryAt < earliest))
      earliest = entry.retryAt;
  }
  return earliest;
}

/** Whether a failed send is worth repeating by itself: no answer, a 5xx, or a "try later" 4xx. */
export function isRetryable(status: number | null): boolean {
  return status === null || status >= 500 || status === 401 || status === 408 || status === 425 || status === 429;
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

function readAttachment(value: unknown): AttachmentReference | null {
  if (!isRecord(value) || typeof value.objectKey !== 'string' || typeof value.fileName !== 'string') return null;
  return { objectKey: value.objectKey, fileName: value.fileName };
}

function readTarget(value: unknown): OutboxTarget | null {
  if (!isRecord(value)) return null;
  if (value.kind === 'channel' && typeof value.channelId === 'string')
    return { kind: 'channel', channelId: value.channelId };
  if (value.kind === 'conversation' && typeof value.conversationId === 'string') {
    return { kind: 'conversation', conversationId: value.conversationId };
  }
  return null;
}

function readEntry(value: unknown): OutboxEntry | null {
  if (!isRecord(value) || typeof value.nonce !== 'string' || typeof value.content !== 'string') return null;
  const target = readTarget(value.target);
  if (!target) return null;
  const attachments = Array.isArray(value.attachments) ? value.attachments.map(readAttachment) : [];
  if (attachments.some((attachment) => attachment === null)) return null;
  const preview =
    isRecord(value.linkPreview) && typeof value.linkPreview.url === 'string'
      ? (value.linkPreview as unknown as LinkPreview)
      : null;
  return {
    nonce: value.nonce,
    target,
    targetKey: targetKeyOf(target),
    content: value.content,
    replyToMessageId: typeof value.replyToMessageId === 'string' ? value.replyToMessageId : null,
    attachments: attachments as AttachmentReference[],
    linkPreview: preview,
    suppressLinkPreview: value.suppressLinkPreview === true,
    createdAt: typeof value.createdAt === 'string' ? value.createdAt : new Date(0).toISOString(),
    status: value.status === 'failed' ? 'failed' : 'pending',
    attempts: typeof value.attempts === 'number' ? value.attempts : 0,
    retryAt: typeof value.retryAt === 'number' ? value.retryAt : 0,
    error: typeof value.error === 'string' ? value.error : null,
    ownerTab: typeof value.ownerTab === 'string' ? value.ownerTab : null,
  };
}

/** Reads what a tab stored; anything unreadable is left out rather than failing the rest. */
export function parseOutbox(text: string | null): OutboxState {
  if (!text) return EMPTY_OUTBOX;
  let data: unknown;
  try {
    data = JSON.parse(text);
  } catch {
    return EMPTY_OUTBOX;
  }
  if (!Array.isArray(data)) return EMPTY_OUTBOX;
  const entries = data.map(readEntry).filter((entry): entry is OutboxEntry => entry !== null);
  return { entries: bounded(entries) };
}

export function serializeOutbox(state: OutboxState): string {
  return JSON.stringify(state.entries);
}
