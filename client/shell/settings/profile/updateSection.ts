// The settings page's app-update section: "check now", then install with the host's download
// progress. One action at a time; the section's state outlives the dialog, so reopening it during
// a download still shows the progress. Without the updater gate (plain browser, or a build
// without manifest and key) checking only says that updates are not configured.
import { create } from 'zustand';
import { errorMessage } from '../../../account/api';
import { updaterSettings } from '../../../foundation/config/endpoints';
import {
  checkForAppUpdate,
  installAppUpdate,
  isInsideHost,
  onUpdaterProgress,
  type AppUpdateInfo,
  type Unlisten,
  type UpdaterProgressPayload,
} from '../../../foundation/host';
import { t } from '../../../foundation/i18n';
import { toast } from '../../../ui/toasts/toastStore';

export type UpdateSectionPhase = 'idle' | 'checking' | 'installing';

export interface DownloadProgress {
  downloadedBytes: number;
  totalBytes: number | null;
}

export interface UpdateSectionState {
  phase: UpdateSectionPhase;
  available: AppUpdateInfo | null;
  progress: DownloadProgress | null;
}

export interface UpdateSectionOperations {
  check(): Promise<void>;
  install(): Promise<void>;
  applyProgress(payload: UpdaterProgressPayload): void;
}

export interface UpdateSectionPort {
  enabled(): boolean;
  check(): Promise<AppUpdateInfo | null>;
  install(): Promise<void>;
  listen(handler: (payload: UpdaterProgressPayload) => void): Promise<Unlisten>;
}

export interface Notices {
  success(text: string): void;
  info(text: string): void;
  error(text: string): void;
}

export function createUpdateSectionStore(port: UpdateSectionPort, notices: Notices) {
  return create<UpdateSectionState & UpdateSectionOperations>()((set, get) => ({
    phase: 'idle',
    available: null,
    progress: null,

    async check() {
      if (get().phase !== 'idle') return;
      if (!port.enabled()) {
        notices.info(t('settings.toast.updaterUnavailable'));
        return;
      }
      set({ phase: 'checking' });
      try {
        const update = await port.check();
        if (update) {
          set({ available: update });
          notices.success(t('settings.toast.updateReady', { version: update.version }));
        } else {
          notices.info(t('settings.toast.updateAlreadyCurrent'));
        }
      } catch (error) {
        notices.error(errorMessage(error, 'settings.toast.updateCheckFailed'));
      } finally {
        set({ phase: 'idle' });
      }
    },

    async install() {
      const update = get().available;
      if (get().phase !== 'idle' || !update || !port.enabled()) return;
      set({ phase: 'installing', progress: null });
      notices.info(t('settings.toast.updateInstallStarting', { version: update.version }));
      let release: Unlisten = () => undefined;
      try {
        release = await port.listen((payload) => get().applyProgress(payload));
        // On success the host restarts the application, so this call does not come back.
        await port.install();
      } catch (error) {
        release();
        set({ phase: 'idle', progress: null });
        notices.error(errorMessage(error, 'settings.toast.updateInstallFailed'));
      }
    },

    applyProgress(payload) {
      if (get().phase !== 'installing') return;
      const previous = get().progress;
      if (payload.kind === 'started') {
        set({ progress: { downloadedBytes: 0, totalBytes: payload.contentLength ?? null } });
      } else if (payload.kind === 'progress') {
        set({
          progress: {
            downloadedBytes: payload.downloadedBytes ?? previous?.downloadedBytes ?? 0,
            totalBytes: payload.contentLength ?? previous?.totalBytes ?? null,
          },
        });
      } else if (payload.kind === 'finished' && previous) {
        set({
          progress: {
            downloadedBytes: previous.totalBytes ?? previous.downloadedBytes,
            totalBytes: previous.totalBytes,
          },
        });
      }
    },
  }));
}

/** The share of the download done (0..1), or null while the size is unknown. */
export function progressShare(progress: DownloadProgress | null): number | null {
  if (!progress || progress.totalBytes === null || progress.totalBytes <= 0) return null;
  return Math.min(Math.max(progress.downloadedBytes / progress.totalBytes, 0), 1);
}

/** "Published on {date}." and the trimmed notes, or the fallback when both are missing. */
export function updateSummary(update: AppUpdateInfo, formatDate: (value: string) => string): string {
  const parts: string[] = [];
  const published = update.pubDate?.trim();
  if (published) parts.push(t('settings.updates.publishedAt', { value: formatDate(published) }));
  const notes = update.notes?.trim();
  if (notes) parts.push(notes);
  return parts.length > 0 ? parts.join(' ') : t('settings.updates.fallbackSummary');
}

const hostPort: UpdateSectionPort = {
  enabled: () => isInsideHost() && updaterSettings() !== null,
  check: checkForAppUpdate,
  install: installAppUpdate,
  listen: onUpdaterProgress,
};

/** The session's update section. */
export const useUpdateSectionStore = createUpdateSectionStore(hostPort, toast);
