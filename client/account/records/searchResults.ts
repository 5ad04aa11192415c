// Message search pages and pinned message lists, which the service may shape in several ways.
import type { ChannelMessage } from './messages';

export interface SearchEntry {
  message: ChannelMessage;
  excerpt: string;
}

export interface SearchPage {
  entries: SearchEntry[];
  nextCursor: string | null;
}

const EXCERPT_LIMIT = 180;
const EXCERPT_CUT = 177;

export type Translate = (key: string, params?: Record<string, string | number>) => string;

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/** Excerpt of a message that came without one. */
export function excerptFor(message: Pick<ChannelMessage, 'content' | 'attachments'>, t: Translate): string {
  const content = (message.content ?? '').trim();
  if (content !== '') return content.length > EXCERPT_LIMIT ? `${content.slice(0, EXCERPT_CUT)}...` : content;
  const attachments = Array.isArray(message.attachments) ? message.attachments.length : 0;
  if (attachments > 0) return t('chat.attachmentCount', { count: attachments });
  return t('chat.contentUnavailable');
}

function readEntry(raw: unknown, t: Translate): SearchEntry | null {
  if (!isRecord(raw)) return null;
  const wrapped = isRecord(raw.message) ? raw.message : null;
  const message = (wrapped ?? raw) as unknown as ChannelMessage;
  if (typeof message.id !== 'string') return null;
  const given = wrapped && typeof raw.excerpt === 'string' ? raw.excerpt.trim() : '';
  return { message, excerpt: given !== '' ? (raw.excerpt as string) : excerptFor(message, t) };
}

function textOrNull(value: unknown): string | null {
  return typeof value === 'string' && value !== '' ? value : null;
}

export function normalizeSearchPage(raw: unknown, t: Translate): SearchPage {
  let list: unknown[] = [];
  let nextCursor: string | null = null;
  if (Array.isArray(raw)) {
    list = raw;
  } else if (isRecord(raw)) {
    const entries = [raw.results, raw.messages, raw.items].find(Array.isArray);
    list = entries ?? [];
    nextCursor = textOrNull(raw.nextCursor) ?? textOrNull(raw.beforeMessageId) ?? textOrNull(raw.cursor);
  }
  const entries = list.map((entry) => readEntry(entry, t)).filter((entry): entry is SearchEntry => entry !== null);
  return { entries, nextCursor };
}

/** Loading more appends entries whose message is not yet listed. */
export function appendSearchEntries(held: readonly SearchEntry[], more: readonly SearchEntry[]): SearchEntry[] {
  const known = new Set(held.map((entry) => entry.message.id));
  const appended = [...held];
  for (const entry of more) {
    if (known.has(entry.message.id)) continue;
    known.add(entry.message.id);
    appended.push(entry);
  }
  return appended;
}

export function normalizePinnedMessages(raw: unknown): ChannelMessage[] {
  const list = Array.isArray(raw) ? raw : isRecord(raw) ? ([raw.messages, raw.items].find(Array.isArray) ?? []) : [];
  return list.filter((entry): entry is ChannelMessage => isRecord(entry) && typeof entry.id === 'string');
}
