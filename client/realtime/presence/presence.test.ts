import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { TrayAction } from '../../foundation/host';
import type { HubStatus } from '../realtimeStore';
import { createPresenceActions, type PresenceDependencies } from './presenceActions';
import { PRESENCE_STORAGE_KEY, readStoredPreference, usePresenceStore } from './presenceStore';
import { normalisePresence, ownShownStatus, type PresenceValue } from './presenceValues';
import { startTrayBridge } from './trayBridge';

function actions(overrides: Partial<PresenceDependencies> & { hub?: HubStatus; signedIn?: boolean } = {}) {
  const { hub = 'connected', signedIn = true, ...rest } = overrides;
  const deps = {
    presence: () => usePresenceStore.getState(),
    hubStatus: () => hub,
    isSignedIn: () => signedIn,
    currentUserId: () => 'me',
    updateUser: vi.fn(),
    updateMemberStatus: vi.fn(),
    updateMe: vi.fn(async () => ({})),
    announceQuietly: vi.fn(async () => ({})),
    notifyError: vi.fn(),
    ...rest,
  };
  return { deps, presence: createPresenceActions(deps) };
}

beforeEach(() => usePresenceStore.getState().reset());

describe('stored preference', () => {
  it.each([
    [null, 'online'],
    ['idle', 'idle'],
    ['dnd', 'dnd'],
    ['busy', 'online'],
    ['', 'online'],
  ])('reads %j as %s', (stored, expected) => {
    if (stored !== null) localStorage.setItem(PRESENCE_STORAGE_KEY, stored);
    expect(readStoredPreference()).toBe(expected);
  });

  it('is removed at sign-out and reads online again', () => {
    usePresenceStore.getState().setPreference('dnd');
    expect(localStorage.getItem(PRESENCE_STORAGE_KEY)).toBe('dnd');
    usePresenceStore.getState().reset();
    expect(localStorage.getItem(PRESENCE_STORAGE_KEY)).toBeNull();
    expect(usePresenceStore.getState().preference).toBe('online');
  });

  it('shows others with an unknown status as offline and me offline while the hub is down', () => {
    expect(normalisePresence('away')).toBe('offline');
    const shown = (['disconnected', 'error', 'connecting', 'connected'] as HubStatus[]).map((s) =>
      ownShownStatus(s, 'dnd'),
    );
    expect(shown).toEqual(['offline', 'offline', 'dnd', 'dnd']);
  });
});

describe('applying a choice', () => {
  it('stores "idle" but announces "offline" while the hub is disconnected; the next connection announces "idle"', async () => {
    const { deps, presence } = actions({ hub: 'disconnected' });
    await presence.applyPresencePreference('idle');
    expect(localStorage.getItem(PRESENCE_STORAGE_KEY)).toBe('idle');
    expect(deps.updateMe).toHaveBeenCalledWith({ status: 'offline' });
    expect(deps.updateUser).toHaveBeenCalledWith({ status: 'offline' });
    expect(deps.updateMemberStatus).toHaveBeenCalledWith('me', 'offline');
    await presence.publishPresence();
    expect(deps.announceQuietly).toHaveBeenCalledWith({ status: 'idle' });
    expect(deps.updateMemberStatus).toHaveBeenLastCalledWith('me', 'idle');
  });

  it('stores the choice without announcing it while signed out', async () => {
    const { deps, presence } = actions({ signedIn: false });
    await presence.applyPresencePreference('dnd');
    expect(usePresenceStore.getState().preference).toBe('dnd');
    expect(deps.updateMe).not.toHaveBeenCalled();
  });

  it('shows saving while the service answers, and a toast when it refuses; the choice stays', async () => {
    let refuse: (error: Error) => void = () => undefined;
    const { deps, presence } = actions({
      updateMe: vi.fn(() => new Promise((_resolve, reject) => (refuse = reject))),
    });
    const pending = presence.applyPresencePreference('dnd');
    expect(usePresenceStore.getState().saving).toBe(true);
    refuse(new Error('500'));
    await pending;
    expect(usePresenceStore.getState()).toMatchObject({ saving: false, preference: 'dnd' });
    expect(deps.notifyError).toHaveBeenCalledTimes(1);
    expect(deps.updateUser).toHaveBeenCalledWith({ status: 'dnd' });
  });

  it('publishes silently even when the service cannot be reached', async () => {
    const { deps, presence } = actions({ announceQuietly: vi.fn(async () => Promise.reject(new Error('down'))) });
    usePresenceStore.getState().setPreference('dnd');
    await expect(presence.publishPresence()).resolves.toBeUndefined();
    expect(deps.notifyError).not.toHaveBeenCalled();
    expect(deps.updateUser).not.toHaveBeenCalled();
  });

  it('follows the connection on my member entries', () => {
    const { deps, presence } = actions();
    usePresenceStore.getState().setPreference('idle');
    presence.showOwnMemberStatus('preference');
    presence.showOwnMemberStatus('offline');
    expect(deps.updateMemberStatus).toHaveBeenNthCalledWith(1, 'me', 'idle');
    expect(deps.updateMemberStatus).toHaveBeenNthCalledWith(2, 'me', 'offline');
  });
});

