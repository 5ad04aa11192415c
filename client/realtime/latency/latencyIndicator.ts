// How the hub's state and latency read on the four signal bars.
import type { HubStatus } from '../realtimeStore';

export const LATENCY_BAR_HEIGHTS_PX: readonly number[] = [5, 8, 11, 14];

export type LatencyTone = 'offline' | 'neutral' | 'live';

export interface LatencyIndicatorView {
  litBars: number;
  tone: LatencyTone;
  tooltip: string;
}

/** Bars lit for a measured latency: the faster, the more. */
function barsFor(latencyMs: number): number {
  if (latencyMs <= 80) return 4;
  if (latencyMs <= 140) return 3;
  if (latencyMs <= 220) return 2;
  return 1;
}

export function latencyIndicator(status: HubStatus, latencyMs: number | null): LatencyIndicatorView {
  if (status === 'disconnected' || status === 'error') {
    return { litBars: 4, tone: 'offline', tooltip: 'Ping • bağlantı yok' };
  }
  if (status === 'connecting') return { litBars: 0, tone: 'neutral', tooltip: 'Ping • bağlanıyor' };
  if (latencyMs === null) return { litBars: 3, tone: 'live', tooltip: 'Ping' };
  return { litBars: barsFor(latencyMs), tone: 'live', tooltip: `Ping • ${latencyMs} ms` };
}
