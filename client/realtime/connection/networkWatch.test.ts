import { describe, expect, it, vi } from 'vitest';
import type { HubStatus } from '../realtimeStore';
import { useRealtimeStore } from '../realtimeStore';
import { watchBrowserNetwork } from './networkWatch';

function watch(hub: HubStatus, online = true) {
  const events = new EventTarget();
  const offline: boolean[] = [];
  const restartHub = vi.fn();
  const stop = watchBrowserNetwork({
    events: events as unknown as Window,
    isOnline: () => online,
    hubStatus: () => hub,
    setBrowserOffline: (value) => void offline.push(value),
    restartHub,
  });
  return { fire: (name: string) => events.dispatchEvent(new Event(name)), offline, restartHub, stop };
}

describe('the browser network watch', () => {
  it.each<[string, HubStatus, string[], boolean[], number]>([
    ['"offline" marks the network gone at once', 'connected', ['offline'], [true], 0],
    ['"online" with the hub still up only clears the mark', 'connected', ['offline', 'online'], [true, false], 0],
    ['"online" restarts a hub that gave up', 'disconnected', ['offline', 'online'], [true, false], 1],
    ['"online" leaves a hub that is reconnecting by itself', 'connecting', ['online'], [false], 0],
  ])('%s', (_name, hub, events, marks, restarts) => {
    const watcher = watch(hub);
    for (const event of events) watcher.fire(event);
    expect(watcher.offline).toEqual(marks);
    expect(watcher.restartHub).toHaveBeenCalledTimes(restarts);
    watcher.stop();
    watcher.fire('offline');
    expect(watcher.offline).toEqual(marks);
  });

  it('starts offline when the browser already is', () => {
    expect(watch('connecting', false).offline).toEqual([true]);
  });

  it('a hub that connected clears the mark: either side saying "back" is enough', () => {
    const store = useRealtimeStore.getState();
    store.setBrowserOffline(true);
    store.setStatus('connecting');
    expect(useRealtimeStore.getState().browserOffline).toBe(true);
    store.setStatus('connected');
    expect(useRealtimeStore.getState().browserOffline).toBe(false);
    store.reset();
  });
});
