// Which stored image is open in the full-window preview. Rows come and go as the timeline
// scrolls, so the open preview lives here rather than in the row that opened it.
import { create } from 'zustand';
import type { MessageAttachment } from '../messageRecords';
import type { AttachmentOwner } from './attachmentAccess';

export interface ImagePreview {
  owner: AttachmentOwner;
  attachment: MessageAttachment;
}

export interface ImagePreviewState {
  preview: ImagePreview | null;
  open(owner: AttachmentOwner, attachment: MessageAttachment): void;
  close(): void;
}

export const useImagePreviewStore = create<ImagePreviewState>()((set) => ({
  preview: null,
  open: (owner, attachment) => set({ preview: { owner, attachment } }),
  close: () => set((state) => (state.preview === null ? state : { preview: null })),
}));
