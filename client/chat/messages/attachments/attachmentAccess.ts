// Fresh access addresses for stored attachments. Stored links may have expired, so thumbnails,
// the image preview and saving ask the service for a fresh one; a conversation attachment has no
// such route and keeps its stored link. Addresses are remembered for a short while so rows that
// scroll out and back in do not ask again.
import { messageApi } from '../../../account/api';
import type { MessageAttachment } from '../messageRecords';

/** Where an attachment lives: its message and, for channel messages, the channel. */
export interface AttachmentOwner {
  channelId: string | null;
  messageId: string;
}

type AccessReader = (channelId: string, messageId: string, attachmentId: string) => Promise<{ url: string }>;

const REMEMBER_MS = 4 * 60_000;

export function createAttachmentAccess(read: AccessReader, now: () => number = Date.now) {
  const remembered = new Map<string, { url: string; at: number }>();
  /** A fresh address; rejects when the service cannot give one. */
  async function freshUrl(owner: AttachmentOwner, attachment: MessageAttachment): Promise<string> {
    if (owner.channelId === null) return attachment.url;
    const key = `${owner.channelId}/${owner.messageId}/${attachment.id}`;
    const cached = remembered.get(key);
    if (cached && now() - cached.at < REMEMBER_MS) return cached.url;
    const { url } = await read(owner.channelId, owner.messageId, attachment.id);
    if (typeof url !== 'string' || url === '') throw new Error('no access address');
    remembered.set(key, { url, at: now() });
    return url;
  }
  return {
    freshUrl,
    /** The stored link when no fresh one can be had. */
    async displayUrl(owner: AttachmentOwner, attachment: MessageAttachment): Promise<string> {
      try {
        return await freshUrl(owner, attachment);
      } catch {
        return attachment.url;
      }
    },
  };
}

export type AttachmentAccess = ReturnType<typeof createAttachmentAccess>;

/** The session's attachment addresses. */
export const attachmentAccess = createAttachmentAccess(messageApi.getAttachmentAccessUrl);
