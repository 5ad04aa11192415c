// A scripted hub connection for tests: records invocations, lets a test decide how each start and
// invocation ends, and fires the life-cycle callbacks on demand.
import type { HubConnectionLike, HubConnectionOptions, HubConnectionStatus } from './hubConnection';

type Outcome = { ok: true; value?: unknown } | { ok: false; error: Error };

export class FakeHubConnection implements HubConnectionLike {
  state: HubConnectionStatus = 'Disconnected';
  readonly invocations: Array<{ method: string; args: unknown[] }> = [];
  readonly handlers = new Map<string, (...args: unknown[]) => void>();
  startCalls = 0;
  stopCalls = 0;
  /** Outcomes of the next start calls, in order; a start with none left succeeds. */
  readonly startOutcomes: Outcome[] = [];
  /** Per method: failures to throw, consumed one per invocation. */
  readonly failures = new Map<string, Error[]>();
  /** When set, invocations of these methods wait until `release` is called. */
  readonly held = new Set<string>();
  private readonly waiting: Array<() => void> = [];
  private reconnecting: Array<(error?: Error) => void> = [];
  private reconnected: Array<(id?: string) => void> = [];
  private closed: Array<(error?: Error) => void> = [];

  constructor(readonly options: HubConnectionOptions) {}

  async start(): Promise<void> {
    this.startCalls += 1;
    this.state = 'Connecting';
    const outcome = this.startOutcomes.shift() ?? { ok: true };
    await Promise.resolve();
    if (this.state !== 'Connecting') throw new Error('The connection was stopped during negotiation.');
    if (!outcome.ok) {
      this.state = 'Disconnected';
      throw outcome.error;
    }
    this.state = 'Connected';
  }

  async stop(): Promise<void> {
    this.stopCalls += 1;
    if (this.state === 'Disconnected') return;
    this.state = 'Disconnected';
    await Promise.resolve();
    this.closed.forEach((callback) => callback());
  }

  async invoke(method: string, ...args: unknown[]): Promise<unknown> {
    if (this.state !== 'Connected')
      throw new Error("Cannot send data if the connection is not in the 'Connected' State.");
    this.invocations.push({ method, args });
    if (this.held.has(method)) await new Promise<void>((resolve) => this.waiting.push(resolve));
    const failure = this.failures.get(method)?.shift();
    if (failure) throw failure;
    return null;
  }

  /** Lets every held invocation complete. */
  release(): void {
    this.held.clear();
    this.waiting.splice(0).forEach((resolve) => resolve());
  }

  on(event: string, handler: (...args: unknown[]) => void): void {
    this.handlers.set(event, handler);
  }

  onreconnecting(callback: (error?: Error) => void): void {
    this.reconnecting.push(callback);
  }

  onreconnected(callback: (id?: string) => void): void {
    this.reconnected.push(callback);
  }

  onclose(callback: (error?: Error) => void): void {
    this.closed.push(callback);
  }

  /** The link dropped; the client's automatic reconnect begins. */
  dropLink(): void {
    this.state = 'Reconnecting';
    this.reconnecting.forEach((callback) => callback(new Error('WebSocket closed')));
  }

  /** An automatic reconnect attempt succeeded. */
  recover(): void {
    this.state = 'Connected';
    this.reconnected.forEach((callback) => callback('next'));
  }

  /** The last reconnect attempt failed, or the service closed the connection. */
  close(): void {
    this.state = 'Disconnected';
    this.closed.forEach((callback) => callback(new Error('closed')));
  }

  emit(event: string, ...args: unknown[]): void {
    this.handlers.get(event)?.(...args);
  }

  methods(): string[] {
    return this.invocations.map((entry) => `${entry.method}${entry.args.length ? ` ${entry.args.join(',')}` : ''}`);
  }
}
