import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { HubStatus } from '../realtimeStore';
import { FakeHubConnection } from './fakeHubConnection';
import { createHubManager, type HubManager } from './hubManager';
import { PING_INTERVAL_MS } from './pingLoop';

const flush = async () => {
  for (let i = 0; i < 30; i += 1) await Promise.resolve();
};

interface Harness {
  manager: HubManager;
  connections: FakeHubConnection[];
  statuses: HubStatus[];
  latency: () => number | null;
  ownStatus: string[];
  published: () => number;
  resumed: () => number;
  refreshes: () => number;
  token: { value: string | null; refreshed: boolean };
  /** Outcomes queued on the next connection before it starts. */
  nextStart: Array<{ ok: true } | { ok: false; error: Error }>;
  now: { value: number };
}

function harness(): Harness {
  const connections: FakeHubConnection[] = [];
  const statuses: HubStatus[] = [];
  const ownStatus: string[] = [];
  let latency: number | null = null;
  let published = 0;
  let resumed = 0;
  let refreshes = 0;
  const token = { value: 'token' as string | null, refreshed: true };
  const nextStart: Harness['nextStart'] = [];
  const now = { value: 1000 };
  const manager = createHubManager({
    hubUrl: () => 'http://127.0.0.1:1/hubs/chat',
    createConnection: (options) => {
      const connection = new FakeHubConnection(options);
      connection.startOutcomes.push(...nextStart.splice(0));
      connections.push(connection);
      return connection;
    },
    session: {
      getAccessToken: async () => token.value,
      refreshSession: async () => {
        refreshes += 1;
        return token.refreshed;
      },
      hasStoredAccessToken: () => token.value !== null,
    },
    effects: {
      registerEvents: () => undefined,
      publishPresence: () => {
        published += 1;
      },
      showOwnMemberStatus: (kind) => ownStatus.push(kind),
      resumed: () => {
        resumed += 1;
      },
    },
    status: {
      setStatus: (status) => {
        if (statuses[statuses.length - 1] !== status) statuses.push(status);
      },
      setLatency: (value) => {
        latency = value;
      },
    },
    clock: {
      now: () => now.value,
      setTimeout: (callback, ms) => setTimeout(callback, ms),
      clearTimeout: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
    },
    warn: () => undefined,
  });
  return {
    manager,
    connections,
    statuses,
    latency: () => latency,
    ownStatus,
    published: () => published,
    resumed: () => resumed,
    refreshes: () => refreshes,
    token,
    nextStart,
    now,
  };
}

const last = <T>(list: T[]) => list[list.length - 1];
const groupCalls = (connection: FakeHubConnection) => connection.methods().filter((entry) => entry !== 'Ping');

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
});
afterEach(() => {
  vi.useRealTimers();
});

