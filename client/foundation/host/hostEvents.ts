// Subscriptions to host events. Outside the host each returns a release that does nothing.
import { SHELL_EVENT, SHELL_OPERATION } from './shellOperations';
import { isInsideHost, shellInvoke, shellListen, type Unlisten } from './shell';

export type TrayAction = { kind: 'logout' } | { kind: 'setPresence'; presence: 'online' | 'idle' | 'dnd' | 'offline' };

export interface UpdaterProgressPayload {
  kind: 'started' | 'progress' | 'finished' | 'error' | string;
  version?: string;
  contentLength?: number;
  downloadedBytes?: number;
}

const PRESENCES = new Set(['online', 'idle', 'dnd', 'offline']);

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null;
}

/** Reads a tray payload; anything the client does not know becomes null and is ignored. */
export function readTrayAction(payload: unknown): TrayAction | null {
  if (!isRecord(payload)) return null;
  if (payload.kind === 'logout') return { kind: 'logout' };
  if (payload.kind === 'setPresence' && typeof payload.presence === 'string' && PRESENCES.has(payload.presence)) {
    return { kind: 'setPresence', presence: payload.presence as 'online' | 'idle' | 'dnd' | 'offline' };
  }
  return null;
}

function readUpdaterProgress(payload: unknown): UpdaterProgressPayload | null {
  if (!isRecord(payload) || typeof payload.kind !== 'string') return null;
  const number = (value: unknown) => (typeof value === 'number' && Number.isFinite(value) ? value : undefined);
  return {
    kind: payload.kind,
    version: typeof payload.version === 'string' ? payload.version : undefined,
    contentLength: number(payload.contentLength),
    downloadedBytes: number(payload.downloadedBytes),
  };
}

function readUrlList(payload: unknown): string[] {
  if (typeof payload === 'string') return [payload];
  if (Array.isArray(payload)) return payload.filter((url): url is string => typeof url === 'string');
  if (isRecord(payload) && Array.isArray(payload.urls)) return readUrlList(payload.urls);
  return [];
}

async function listenWhenInside(event: string, handler: (payload: unknown) => void): Promise<Unlisten> {
  if (!isInsideHost()) return () => {};
  return shellListen(event, handler);
}

export function onTrayAction(handler: (action: TrayAction) => void): Promise<Unlisten> {
  return listenWhenInside(SHELL_EVENT.trayAction, (payload) => {
    const action = readTrayAction(payload);
    if (action) handler(action);
  });
}

export function onUpdaterProgress(handler: (payload: UpdaterProgressPayload) => void): Promise<Unlisten> {
  return listenWhenInside(SHELL_EVENT.updaterProgress, (payload) => {
    const progress = readUpdaterProgress(payload);
    if (progress) handler(progress);
  });
}

export function onDeepLink(handler: (urls: string[]) => void): Promise<Unlisten> {
  return listenWhenInside(SHELL_EVENT.deepLink, (payload) => handler(readUrlList(payload)));
}

/** The URLs the application was started with. */
export async function currentDeepLinks(): Promise<string[]> {
  if (!isInsideHost()) return [];
  return readUrlList(await shellInvoke(SHELL_OPERATION.deepLinkCurrent));
}

export function onGlobalShortcut(
  handler: (shortcut: string, state: 'pressed' | 'released') => void,
): Promise<Unlisten> {
  return listenWhenInside(SHELL_EVENT.globalShortcut, (payload) => {
    if (!isRecord(payload) || typeof payload.shortcut !== 'string') return;
    handler(payload.shortcut, String(payload.state).toLowerCase() === 'released' ? 'released' : 'pressed');
  });
}

export async function registerGlobalShortcuts(shortcuts: string[]): Promise<void> {
  await shellInvoke(SHELL_OPERATION.globalShortcutRegister, { shortcuts });
}

export async function unregisterGlobalShortcuts(shortcuts: string[]): Promise<void> {
  await shellInvoke(SHELL_OPERATION.globalShortcutUnregister, { shortcuts });
}
