// Follows the draft's first link and resolves its preview; the composer store learns the preview
// to send and forgets a dismissal once the link changes.
import { useEffect, useMemo, useState } from 'react';
import { linkPreviewApi } from '../../../account/api';
import { createLinkPreviewWatcher, type LinkPreviewState } from '../linkPreviewWatcher';
import type { ChannelComposerStore } from './useChannelComposer';

export function useComposerLinkPreview(store: ChannelComposerStore, value: string): LinkPreviewState {
  const [state, setState] = useState<LinkPreviewState>({ status: 'none' });
  const watcher = useMemo(
    () =>
      createLinkPreviewWatcher({
        resolve: (url, signal) => linkPreviewApi.resolve(url, signal),
        publish: (next) => {
          setState(next);
          const composer = store.getState();
          composer.setLinkPreview(next.status === 'ready' ? next.preview : null);
          composer.followLink(next.status === 'none' ? null : next.link);
        },
      }),
    [store],
  );
  useEffect(() => () => watcher.dispose(), [watcher]);
  useEffect(() => watcher.update(value), [watcher, value]);
  return state;
}
