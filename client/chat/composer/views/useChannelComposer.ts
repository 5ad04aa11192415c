// One composer store for the life of the composer view: it follows the channel on screen, takes
// files dropped on the chat view, drops the reply target when the channel is left, and releases
// its image previews when it goes away.
import { useEffect, useState } from 'react';
import { useChannelMessageStore } from '../../messages/channelMessageStore';
import { createChannelComposer } from '../channelComposer';
import { registerComposerDropTarget } from '../composerDropTarget';

export type ChannelComposerStore = ReturnType<typeof createChannelComposer>;

/** `focus` puts the focus back into the text box after a send. */
export function useChannelComposer(channelId: string, focus: () => void): ChannelComposerStore {
  const [store] = useState(() => {
    const created = createChannelComposer(focus);
    created.getState().setChannel(channelId);
    return created;
  });

  useEffect(() => {
    store.getState().setChannel(channelId);
    const unregister = registerComposerDropTarget(channelId, (files) => store.getState().addFiles(files));
    return () => {
      unregister();
      useChannelMessageStore.getState().clearReplyTarget(channelId);
    };
  }, [store, channelId]);

  useEffect(() => () => store.getState().dispose(), [store]);
  return store;
}
