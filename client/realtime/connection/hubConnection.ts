// The seam between the connection manager and the SignalR client. The manager only sees this
// small interface, so tests drive it with a scripted connection.
import {
  HubConnectionBuilder,
  HubConnectionState,
  LogLevel,
  type HubConnection,
} from '@microsoft/signalr';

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

const STATE_NAMES: Record<HubConnectionState, HubConnectionStatus> = {
  [HubConnectionState.Disconnected]: 'Disconnected',
  [HubConnectionState.Connecting]: 'Connecting',
  [HubConnectionState.Connected]: 'Connected',
  [HubConnectionState.Disconnecting]: 'Disconnecting',
  [HubConnectionState.Reconnecting]: 'Reconnecting',
};

class SignalRConnection implements HubConnectionLike {
  constructor(private readonly inner: HubConnection) {}

  get state(): HubConnectionStatus {
    return STATE_NAMES[this.inner.state];
  }

  start(): Promise<void> {
    return this.inner.start();
  }

  stop(): Promise<void> {
    return this.inner.stop();
  }

  invoke(method: string, ...args: unknown[]): Promise<unknown> {
    return this.inner.invoke(method, ...args);
  }

  on(event: string, handler: (...args: unknown[]) => void): void {
    this.inner.on(event, handler);
  }

  onreconnecting(callback: (error?: Error) => void): void {
    this.inner.onreconnecting(callback);
  }

  onreconnected(callback: (connectionId?: string) => void): void {
    this.inner.onreconnected(callback);
  }

  onclose(callback: (error?: Error) => void): void {
    this.inner.onclose(callback);
  }
}

/** The production factory: JSON hub protocol, bearer token per attempt, fixed reconnect delays. */
export const createSignalRConnection: HubConnectionFactory = ({ url, accessTokenFactory }) =>
  new SignalRConnection(
    new HubConnectionBuilder()
      .withUrl(url, { accessTokenFactory })
      .withAutomaticReconnect([...RECONNECT_DELAYS_MS])
      .configureLogging(LogLevel.Warning)
      .build(),
  );
