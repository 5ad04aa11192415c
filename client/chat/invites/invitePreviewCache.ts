// Invite previews by code for the page's lifetime. Only successful lookups are kept; cards that
// show the same code at once share one request.
import type { InvitePreview } from '../../account/records';

export interface InvitePreviewCache {
  cached(code: string): InvitePreview | null;
  lookup(code: string): Promise<InvitePreview>;
}

export function createInvitePreviewCache(get: (code: string) => Promise<InvitePreview>): InvitePreviewCache {
  const previews = new Map<string, InvitePreview>();
  const pending = new Map<string, Promise<InvitePreview>>();
  return {
    cached: (code) => previews.get(code) ?? null,
    lookup(code) {
      const known = previews.get(code);
      if (known) return Promise.resolve(known);
      const running = pending.get(code);
      if (running) return running;
      const request = get(code).then(
        (preview) => {
          previews.set(code, preview);
          pending.delete(code);
          return preview;
        },
        (error: unknown) => {
          pending.delete(code);
          throw error;
        },
      );
      pending.set(code, request);
      return request;
    },
  };
}
