// Follows the composer's text and resolves a preview for its first link once the link has stayed
// the same for a moment. A newer link, or the composer going away, cancels the request in flight;
// a failure simply means no preview.
import type { LinkPreview } from '../messages/messageRecords';
import { findFirstLink } from './linkDetection';
import { isCommandText } from './slashCommands';

export const LINK_PREVIEW_DELAY_MS = 350;

export type LinkPreviewState =
  { status: 'none' } | { status: 'resolving'; link: string } | { status: 'ready'; link: string; preview: LinkPreview };

export interface LinkPreviewWatcherDeps {
  resolve(url: string, signal: AbortSignal): Promise<LinkPreview>;
  publish(state: LinkPreviewState): void;
}

export interface LinkPreviewWatcher {
  update(text: string): void;
  dispose(): void;
}

export function createLinkPreviewWatcher(deps: LinkPreviewWatcherDeps): LinkPreviewWatcher {
  let currentLink: string | null = null;
  let timer: ReturnType<typeof setTimeout> | null = null;
  let inFlight: AbortController | null = null;

  const cancel = () => {
    if (timer !== null) clearTimeout(timer);
    timer = null;
    inFlight?.abort();
    inFlight = null;
  };

  return {
    update: (text) => {
      // Command text is never previewed.
      const link = isCommandText(text) ? null : findFirstLink(text);
      if (link === currentLink) return;
      currentLink = link;
      cancel();
      if (link === null) {
        deps.publish({ status: 'none' });
        return;
      }
      deps.publish({ status: 'resolving', link });
      timer = setTimeout(() => {
        timer = null;
        const controller = new AbortController();
        inFlight = controller;
        deps.resolve(link, controller.signal).then(
          (preview) => {
            if (controller.signal.aborted) return;
            inFlight = null;
            deps.publish({ status: 'ready', link, preview });
          },
          () => {
            if (controller.signal.aborted) return;
            inFlight = null;
            deps.publish({ status: 'none' });
          },
        );
      }, LINK_PREVIEW_DELAY_MS);
    },
    dispose: () => {
      cancel();
      currentLink = null;
    },
  };
}
