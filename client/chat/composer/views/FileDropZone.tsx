// Files dropped anywhere on a channel's chat view go to its composer's attachments, with an
// overlay while files are dragged over it. Nested enter and leave events are counted so the
// overlay stays until the pointer really leaves.
import { useRef, useState, type DragEvent, type ReactNode } from 'react';
import { useI18n } from '../../../foundation/i18n';
import { dropFilesOnComposer } from '../composerDropTarget';
import './FileDropZone.css';

const carriesFiles = (event: DragEvent) => Array.from(event.dataTransfer?.types ?? []).includes('Files');

export function FileDropZone({ channelId, children }: { channelId: string; children: ReactNode }) {
  const { t } = useI18n();
  const depth = useRef(0);
  // The channel the files are being dragged over; another channel on screen shows no overlay.
  const [overChannel, setOverChannel] = useState<string | null>(null);
  const over = overChannel === channelId;

  const onDragEnter = (event: DragEvent<HTMLDivElement>) => {
    if (!carriesFiles(event)) return;
    event.preventDefault();
    depth.current = over ? depth.current + 1 : 1;
    setOverChannel(channelId);
  };
  const onDragOver = (event: DragEvent<HTMLDivElement>) => {
    if (!carriesFiles(event)) return;
    event.preventDefault();
    event.dataTransfer.dropEffect = 'copy';
  };
  const onDragLeave = (event: DragEvent<HTMLDivElement>) => {
    if (!carriesFiles(event)) return;
    depth.current = Math.max(0, depth.current - 1);
    if (depth.current === 0) setOverChannel(null);
  };
  const onDrop = (event: DragEvent<HTMLDivElement>) => {
    if (!carriesFiles(event)) return;
    event.preventDefault();
    depth.current = 0;
    setOverChannel(null);
    const files = Array.from(event.dataTransfer.files);
    if (files.length > 0) dropFilesOnComposer(channelId, files);
  };

  return (
    <div
      className="file-drop-zone"
      data-testid="file-drop-zone"
      onDragEnter={onDragEnter}
      onDragOver={onDragOver}
      onDragLeave={onDragLeave}
      onDrop={onDrop}
    >
      {children}
      {over && (
        <div className="file-drop-zone__overlay" role="status">
          <strong className="file-drop-zone__title">{t('chat.drop.title')}</strong>
          <span className="file-drop-zone__body">{t('chat.drop.body')}</span>
        </div>
      )}
    </div>
  );
}
