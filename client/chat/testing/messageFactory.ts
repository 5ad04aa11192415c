// Builds message records for tests with only the fields a case cares about spelled out.
import type { ChannelMessage, ConversationMessage } from '../messages/messageRecords';

const BASE_TIME = Date.parse('2026-01-01T10:00:00.000Z');

export function channelMessage(id: string, overrides: Partial<ChannelMessage> = {}): ChannelMessage {
  return {
    id,
    channelId: 'c1',
    authorId: 'u1',
    authorUsername: 'ayse',
    authorDisplayName: 'Ayşe',
    authorAvatarUrl: null,
    content: `message ${id}`,
    createdAt: new Date(BASE_TIME).toISOString(),
    editedAt: null,
    isDeleted: false,
    pinnedAt: null,
    replyTo: null,
    attachments: [],
    reactions: [],
    linkPreview: null,
    ...overrides,
  };
}

export function conversationMessage(id: string, overrides: Partial<ConversationMessage> = {}): ConversationMessage {
  const { channelId: _channelId, pinnedAt: _pinnedAt, ...rest } = channelMessage(id);
  return { ...rest, conversationId: 'd1', ...overrides };
}

/** An ISO time `seconds` after the factory's base time. */
export function at(seconds: number): string {
  return new Date(BASE_TIME + seconds * 1000).toISOString();
}
