// Hub payloads are outside input: each reader checks the fields an event acts on and yields null
// when they are missing, so a malformed push is dropped instead of corrupting a store.
import type { ChannelMessage, ConversationMessage, Reaction } from '../../account/records';

export type Payload = Record<string, unknown>;

export function asPayload(value: unknown): Payload | null {
  return typeof value === 'object' && value !== null && !Array.isArray(value) ? (value as Payload) : null;
}

export function idField(payload: Payload, field: string): string | null {
  const value = payload[field];
  if (typeof value === 'string' && value !== '') return value;
  // Identifiers are opaque; a service that sends numbers still names the same record.
  if (typeof value === 'number' && Number.isFinite(value)) return String(value);
  return null;
}

export function textField(payload: Payload, field: string): string | null {
  const value = payload[field];
  return typeof value === 'string' ? value : null;
}

function hasMessageShape(payload: Payload): boolean {
  return (
    idField(payload, 'id') !== null && idField(payload, 'authorId') !== null && typeof payload.createdAt === 'string'
  );
}

/** A channel message kept as received, with the lists it is read through always present. */
export function readChannelMessage(value: unknown): ChannelMessage | null {
  const payload = asPayload(value);
  if (!payload || !hasMessageShape(payload) || idField(payload, 'channelId') === null) return null;
  return {
    ...(payload as unknown as ChannelMessage),
    id: idField(payload, 'id') as string,
    channelId: idField(payload, 'channelId') as string,
    attachments: Array.isArray(payload.attachments) ? (payload.attachments as ChannelMessage['attachments']) : [],
    reactions: Array.isArray(payload.reactions) ? (payload.reactions as Reaction[]) : [],
  };
}

export function readConversationMessage(value: unknown): ConversationMessage | null {
  const payload = asPayload(value);
  if (!payload || !hasMessageShape(payload) || idField(payload, 'conversationId') === null) return null;
  return {
    ...(payload as unknown as ConversationMessage),
    id: idField(payload, 'id') as string,
    conversationId: idField(payload, 'conversationId') as string,
    attachments: Array.isArray(payload.attachments) ? (payload.attachments as ConversationMessage['attachments']) : [],
    reactions: Array.isArray(payload.reactions) ? (payload.reactions as Reaction[]) : [],
  };
}

export function readReactions(payload: Payload): Reaction[] | null {
  return Array.isArray(payload.reactions) ? (payload.reactions as Reaction[]) : null;
}
