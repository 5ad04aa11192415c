// The seam between the connection manager and the SignalR client. The manager only sees this
// small interface, so tests drive it with a scripted connection. The SignalR client itself is
// loaded on the first start, after sign-in, so the sign-in screen does not wait for it.
import type { HubConnection } from '@microsoft/signalr';

/** Automatic reconnect schedule; after the last attempt the connection closes for good. */
export const RECONNECT_DELAYS_MS: readonly number[] = [0, 1000, 3000, 5000, 10000];

export type HubConnectionStatus = 'Disconnected' | 'Connecting' | 'Connected' | 'Disconnecting' | 'Reconnecting';

export interface HubConnectionLike {
  readonly state: HubConnectionStatus;
  start(): Promise<void>;
  stop(): Promise<void>;
  invoke(method: string, ...args: unknown[]): Promise<unknown>;
  on(event: string, handler: (...args: unknown[]) => void): void;
  onreconnecting(callback: (error?: Error) => void): void;
  onreconnected(callback: (connectionId?: string) => void): void;
  onclose(callback: (error?: Error) => void): void;
}

export interface HubConnectionOptions {
  url: string;
  /** Called on every connection attempt; empty text when no token can be had. */
  accessTokenFactory: () => Promise<string>;
}

export type HubConnectionFactory = (options: HubConnectionOptions) => HubConnectionLike;

type Registration = (connection: HubConnection) => void;

/** Builds the SignalR connection on the first start and hands it what was registered before. */
class LazySignalRConnection implements HubConnectionLike {
  private inner: HubConnection | null = null;
  private loading: Promise<HubConnection> | null = null;
  private stoppedWhileLoading = false;
  private readonly registrations: Registration[] = [];

  constructor(private readonly options: HubConnectionOptions) {}

  get state(): HubConnectionStatus {
    // The client's state names are the same texts as ours.
    if (this.inner) return this.inner.state as HubConnectionStatus;
    return this.loading ? 'Connecting' : 'Disconnected';
  }

  async start(): Promise<void> {
    this.stoppedWhileLoading = false;
    const connection = await this.load();
    if (this.stoppedWhileLoading) throw new Error('The connection was stopped before it started.');
    await connection.start();
  }

  async stop(): Promise<void> {
    if (this.inner) return this.inner.stop();
    if (this.loading) this.stoppedWhileLoading = true;
  }

  invoke(method: string, ...args: unknown[]): Promise<unknown> {
    if (!this.inner) return Promise.reject(new Error(`Cannot invoke '${method}' before the connection has started.`));
    return this.inner.invoke(method, ...args);
  }

  on(event: string, handler: (...args: unknown[]) => void): void {
    this.register((connection) => connection.on(event, handler));
  }

  onreconnecting(callback: (error?: Error) => void): void {
    this.register((connection) => connection.onreconnecting(callback));
  }

  onreconnected(callback: (connectionId?: string) => void): void {
    this.register((connection) => connection.onreconnected(callback));
  }

  onclose(callback: (error?: Error) => void): void {
    this.register((connection) => connection.onclose(callback));
  }

  private register(registration: Registration): void {
    if (this.inner) registration(this.inner);
    else this.registrations.push(registration);
  }

  private load(): Promise<HubConnection> {
    if (this.inner) return Promise.resolve(this.inner);
    if (this.loading) return this.loading;
    const { url, accessTokenFactory } = this.options;
    this.loading = import('@microsoft/signalr')
      .then(({ HubConnectionBuilder, LogLevel }) => {
        const connection = new HubConnectionBuilder()
          .withUrl(url, { accessTokenFactory })
          .withAutomaticReconnect([...RECONNECT_DELAYS_MS])
          .configureLogging(LogLevel.Warning)
          .build();
        this.registrations.splice(0).forEach((registration) => registration(connection));
        this.inner = connection;
        return connection;
      })
      .finally(() => {
        this.loading = null;
      });
    return this.loading;
  }
}

/** The production factory: JSON hub protocol, bearer token per attempt, fixed reconnect delays. */
export const createSignalRConnection: HubConnectionFactory = (options) => new LazySignalRConnection(options);
