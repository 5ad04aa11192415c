// The start-up update: check, download and install through the host, with progress for the
// update screen. Builds without updater settings, and plain browsers, never leave "idle".
import { create } from 'zustand';
import { t } from '../../foundation/i18n';
import { updaterSettings } from '../../foundation/config/endpoints';
import {
  checkForAppUpdate,
  installAppUpdate,
  isInsideHost,
  onUpdaterProgress,
  type UpdaterProgressPayload,
  type Unlisten,
} from '../../foundation/host';
import { errorMessage } from '../../account/api';
import { formatByteSize } from './byteSize';

export type UpdatePhase = 'idle' | 'checking' | 'downloading' | 'error';

export interface UpdateState {
  phase: UpdatePhase;
  version: string | null;
  detail: string;
  progress: number | null;
  downloadedBytes: number;
  totalBytes: number | null;
  applyProgress: (payload: UpdaterProgressPayload) => void;
  run: () => Promise<void>;
}

export interface UpdaterPort {
  enabled(): boolean;
  check(): Promise<{ version: string; notes?: string | null } | null>;
  install(): Promise<void>;
}

const hostUpdater: UpdaterPort = {
  enabled: () => isInsideHost() && updaterSettings() !== null,
  check: checkForAppUpdate,
  install: installAppUpdate,
};

let port: UpdaterPort = hostUpdater;

export function setUpdaterPortForTesting(next: UpdaterPort): void {
  port = next;
}

export const useUpdateStore = create<UpdateState>()((set, get) => ({
  phase: 'idle',
  version: null,
  detail: '',
  progress: null,
  downloadedBytes: 0,
  totalBytes: null,

  applyProgress: (payload) => {
    // Only the start-up install takes over the window; one started from the settings dialog
    // shows its progress there.
    if (get().phase === 'idle') return;
    if (payload.kind === 'started') {
      set({
        phase: 'downloading',
        version: payload.version ?? get().version,
        progress: 0,
        totalBytes: payload.contentLength ?? null,
        detail: t('app.updater.downloading'),
      });
    } else if (payload.kind === 'progress') {
      const downloaded = payload.downloadedBytes ?? get().downloadedBytes;
      const total = payload.contentLength ?? get().totalBytes;
      const known = total !== null && total > 0;
      set({
        downloadedBytes: downloaded,
        totalBytes: total,
        progress: known ? Math.min(downloaded / total, 1) : null,
        detail: known
          ? t('app.updater.downloadProgressWithTotal', {
              downloaded: formatByteSize(downloaded),
              total: formatByteSize(total),
            })
          : t('app.updater.downloadProgress', { downloaded: formatByteSize(downloaded) }),
      });
    } else if (payload.kind === 'finished') {
      set({ progress: 1, detail: t('app.updater.finishing') });
    }
  },

  run: async () => {
    if (!port.enabled()) return;
    set({
      phase: 'checking',
      detail: t('app.updater.startupChecking'),
      progress: null,
      downloadedBytes: 0,
      totalBytes: null,
    });
    let update: { version: string; notes?: string | null } | null;
    try {
      update = await port.check();
    } catch {
      set({ phase: 'idle' });
      return;
    }
    if (!update) {
      set({ phase: 'idle' });
      return;
    }
    const notes = update.notes?.trim();
    set({ phase: 'downloading', version: update.version, detail: notes ? notes : t('app.updater.updateFound') });
    try {
      await port.install();
    } catch (error) {
      set({ phase: 'error', detail: errorMessage(error, 'app.updater.downloadFailed') });
    }
  },
}));

/** Hears the host's download progress; the release stops it. */
export function listenForUpdaterProgress(): Promise<Unlisten> {
  if (!port.enabled()) return Promise.resolve(() => undefined);
  return onUpdaterProgress((payload) => useUpdateStore.getState().applyProgress(payload));
}