describe('starting', () => {
  it('makes one connection for two rapid starts', async () => {
    const h = harness();
    await Promise.all([h.manager.startSignalR(), h.manager.startSignalR()]);
    expect(h.connections).toHaveLength(1);
    expect(h.connections[0].startCalls).toBe(1);
    expect(h.statuses).toEqual(['connecting', 'connected']);
    expect(h.published()).toBe(1);
  });

  it('attempts nothing without a token and reports disconnected', async () => {
    const h = harness();
    h.token.value = null;
    await h.manager.startSignalR();
    expect(h.connections).toHaveLength(0);
    expect(h.statuses).toEqual(['disconnected']);
  });

  it('hands the hub client an empty token once the session has none', async () => {
    const h = harness();
    await h.manager.startSignalR();
    h.token.value = null;
    await expect(h.connections[0].options.accessTokenFactory()).resolves.toBe('');
  });

  const unauthorised = new Error(
    "Failed to complete negotiation with the server: Error: Unauthorized: Status code '401'",
  );
  const broken = new Error(
    "Failed to complete negotiation with the server: Error: Internal Server Error: Status code '500'",
  );
  it.each([
    {
      name: 'a refreshed session starts again',
      first: unauthorised,
      refreshed: true,
      second: null,
      status: 'connected',
      starts: 2,
      refreshes: 1,
    },
    {
      name: 'a refused refresh leaves it disconnected',
      first: unauthorised,
      refreshed: false,
      second: null,
      status: 'disconnected',
      starts: 1,
      refreshes: 1,
    },
    {
      name: 'a second refusal leaves it disconnected',
      first: unauthorised,
      refreshed: true,
      second: unauthorised,
      status: 'disconnected',
      starts: 2,
      refreshes: 1,
    },
    {
      name: 'another failure after refresh is an error',
      first: unauthorised,
      refreshed: true,
      second: broken,
      status: 'error',
      starts: 2,
      refreshes: 1,
    },
    {
      name: 'a non-authorisation failure is an error without refresh',
      first: broken,
      refreshed: true,
      second: null,
      status: 'error',
      starts: 1,
      refreshes: 0,
    },
  ])('after a refused start: $name', async ({ first, refreshed, second, status, starts, refreshes }) => {
    const h = harness();
    h.token.refreshed = refreshed;
    h.nextStart.push({ ok: false, error: first });
    if (second) h.nextStart.push({ ok: false, error: second });
    await h.manager.startSignalR();
    expect(h.connections).toHaveLength(1);
    expect(h.connections[0].startCalls).toBe(starts);
    expect(h.refreshes()).toBe(refreshes);
    expect(last(h.statuses)).toBe(status);
    if (status !== 'connected') expect(h.latency()).toBeNull();
  });

  it('counts a failing subscription pass as a failed start', async () => {
    const h = harness();
    await h.manager.joinServer('s1');
    h.connections[0].failures.set('JoinServer', [new Error('refused')]);
    await flush();
    expect(last(h.statuses)).toBe('error');
    expect(h.latency()).toBeNull();
  });
});

