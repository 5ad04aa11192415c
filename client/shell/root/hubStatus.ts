// The live connection's status for the banner, read from the realtime store.
import { useRealtimeStore } from '../../realtime/realtimeStore';
import type { BannerHubStatus } from '../connection/ConnectionBanner';

export function useHubStatus(): BannerHubStatus {
  return useRealtimeStore((state) => state.status);
}
