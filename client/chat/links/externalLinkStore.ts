// The confirmation that stands before any link from a message is opened outside the app.
import { create } from 'zustand';
import { openExternalUrl } from '../../foundation/host';

export interface ExternalLinkRequest {
  url: string;
  title: string | null;
  host: string;
}

export interface ExternalLinkState {
  request: ExternalLinkRequest | null;
  opening: boolean;
  failed: boolean;
  /** Asks the user before leaving; false when the URL is not an http(s) link. */
  requestOpen: (url: string, title?: string | null) => boolean;
  cancel: () => void;
  confirm: () => Promise<void>;
}

export function linkHost(url: string): string | null {
  try {
    const parsed = new URL(url);
    if (parsed.protocol !== 'http:' && parsed.protocol !== 'https:') return null;
    return parsed.hostname.replace(/^www\./, '');
  } catch {
    return null;
  }
}

export const useExternalLinkStore = create<ExternalLinkState>()((set, get) => ({
  request: null,
  opening: false,
  failed: false,
  requestOpen: (url, title = null) => {
    const host = linkHost(url);
    if (host === null) return false;
    set({ request: { url, title: title?.trim() || null, host }, opening: false, failed: false });
    return true;
  },
  cancel: () => {
    if (get().opening) return;
    set({ request: null, failed: false });
  },
  confirm: async () => {
    const request = get().request;
    if (!request || get().opening) return;
    set({ opening: true, failed: false });
    try {
      await openExternalUrl(request.url);
      set({ request: null, opening: false });
    } catch {
      set({ opening: false, failed: true });
    }
  },
}));