describe('subscription pass', () => {
  it('joins every desired server before the channel when a channel opens while disconnected', async () => {
    const h = harness();
    await h.manager.joinServer('s1');
    await h.manager.joinServer('s2');
    await h.manager.joinChannel('c1');
    await flush();
    expect(h.connections).toHaveLength(1);
    expect(groupCalls(h.connections[0])).toEqual(['JoinServer s1', 'JoinServer s2', 'JoinChannel c1']);
  });

  it('leaves channel A before joining channel B', async () => {
    const h = harness();
    await h.manager.startSignalR();
    await h.manager.joinChannel('A');
    await h.manager.joinChannel('B');
    expect(groupCalls(h.connections[0])).toEqual(['JoinChannel A', 'LeaveChannel A', 'JoinChannel B']);
  });

  it('serialises passes so a quick switch never leaves two channels joined', async () => {
    const h = harness();
    await h.manager.startSignalR();
    const connection = h.connections[0];
    connection.held.add('JoinChannel');
    const first = h.manager.joinChannel('A');
    await flush();
    const second = h.manager.joinChannel('B');
    connection.release();
    await Promise.all([first, second]);
    expect(groupCalls(connection)).toEqual(['JoinChannel A', 'LeaveChannel A', 'JoinChannel B']);
    expect(h.manager.subscriptions().joinedChannelId).toBe('B');
  });

  it('rejoins every desired group after a reconnect', async () => {
    const h = harness();
    await h.manager.startSignalR();
    await h.manager.joinServer('s1');
    await h.manager.joinChannel('c1');
    await h.manager.joinConversation('d1');
    const connection = h.connections[0];
    connection.dropLink();
    expect(last(h.statuses)).toBe('connecting');
    expect(h.latency()).toBeNull();
    expect(h.ownStatus).toEqual(['preference']);
    connection.recover();
    await flush();
    expect(groupCalls(connection).slice(3)).toEqual(['JoinServer s1', 'JoinChannel c1', 'JoinConversation d1']);
    expect(last(h.statuses)).toBe('connected');
    expect(h.published()).toBe(2);
    expect(h.resumed()).toBe(1);
    expect(h.latency()).toBe(0);
  });

  it('reports an error when resubscribing after a reconnect fails', async () => {
    const h = harness();
    await h.manager.joinServer('s1');
    await flush();
    const connection = h.connections[0];
    connection.dropLink();
    connection.failures.set('JoinServer', [new Error('refused')]);
    connection.recover();
    await flush();
    expect(last(h.statuses)).toBe('error');
    expect(h.latency()).toBeNull();
  });

  it('sends nothing for a server left while disconnected and does not rejoin it', async () => {
    const h = harness();
    await h.manager.joinServer('s1');
    await h.manager.joinServer('s2');
    await flush();
    const first = h.connections[0];
    first.close();
    expect(last(h.statuses)).toBe('disconnected');
    expect(h.ownStatus).toEqual(['offline']);
    await h.manager.leaveServer('s1');
    expect(groupCalls(first)).toEqual(['JoinServer s1', 'JoinServer s2']);
    await h.manager.startSignalR();
    expect(groupCalls(h.connections[1])).toEqual(['JoinServer s2']);
  });

  it('leaves a channel only when it is the joined one', async () => {
    const h = harness();
    await h.manager.startSignalR();
    await h.manager.joinChannel('c1');
    await h.manager.leaveChannel('other');
    await h.manager.leaveChannel('c1');
    await h.manager.leaveConversation('d9');
    expect(groupCalls(h.connections[0])).toEqual(['JoinChannel c1', 'LeaveChannel c1']);
  });

  it('records wishes but connects nothing while signed out', async () => {
    const h = harness();
    h.token.value = null;
    await h.manager.joinServer('s1');
    await h.manager.joinChannel('c1');
    expect(h.connections).toHaveLength(0);
    expect(h.manager.subscriptions().desiredChannelId).toBe('c1');
  });
});

describe('stopping and restarting', () => {
  it('forgets every subscription on stop and shows me offline', async () => {
    const h = harness();
    await h.manager.joinServer('s1');
    await flush();
    await h.manager.stopSignalR();
    expect(h.connections[0].state).toBe('Disconnected');
    expect(last(h.statuses)).toBe('disconnected');
    expect(last(h.ownStatus)).toBe('offline');
    expect(h.manager.subscriptions().desiredServerIds.size).toBe(0);
    await h.manager.startSignalR();
    expect(groupCalls(h.connections[1])).toEqual([]);
  });

  it('restarts with the wanted groups, passing through disconnected', async () => {
    const h = harness();
    await h.manager.joinServer('s1');
    await h.manager.joinChannel('c1');
    await flush();
    await h.manager.restartSignalR();
    expect(h.connections).toHaveLength(2);
    expect(h.connections[0].state).toBe('Disconnected');
    expect(groupCalls(h.connections[1])).toEqual(['JoinServer s1', 'JoinChannel c1']);
    expect(h.statuses).toEqual(['connecting', 'connected', 'disconnected', 'connecting', 'connected']);
    expect(h.resumed()).toBe(1);
  });

  it('stops instead of restarting when no token lasts 30 seconds', async () => {
    const h = harness();
    await h.manager.joinServer('s1');
    await flush();
    h.token.value = null;
    await h.manager.restartSignalR();
    expect(h.connections).toHaveLength(1);
    expect(last(h.statuses)).toBe('disconnected');
    expect(h.manager.subscriptions().desiredServerIds.size).toBe(0);
  });

  it('restarts cleanly while a subscription pass is still running', async () => {
    const h = harness();
    await h.manager.startSignalR();
    const old = h.connections[0];
    old.held.add('JoinServer');
    const joining = h.manager.joinServer('s1');
    await flush();
    const restart = h.manager.restartSignalR();
    old.release();
    await Promise.all([joining, restart]);
    await flush();
    const fresh = h.connections[1];
    expect(groupCalls(fresh)).toEqual(['JoinServer s1']);
    expect(h.manager.subscriptions().joinedServerIds).toEqual(new Set(['s1']));
    expect(last(h.statuses)).toBe('connected');
  });

  it('restarts while a start is still in flight and ends connected on the new connection', async () => {
    const h = harness();
    const starting = h.manager.startSignalR();
    const restarting = h.manager.restartSignalR();
    await Promise.all([starting, restarting]);
    await flush();
    expect(h.connections.length).toBeGreaterThanOrEqual(1);
    const current = h.manager.currentConnection();
    expect(current?.state).toBe('Connected');
    expect(h.connections.filter((connection) => connection.state === 'Connected')).toHaveLength(1);
    expect(last(h.statuses)).toBe('connected');
  });

  it('ends disconnected and offline when the reconnect attempts give up', async () => {
    const h = harness();
    await h.manager.joinServer('s1');
    await flush();
    const connection = h.connections[0];
    connection.dropLink();
    connection.close();
    expect(last(h.statuses)).toBe('disconnected');
    expect(h.ownStatus).toEqual(['preference', 'offline']);
    expect(h.latency()).toBeNull();
    expect(h.manager.subscriptions().joinedServerIds.size).toBe(0);
    expect(h.manager.subscriptions().desiredServerIds).toEqual(new Set(['s1']));
  });
});

