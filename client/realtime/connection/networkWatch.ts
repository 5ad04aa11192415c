// The browser's own word on the network: "offline" shows the connection banner at once (the hub
// would only notice when its server timeout runs out), and "online" hides it and restarts a hub
// whose automatic attempts gave up meanwhile.
import type { HubStatus } from '../realtimeStore';

export interface NetworkWatchDeps {
  events: Pick<Window, 'addEventListener' | 'removeEventListener'>;
  isOnline(): boolean;
  hubStatus(): HubStatus;
  setBrowserOffline(offline: boolean): void;
  restartHub(): void;
}

export function watchBrowserNetwork(deps: NetworkWatchDeps): () => void {
  const offline = () => deps.setBrowserOffline(true);
  const online = () => {
    deps.setBrowserOffline(false);
    const status = deps.hubStatus();
    if (status === 'disconnected' || status === 'error') deps.restartHub();
  };
  if (!deps.isOnline()) offline();
  deps.events.addEventListener('offline', offline);
  deps.events.addEventListener('online', online);
  return () => {
    deps.events.removeEventListener('offline', offline);
    deps.events.removeEventListener('online', online);
  };
}
