import { describe, expect, it, vi } from 'vitest';
import type { ChannelReadState } from './messageRecords';
import { ReadAcknowledger } from './readAcknowledgement';

function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

const snapshot = (id: string): ChannelReadState => ({ channelId: 'c1', unreadCount: 0, lastReadMessageId: id });
const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

describe('read acknowledgement', () => {
  it('sends one request for the same last message, then chains the newer one', async () => {
    const first = deferred<ChannelReadState>();
    const updateReadState = vi.fn().mockReturnValueOnce(first.promise).mockResolvedValue(snapshot('m2'));
    const applySnapshot = vi.fn();
    const ack = new ReadAcknowledger('c1', { updateReadState, applySnapshot }, null);
    ack.update({ lastMessageId: 'm1', atBottom: true });
    ack.update({ lastMessageId: 'm1', atBottom: true });
    ack.update({ lastMessageId: 'm2', atBottom: true });
    expect(updateReadState).toHaveBeenCalledTimes(1);
    first.resolve(snapshot('m1'));
    await settle();
    expect(updateReadState.mock.calls).toEqual([
      ['c1', 'm1'],
      ['c1', 'm2'],
    ]);
    expect(applySnapshot).toHaveBeenCalledTimes(2);
    ack.update({ lastMessageId: 'm2', atBottom: true });
    expect(updateReadState).toHaveBeenCalledTimes(2);
  });

  it('sends the newest remaining message once when the marked one was deleted', async () => {
    // The service keeps its marker on the deleted m2 and answers with it; a looping client is cut
    // off after a few rounds so the test fails instead of spinning.
    const updateReadState = vi.fn((): Promise<ChannelReadState> =>
      updateReadState.mock.calls.length < 5 ? Promise.resolve(snapshot('m2')) : new Promise(() => undefined),
    );
    const ack = new ReadAcknowledger('c1', { updateReadState, applySnapshot: vi.fn() }, 'm2');
    ack.update({ lastMessageId: 'm1', atBottom: true });
    await settle();
    await settle();
    expect(updateReadState.mock.calls).toEqual([['c1', 'm1']]);
    ack.update({ lastMessageId: 'm1', atBottom: true });
    await settle();
    expect(updateReadState).toHaveBeenCalledTimes(1);
  });

  it.each([
    ['not at the end', { lastMessageId: 'm1', atBottom: false }],
    ['an empty channel', { lastMessageId: null, atBottom: true }],
    ['already read', { lastMessageId: 'm0', atBottom: true }],
  ])('sends nothing when %s', (_name, position) => {
    const updateReadState = vi.fn();
    new ReadAcknowledger('c1', { updateReadState, applySnapshot: vi.fn() }, 'm0').update(position);
    expect(updateReadState).not.toHaveBeenCalled();
  });

  it('retries a failed acknowledgement on the next trigger, not in a loop', async () => {
    const updateReadState = vi.fn().mockRejectedValueOnce(new Error('down')).mockResolvedValue(snapshot('m1'));
    const ack = new ReadAcknowledger('c1', { updateReadState, applySnapshot: vi.fn() }, null);
    ack.update({ lastMessageId: 'm1', atBottom: true });
    await settle();
    expect(updateReadState).toHaveBeenCalledTimes(1);
    ack.update({ lastMessageId: 'm1', atBottom: true });
    await settle();
    expect(updateReadState).toHaveBeenCalledTimes(2);
  });
});