describe('ping loop', () => {
  it('measures at once, then 20 s after each measurement', async () => {
    const h = harness();
    const connection = () => h.connections[0];
    await h.manager.startSignalR();
    await flush();
    expect(
      connection()
        .methods()
        .filter((m) => m === 'Ping'),
    ).toHaveLength(1);

    connection().held.add('Ping');
    await vi.advanceTimersByTimeAsync(PING_INTERVAL_MS);
    expect(
      connection()
        .methods()
        .filter((m) => m === 'Ping'),
    ).toHaveLength(2);
    h.now.value += 123.6;
    // While the answer is outstanding no further measurement is scheduled.
    await vi.advanceTimersByTimeAsync(PING_INTERVAL_MS * 3);
    expect(
      connection()
        .methods()
        .filter((m) => m === 'Ping'),
    ).toHaveLength(2);
    connection().release();
    await flush();
    expect(h.latency()).toBe(124);
    await vi.advanceTimersByTimeAsync(PING_INTERVAL_MS);
    expect(
      connection()
        .methods()
        .filter((m) => m === 'Ping'),
    ).toHaveLength(3);
  });

  it('shows no latency after a failed ping and stops measuring once stopped', async () => {
    const h = harness();
    await h.manager.startSignalR();
    await flush();
    const connection = h.connections[0];
    connection.failures.set('Ping', [new Error('timeout')]);
    await vi.advanceTimersByTimeAsync(PING_INTERVAL_MS);
    expect(h.latency()).toBeNull();
    await vi.advanceTimersByTimeAsync(PING_INTERVAL_MS);
    expect(h.latency()).toBe(0);
    await h.manager.stopSignalR();
    const count = connection.invocations.length;
    await vi.advanceTimersByTimeAsync(PING_INTERVAL_MS * 5);
    expect(connection.invocations).toHaveLength(count);
  });
});

describe('typing announcements', () => {
  it('are sent only while connected and never fail the caller', async () => {
    const h = harness();
    await h.manager.sendTyping('c1');
    await h.manager.startSignalR();
    const connection = h.connections[0];
    connection.failures.set('StartTyping', [new Error('gone')]);
    await expect(h.manager.sendTyping('c1')).resolves.toBeUndefined();
    await h.manager.sendConversationTyping('d1');
    expect(groupCalls(connection)).toEqual(['StartTyping c1', 'StartConversationTyping d1']);
  });
});
