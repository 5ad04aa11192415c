// Later areas (hub, voice, stores) plug into the session here, so the session can stop the hub
// or reset a store without importing them and without a circular start-up order.

export interface RealtimeControl {
  stop(): Promise<void>;
  restart(): Promise<void>;
}

type Reset = () => void;

let realtime: RealtimeControl | null = null;
let leaveVoice: (() => Promise<void>) | null = null;
const logoutResets = new Map<string, Reset>();
let reloadDocument: () => void = () => window.location.reload();

export function registerRealtimeControl(control: RealtimeControl): void {
  realtime = control;
}

export function registerVoiceLeave(leave: () => Promise<void>): void {
  leaveVoice = leave;
}

/** A store reset run by the user's own sign-out; one entry per store name. */
export function registerLogoutReset(storeName: string, reset: Reset): void {
  logoutResets.set(storeName, reset);
}

export function setDocumentReload(reload: () => void): void {
  reloadDocument = reload;
}

export async function stopRealtime(): Promise<void> {
  try {
    await realtime?.stop();
  } catch (error) {
    console.warn('[signalr] stop failed', error);
  }
}

export async function restartRealtime(): Promise<void> {
  try {
    await realtime?.restart();
  } catch (error) {
    console.warn('[signalr] restart failed', error);
  }
}

export async function leaveActiveVoice(): Promise<void> {
  try {
    await leaveVoice?.();
  } catch (error) {
    console.warn('[app] leaving voice failed', error);
  }
}

export function runLogoutResets(): void {
  for (const [storeName, reset] of logoutResets) {
    try {
      reset();
    } catch (error) {
      console.warn(`[app] resetting ${storeName} failed`, error);
    }
  }
}

export function reload(): void {
  reloadDocument();
}
