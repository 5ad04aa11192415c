// Wrappers for the host commands, each with what happens in a plain browser.
import { updaterSettings } from '../config/endpoints';
import { isInsideHost, shellInvoke } from './shell';

export const ONLY_HTTP_LINKS_MESSAGE = 'Yalnızca http veya https bağlantıları açılabilir.';
export const POPUP_BLOCKED_MESSAGE = 'Bağlantı açılamadı. Tarayıcı açılır pencereleri engelliyor olabilir.';
export const UPDATER_NOT_CONFIGURED_MESSAGE = 'Updater yapılandırılmadı.';

export async function syncTrayMenuState(isAuthenticated: boolean, presencePreference: string): Promise<void> {
  if (!isInsideHost()) return;
  await shellInvoke('sync_tray_menu_state', { isAuthenticated, presencePreference });
}

export interface SaveAttachmentResult {
  saved: boolean;
  cancelled: boolean;
  path: string | null;
}

export async function saveAttachment(url: string, fileName: string): Promise<SaveAttachmentResult> {
  if (isInsideHost()) {
    const path = await shellInvoke<string | null | undefined>('download_attachment_to_path', { url, fileName });
    return typeof path === 'string' && path !== ''
      ? { saved: true, cancelled: false, path }
      : { saved: false, cancelled: true, path: null };
  }
  const link = document.createElement('a');
  link.href = url;
  link.download = fileName;
  link.target = '_blank';
  link.rel = 'noopener noreferrer';
  document.body.appendChild(link);
  link.click();
  link.remove();
  return { saved: true, cancelled: false, path: null };
}

export interface PresignedUpload {
  url: string;
  fields: Record<string, string>;
  fileName: string;
  /**
   * A picked file is passed as it is (the File): the host's bridge sends it without reading it
   * first, and one picked in the host's own chooser is read by the host from disk.
   */
  fileBytes: Uint8Array | Blob;
}

/** Inside the host only; a plain browser posts the form itself (see the upload flow). */
export async function uploadPresignedPostThroughHost(upload: PresignedUpload): Promise<void> {
  await shellInvoke('upload_presigned_post', {
    url: upload.url,
    fields: upload.fields,
    fileName: upload.fileName,
    fileBytes: upload.fileBytes,
  });
}

function isWebUrl(url: string): boolean {
  try {
    const parsed = new URL(url);
    return parsed.protocol === 'http:' || parsed.protocol === 'https:';
  } catch {
    return false;
  }
}

export async function openExternalUrl(url: string): Promise<void> {
  if (!isWebUrl(url)) throw new Error(ONLY_HTTP_LINKS_MESSAGE);
  if (isInsideHost()) {
    await shellInvoke('open_external_url', { url });
    return;
  }
  // "noopener" makes window.open answer null even on success, so open a blank context, cut it
  // loose from this page and send it on without a referrer; a null answer then means refusal.
  const opened = window.open('about:blank', '_blank');
  if (!opened) throw new Error(POPUP_BLOCKED_MESSAGE);
  opened.opener = null;
  try {
    opened.document.write('<meta name="referrer" content="no-referrer">');
    opened.document.close();
  } catch {
    // A context we cannot write to still gets the address below.
  }
  opened.location.replace(url);
}

export interface AppUpdateInfo {
  version: string;
  currentVersion?: string;
  notes?: string | null;
  pubDate?: string | null;
}

function requireUpdater(): { manifestUrl: string; publicKey: string } {
  const settings = updaterSettings();
  if (!settings || !isInsideHost()) throw new Error(UPDATER_NOT_CONFIGURED_MESSAGE);
  return settings;
}

export async function checkForAppUpdate(): Promise<AppUpdateInfo | null> {
  const { manifestUrl, publicKey } = requireUpdater();
  const info = await shellInvoke<AppUpdateInfo | null | undefined>('check_for_app_update', { manifestUrl, publicKey });
  return info ?? null;
}

export async function installAppUpdate(): Promise<void> {
  const { manifestUrl, publicKey } = requireUpdater();
  await shellInvoke('install_app_update', { manifestUrl, publicKey });
}
