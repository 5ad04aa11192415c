import { describe, expect, it } from 'vitest';
import type { HubStatus } from '../realtimeStore';
import { latencyIndicator } from './latencyIndicator';

describe('latency indicator', () => {
  it.each<[HubStatus, number | null, number, string, string]>([
    ['disconnected', 40, 4, 'offline', 'Ping • bağlantı yok'],
    ['error', null, 4, 'offline', 'Ping • bağlantı yok'],
    ['connecting', null, 0, 'neutral', 'Ping • bağlanıyor'],
    ['connected', null, 3, 'live', 'Ping'],
    ['connected', 0, 4, 'live', 'Ping • 0 ms'],
    ['connected', 80, 4, 'live', 'Ping • 80 ms'],
    ['connected', 81, 3, 'live', 'Ping • 81 ms'],
    ['connected', 140, 3, 'live', 'Ping • 140 ms'],
    ['connected', 220, 2, 'live', 'Ping • 220 ms'],
    ['connected', 221, 1, 'live', 'Ping • 221 ms'],
  ])('%s at %s ms lights %i bars (%s, "%s")', (status, latency, bars, tone, tooltip) => {
    expect(latencyIndicator(status, latency)).toEqual({ litBars: bars, tone, tooltip });
  });
});
