// Keeps the desktop host's tray menu in step with the session and the presence choice, and takes
// the choices made in the tray menu. Outside the host it does nothing.
import type { TrayAction } from '../../foundation/host';
import type { PresenceValue } from './presenceValues';

type Unsubscribe = () => void;

export interface TrayBridgeDependencies {
  insideHost(): boolean;
  syncTrayMenuState(isAuthenticated: boolean, presencePreference: PresenceValue): Promise<void>;
  onTrayAction(handler: (action: TrayAction) => void): Promise<Unsubscribe>;
  /** The current signed-in state and preference, and a way to hear when either changes. */
  snapshot(): { isAuthenticated: boolean; preference: PresenceValue };
  subscribe(listener: () => void): Unsubscribe;
  applyPresencePreference(value: PresenceValue): void;
  logout(): void;
  warn(message: string, error?: unknown): void;
}

/** Starts mirroring and listening; the returned function stops both. */
export function startTrayBridge(deps: TrayBridgeDependencies): () => void {
  if (!deps.insideHost()) return () => undefined;

  let last: { isAuthenticated: boolean; preference: PresenceValue } | null = null;
  const sync = () => {
    const now = deps.snapshot();
    if (last && last.isAuthenticated === now.isAuthenticated && last.preference === now.preference) return;
    last = now;
    deps
      .syncTrayMenuState(now.isAuthenticated, now.preference)
      .catch((error: unknown) => deps.warn('[app] tray menu sync failed', error));
  };
  sync();
  const stopSync = deps.subscribe(sync);

  let disposed = false;
  let release: Unsubscribe | null = null;
  deps
    .onTrayAction((action) => {
      if (action.kind === 'logout') deps.logout();
      else if (action.kind === 'setPresence') deps.applyPresencePreference(action.presence);
    })
    .then(
      (unlisten) => {
        // The bridge may have been stopped before the host confirmed the subscription.
        if (disposed) unlisten();
        else release = unlisten;
      },
      (error: unknown) => deps.warn('[app] tray action subscription failed', error),
    );

  return () => {
    disposed = true;
    stopSync();
    release?.();
  };
}
