// The life of the one hub connection: single-flight start with the 401 refresh branch, automatic
// reconnect, teardown, and the group subscriptions the views ask for.
import type { HubStatus } from '../realtimeStore';
import type { HubConnectionFactory, HubConnectionLike } from './hubConnection';
import { createPingLoop, type Clock } from './pingLoop';
import { isAuthorisationFailure } from './startFailure';
import {
  alignSubscriptions,
  emptySubscriptions,
  forgetDesired,
  forgetJoined,
  type Subscriptions,
} from './subscriptions';

export const HUB_TOKEN_MIN_VALIDITY_S = 60;
export const RESTART_TOKEN_MIN_VALIDITY_S = 30;

export interface HubSession {
  /** A token valid for the given seconds (refreshing when needed), or null. */
  getAccessToken(minValiditySeconds: number): Promise<string | null>;
  /** Refreshes the pair without asking for a hub restart; true when a new pair was stored. */
  refreshSession(): Promise<boolean>;
  /** A user is signed in: an access token is stored. */
  hasStoredAccessToken(): boolean;
}

/** What the connection's life changes outside the manager. */
export interface HubLifecycleEffects {
  /** Registers the hub event handlers on a new connection before it starts. */
  registerEvents(connection: HubConnectionLike): void;
  /** Tells the service the stored presence preference; must not throw. */
  publishPresence(): void;
  /** My member entries show the preference (reconnecting) or "offline" (closed, stopped). */
  showOwnMemberStatus(kind: 'preference' | 'offline'): void;
  /** The connection came back after a loss: views may fetch what they missed. */
  resumed?(): void;
}

export interface HubStatusSink {
  setStatus(status: HubStatus): void;
  setLatency(latencyMs: number | null): void;
}

export interface HubManagerDependencies {
  hubUrl: () => string;
  createConnection: HubConnectionFactory;
  session: HubSession;
  effects: HubLifecycleEffects;
  status: HubStatusSink;
  clock: Clock;
  warn: (message: string, error?: unknown) => void;
}

export interface HubManager {
  startSignalR(): Promise<void>;
  stopSignalR(): Promise<void>;
  restartSignalR(): Promise<void>;
  joinServer(serverId: string): Promise<void>;
  leaveServer(serverId: string): Promise<void>;
  joinChannel(channelId: string): Promise<void>;
  leaveChannel(channelId: string): Promise<void>;
  joinConversation(conversationId: string): Promise<void>;
  leaveConversation(conversationId: string): Promise<void>;
  sendTyping(channelId: string): Promise<void>;
  sendConversationTyping(conversationId: string): Promise<void>;
  /** The current connection, for inspection; null when there is none. */
  currentConnection(): HubConnectionLike | null;
  /** A copy of the wanted and joined groups. */
  subscriptions(): Readonly<Subscriptions>;
}

