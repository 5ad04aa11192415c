import { beforeEach, describe, expect, it, vi } from 'vitest';
import { createSignalRConnection } from './hubConnection';

const built = vi.hoisted(() => ({ connections: [] as FakeInner[] }));

interface FakeInner {
  state: string;
  handlers: Map<string, unknown>;
  start: ReturnType<typeof vi.fn>;
  stop: ReturnType<typeof vi.fn>;
  invoke: ReturnType<typeof vi.fn>;
}

vi.mock('@microsoft/signalr', () => {
  class HubConnectionBuilder {
    withUrl() {
      return this;
    }
    withAutomaticReconnect() {
      return this;
    }
    configureLogging() {
      return this;
    }
    build() {
      const inner = {
        state: 'Disconnected',
        handlers: new Map<string, unknown>(),
        start: vi.fn(async () => {
          inner.state = 'Connected';
        }),
        stop: vi.fn(async () => {
          inner.state = 'Disconnected';
        }),
        invoke: vi.fn(async (method: string) => `${method} done`),
        on: (event: string, handler: unknown) => inner.handlers.set(event, handler),
        onreconnecting: (callback: unknown) => inner.handlers.set('reconnecting', callback),
        onreconnected: (callback: unknown) => inner.handlers.set('reconnected', callback),
        onclose: (callback: unknown) => inner.handlers.set('close', callback),
      };
      built.connections.push(inner);
      return inner;
    }
  }
  return { HubConnectionBuilder, LogLevel: { Warning: 3 } };
});

const options = { url: 'http://127.0.0.1/hubs/chat', accessTokenFactory: async () => 'token' };

beforeEach(() => {
  built.connections.length = 0;
});

describe('SignalR connection loaded on start', () => {
  it('hands handlers registered before the start to the connection it builds', async () => {
    const connection = createSignalRConnection(options);
    const handler = vi.fn();
    connection.on('NewMessage', handler);
    connection.onclose(() => undefined);
    expect(connection.state).toBe('Disconnected');
    await expect(connection.invoke('JoinChannel', 'c1')).rejects.toThrow(/before the connection has started/);

    await connection.start();
    expect(built.connections).toHaveLength(1);
    const [inner] = built.connections;
    expect([...inner.handlers.keys()]).toEqual(['NewMessage', 'close']);
    expect(connection.state).toBe('Connected');
    connection.onreconnected(() => undefined);
    expect(inner.handlers.has('reconnected')).toBe(true);
    await expect(connection.invoke('JoinChannel', 'c1')).resolves.toBe('JoinChannel done');
  });

  it('does not start a connection stopped while the client was loading', async () => {
    const connection = createSignalRConnection(options);
    const starting = connection.start();
    expect(connection.state).toBe('Connecting');
    await connection.stop();
    await expect(starting).rejects.toThrow(/stopped before it started/);
    expect(built.connections[0]?.start).not.toHaveBeenCalled();
  });
});