describe('tray bridge', () => {
  function bridge(insideHost = true) {
    const state = { isAuthenticated: true, preference: 'online' as PresenceValue };
    const listeners = new Set<() => void>();
    let trayHandler: (action: TrayAction) => void = () => undefined;
    const unlisten = vi.fn();
    const deps = {
      insideHost: () => insideHost,
      syncTrayMenuState: vi.fn(async () => undefined),
      onTrayAction: vi.fn(async (handler: (action: TrayAction) => void) => {
        trayHandler = handler;
        return unlisten;
      }),
      snapshot: () => ({ ...state }),
      subscribe: (listener: () => void) => {
        listeners.add(listener);
        return () => listeners.delete(listener);
      },
      applyPresencePreference: vi.fn(),
      logout: vi.fn(),
      warn: vi.fn(),
    };
    const stop = startTrayBridge(deps);
    const change = (next: Partial<typeof state>) => {
      Object.assign(state, next);
      listeners.forEach((listener) => listener());
    };
    return { deps, stop, change, tray: (action: TrayAction) => trayHandler(action), unlisten };
  }

  it('mirrors sign-out to the tray as signed out and online', async () => {
    const b = bridge();
    b.change({ preference: 'dnd' });
    b.change({ preference: 'dnd' });
    b.change({ isAuthenticated: false, preference: 'online' });
    expect(b.deps.syncTrayMenuState.mock.calls).toEqual([
      [true, 'online'],
      [true, 'dnd'],
      [false, 'online'],
    ]);
  });

  it('applies tray choices and signs out from the tray', async () => {
    const b = bridge();
    await Promise.resolve();
    b.tray({ kind: 'setPresence', presence: 'idle' });
    b.tray({ kind: 'logout' });
    expect(b.deps.applyPresencePreference).toHaveBeenCalledWith('idle');
    expect(b.deps.logout).toHaveBeenCalledTimes(1);
  });

  it('logs a failed sync and keeps going', async () => {
    const b = bridge();
    b.deps.syncTrayMenuState.mockRejectedValueOnce(new Error('no tray'));
    b.change({ preference: 'idle' });
    await Promise.resolve();
    await Promise.resolve();
    expect(b.deps.warn).toHaveBeenCalledWith('[app] tray menu sync failed', expect.any(Error));
  });

  it('releases a subscription that arrives after it was stopped', async () => {
    const b = bridge();
    b.stop();
    await Promise.resolve();
    await Promise.resolve();
    expect(b.unlisten).toHaveBeenCalledTimes(1);
  });

  it('does nothing outside the host', () => {
    const b = bridge(false);
    b.change({ preference: 'dnd' });
    expect(b.deps.syncTrayMenuState).not.toHaveBeenCalled();
    expect(b.deps.onTrayAction).not.toHaveBeenCalled();
  });
});