export function createHubManager(deps: HubManagerDependencies): HubManager {
  const { session, effects, status, clock } = deps;
  const subs = emptySubscriptions();
  let connection: HubConnectionLike | null = null;
  let startPromise: Promise<void> | null = null;
  /** Passes run one after another, so a later pass sees what the earlier one finished. */
  let passChain: Promise<void> = Promise.resolve();
  /** A connection was live earlier in this session: a new one may have missed events. */
  let everConnected = false;

  const ping = createPingLoop(() => connection, status.setLatency, clock);
  /** Every status but a live connection has no latency to show. */
  const showStatusWithoutLatency = (next: HubStatus) => {
    status.setStatus(next);
    status.setLatency(null);
  };

  const isConnected = () => connection !== null && connection.state === 'Connected';

  function runPass(): Promise<void> {
    const pass = passChain.then(async () => {
      const current = connection;
      if (!current || current.state !== 'Connected') return;
      await alignSubscriptions(current, subs);
    });
    passChain = pass.catch(() => undefined);
    return pass;
  }

  /** A pass asked for by a view: its failure is logged, the groups are retried by the next pass. */
  async function runPassQuietly(): Promise<void> {
    try {
      await runPass();
    } catch (error) {
      deps.warn('[signalr] subscription update failed', error);
    }
  }

  async function teardown(keepSubscriptions: boolean): Promise<void> {
    forgetJoined(subs);
    ping.cancel();
    status.setLatency(null);
    if (!keepSubscriptions) forgetDesired(subs);
    // A start still running for the old connection no longer counts as the one in flight.
    startPromise = null;
    const previous = connection;
    if (!previous) return;
    connection = null;
    if (previous.state === 'Disconnected') return;
    try {
      await previous.stop();
    } catch (error) {
      deps.warn('[signalr] stopping the previous connection failed', error);
    }
  }

  function attachLifecycle(conn: HubConnectionLike): void {
    const isCurrent = () => connection === conn;
    conn.onreconnecting(() => {
      if (!isCurrent()) return;
      ping.cancel();
      showStatusWithoutLatency('connecting');
      effects.showOwnMemberStatus('preference');
    });
    conn.onreconnected(() => {
      if (!isCurrent()) return;
      forgetJoined(subs);
      status.setStatus('connected');
      effects.publishPresence();
      void runPass().then(
        () => {
          if (!isCurrent()) return;
          ping.restart();
          effects.resumed?.();
        },
        (error: unknown) => {
          if (!isCurrent()) return;
          deps.warn('[signalr] resubscribing after reconnect failed', error);
          showStatusWithoutLatency('error');
        },
      );
    });
    conn.onclose(() => {
      if (isCurrent()) {
        forgetJoined(subs);
        ping.cancel();
        showStatusWithoutLatency('disconnected');
        effects.showOwnMemberStatus('offline');
        return;
      }
      // A connection replaced by a restart closes late; it may only report the gap before the
      // next start begins, never overwrite a newer connection's status.
      if (connection === null && startPromise === null) {
        showStatusWithoutLatency('disconnected');
      }
    });
  }

  async function afterStart(conn: HubConnectionLike): Promise<void> {
    status.setStatus('connected');
    ping.restart();
    effects.publishPresence();
    await runPass();
    if (connection !== conn) return;
    if (everConnected) effects.resumed?.();
    everConnected = true;
  }

  async function startOnce(conn: HubConnectionLike): Promise<'started' | 'unauthorised' | 'failed' | 'superseded'> {
    try {
      await conn.start();
    } catch (error) {
      if (connection !== conn) return 'superseded';
      deps.warn('[signalr] connection failed to start', error);
      return isAuthorisationFailure(error) ? 'unauthorised' : 'failed';
    }
    if (connection !== conn) return 'superseded';
    try {
      await afterStart(conn);
    } catch (error) {
      if (connection !== conn) return 'superseded';
      deps.warn('[signalr] subscribing after start failed', error);
      return 'failed';
    }
    return connection === conn ? 'started' : 'superseded';
  }

  async function runStart(): Promise<void> {
    await teardown(true);
    const conn = deps.createConnection({
      url: deps.hubUrl(),
      accessTokenFactory: async () => (await session.getAccessToken(HUB_TOKEN_MIN_VALIDITY_S)) ?? '',
    });
    connection = conn;
    effects.registerEvents(conn);
    attachLifecycle(conn);

    status.setStatus('connecting');
    let outcome = await startOnce(conn);
    if (outcome === 'unauthorised') {
      const refreshed = await session.refreshSession();
      if (connection !== conn) return;
      if (refreshed) outcome = await startOnce(conn);
      if (outcome === 'unauthorised') {
        showStatusWithoutLatency('disconnected');
        return;
      }
    }
    if (outcome === 'superseded' || outcome === 'started') return;
    showStatusWithoutLatency('error');
  }

  async function startSignalR(): Promise<void> {
    const token = await session.getAccessToken(HUB_TOKEN_MIN_VALIDITY_S);
    if (!token) {
      showStatusWithoutLatency('disconnected');
      return;
    }
    if (isConnected()) {
      await runPassQuietly();
      return;
    }
    if (startPromise) {
      await startPromise;
      return;
    }
    const flight = runStart().finally(() => {
      if (startPromise === flight) startPromise = null;
    });
    startPromise = flight;
    await flight;
  }

  async function stopSignalR(): Promise<void> {
    everConnected = false;
    await teardown(false);
    showStatusWithoutLatency('disconnected');
    effects.showOwnMemberStatus('offline');
  }

  async function restartSignalR(): Promise<void> {
    const token = await session.getAccessToken(RESTART_TOKEN_MIN_VALIDITY_S);
    if (!token) {
      await stopSignalR();
      return;
    }
    await teardown(true);
    await startSignalR();
  }

  /** After a wish is recorded: start the connection (its pass joins) or align the live one. */
  async function pursueWish(): Promise<void> {
    if (!session.hasStoredAccessToken()) return;
    if (!connection || connection.state === 'Disconnected') {
      void startSignalR();
      return;
    }
    await runPassQuietly();
  }

  async function invokeWhileConnected(method: string, id: string): Promise<void> {
    const current = connection;
    if (!current || current.state !== 'Connected') return;
    try {
      await current.invoke(method, id);
    } catch {
      // A lost typing announcement is not worth telling anyone about.
    }
  }

  return {
    startSignalR,
    stopSignalR,
    restartSignalR,

    async joinServer(serverId) {
      subs.desiredServerIds.add(serverId);
      await pursueWish();
    },
    async leaveServer(serverId) {
      subs.desiredServerIds.delete(serverId);
      if (!connection || connection.state === 'Disconnected') {
        subs.joinedServerIds.delete(serverId);
        return;
      }
      await runPassQuietly();
    },
    async joinChannel(channelId) {
      subs.desiredChannelId = channelId;
      await pursueWish();
    },
    async leaveChannel(channelId) {
      if (subs.desiredChannelId === channelId) subs.desiredChannelId = null;
      if (subs.joinedChannelId === channelId) await runPassQuietly();
    },
    async joinConversation(conversationId) {
      subs.desiredConversationId = conversationId;
      await pursueWish();
    },
    async leaveConversation(conversationId) {
      if (subs.desiredConversationId === conversationId) subs.desiredConversationId = null;
      if (subs.joinedConversationId === conversationId) await runPassQuietly();
    },

    sendTyping: (channelId) => invokeWhileConnected('StartTyping', channelId),
    sendConversationTyping: (conversationId) => invokeWhileConnected('StartConversationTyping', conversationId),

    currentConnection: () => connection,
    subscriptions: () => ({
      ...subs,
      desiredServerIds: new Set(subs.desiredServerIds),
      joinedServerIds: new Set(subs.joinedServerIds),
    }),
  };
}
