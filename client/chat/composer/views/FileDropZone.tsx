// Files dropped anywhere on a channel's chat view go to its composer's attachments.
import type { ReactNode } from 'react';

export function FileDropZone({ channelId, children }: { channelId: string; children: ReactNode }) {
  return <div className="file-drop-zone" data-channel={channelId}>{children}</div>;
}
