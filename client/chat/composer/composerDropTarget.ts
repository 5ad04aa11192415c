// Files dropped on a channel's chat view reach the composer of that channel. The composer
// registers itself while it is on screen; the drop zone hands files to whoever is registered.

type AddFiles = (files: readonly File[]) => void;

const targets = new Map<string, AddFiles>();

/** Returns the unregister function; a newer composer for the same channel replaces the older. */
export function registerComposerDropTarget(channelId: string, addFiles: AddFiles): () => void {
  targets.set(channelId, addFiles);
  return () => {
    if (targets.get(channelId) === addFiles) targets.delete(channelId);
  };
}

/** False when no composer of that channel is on screen (the files are not taken). */
export function dropFilesOnComposer(channelId: string, files: readonly File[]): boolean {
  const addFiles = targets.get(channelId);
  if (!addFiles) return false;
  addFiles(files);
  return true;
}
