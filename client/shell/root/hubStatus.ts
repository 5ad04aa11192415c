// The live connection's status for the banner, read from the realtime store: offline as soon as
// the browser says so, else the hub's own status.
import { useRealtimeStore } from '../../realtime/realtimeStore';
import type { BannerHubStatus } from '../connection/ConnectionBanner';

export function useHubStatus(): BannerHubStatus {
  return useRealtimeStore((state) => (state.browserOffline ? 'disconnected' : state.status));
}
