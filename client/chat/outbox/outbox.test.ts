import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import type { ChannelMessage } from '../../account/records';
import { channelMessage } from '../testing/messageFactory';
import { useOutboxEditStore } from './outboxEdits';
import { enqueue, EMPTY_OUTBOX, MAX_OUTBOX_ENTRIES, parseOutbox, refuse, serializeOutbox, type OutboxEntry } from './outboxEntries';
import { createOutboxSender, type OutboxSenderDeps } from './outboxSender';
import { createOutboxStore } from './outboxStore';

const ACCOUNT = 'me';
const TAB = 'tab-1';
const STORAGE_KEY = `murmika.outbox.v1:${ACCOUNT}`;

type Answer = { ok: true } | { ok: false; status: number | null };

function failure(status: number | null) {
  return Object.assign(new Error('failed'), { status });
}

/** A sender over a fresh store, with a scripted service, a hand-driven clock and its timers. */
function harness(tab = TAB, account: string | null = ACCOUNT) {
  const store = createOutboxStore(new EventTarget() as unknown as Window);
  if (account) store.getState().open(account);
  let now = 1_000_000;
  const timers: { at: number; run: () => void }[] = [];
  const script: Answer[] = [];
  const calls: { content: string; nonce: string }[] = [];
  const pending: (() => void)[] = [];
  let holdAnswers = false;
  const stored: ChannelMessage[] = [];
  const toasts: string[] = [];

  const deps: OutboxSenderDeps = {
    store,
    tabId: tab,
    send: (entry) =>
      new Promise((resolve, reject) => {
        calls.push({ content: entry.content, nonce: entry.nonce });
        const answer = () => {
          const next = script.shift() ?? { ok: true };
          if (next.ok) resolve(channelMessage(`m-${entry.nonce}`, { content: entry.content, nonce: entry.nonce }));
          else reject(failure(next.status));
        };
        if (holdAnswers) pending.push(answer);
        else answer();
      }),
    stored: (message) => void stored.push(message as ChannelMessage),
    statusOf: (error) => (error as { status: number | null }).status,
    describeError: (error, fallback) => {
      const status = (error as { status: number | null }).status;
      return status === null ? 'network' : `${fallback}:${status}`;
    },
    notifyError: (text) => void toasts.push(text),
    aliveTabs: async () => new Set([tab]),
    now: () => now,
    setTimer: (run, ms) => {
      const timer = { at: now + ms, run };
      timers.push(timer);
      return timer;
    },
    clearTimer: (handle) => {
      const index = timers.indexOf(handle as (typeof timers)[number]);
      if (index >= 0) timers.splice(index, 1);
    },
  };
  const sender = createOutboxSender(deps);
  store.subscribe(() => queueMicrotask(() => sender.kick()));

  let counter = 0;
  return {
    store,
    sender,
    calls,
    stored,
    toasts,
    script,
    hold: () => (holdAnswers = true),
    releaseOne: async () => {
      pending.shift()?.();
      await settle();
    },
    queue: (content: string, channelId = 'c1') => {
      const nonce = `n${++counter}-${tab}`;
      store.getState().enqueue({ nonce, target: { kind: 'channel', channelId }, content, createdAt: '2027-01-02T00:00:00.000Z', ownerTab: tab });
      return nonce;
    },
    rows: () => store.getState().entries.map((entry) => [entry.content, entry.status]),
    advance: async (ms: number) => {
      now += ms;
      for (const timer of timers.filter((entry) => entry.at <= now)) {
        timers.splice(timers.indexOf(timer), 1);
        timer.run();
      }
      await settle();
    },
  };
}

async function settle() {
  for (let i = 0; i < 10; i += 1) await Promise.resolve();
}

beforeEach(() => localStorage.clear());
afterEach(() => useOutboxEditStore.setState({ edit: null }));

describe('the outbox state machine', () => {
  it.each<{ name: string; answers: Answer[]; steps: (h: ReturnType<typeof harness>) => Promise<void>; sends: number; toasts: string[] }>([
    { name: 'pending, then stored', answers: [{ ok: true }], steps: async () => undefined, sends: 1, toasts: [] },
    {
      name: 'a network failure stays pending and is retried after the backoff',
      answers: [{ ok: false, status: null }, { ok: true }],
      steps: async (h) => {
        expect(h.rows()).toEqual([['hello', 'pending']]);
        await h.advance(999);
        expect(h.calls).toHaveLength(1);
        await h.advance(1);
      },
      sends: 2,
      toasts: ['network'],
    },
    {
      name: 'a 5xx (a full disk too) waits, and goes at once when the connection is back',
      answers: [{ ok: false, status: 507 }, { ok: false, status: 503 }, { ok: true }],
      steps: async (h) => {
        await h.advance(1000);
        expect(h.rows()).toEqual([['hello', 'pending']]);
        h.store.getState().retryNow();
        await settle();
      },
      sends: 3,
      toasts: ['chat.sendFailed:507'],
    },
    {
      name: 'a 4xx is "not sent" with the reason until Retry',
      answers: [{ ok: false, status: 400 }, { ok: true }],
      steps: async (h) => {
        expect(h.store.getState().entries[0]).toMatchObject({ status: 'failed', error: 'chat.sendFailed:400' });
        await h.advance(60_000);
        expect(h.calls).toHaveLength(1);
        h.store.getState().requeue(h.store.getState().entries[0]!.nonce);
        await settle();
      },
      sends: 2,
      toasts: ['chat.sendFailed:400'],
    },
  ])('$name', async ({ answers, steps, sends, toasts }) => {
    const h = harness();
    h.script.push(...answers);
    const nonce = h.queue('hello');
    await settle();
    await steps(h);
    expect(h.rows()).toEqual([]);
    // Every attempt carried the same nonce, and the stored message was shown once.
    expect(h.calls).toEqual(Array.from({ length: sends }, () => ({ content: 'hello', nonce })));
    expect(h.stored.map((message) => message.nonce)).toEqual([nonce]);
    expect(h.toasts).toEqual(toasts);
  });

  it.each([
    ['Edit hands the text to an empty composer and drops the row', 'edit'],
    ['Delete drops the row', 'delete'],
  ])('%s', async (_name, action) => {
    const h = harness();
    h.script.push({ ok: false, status: 403 });
    const nonce = h.queue('refused');
    await settle();
    expect(h.rows()).toEqual([['refused', 'failed']]);
    if (action === 'delete') h.store.getState().settle(nonce);
    else {
      useOutboxEditStore.getState().offer({ nonce, targetKey: 'channel:c1', content: 'refused' });
      expect(useOutboxEditStore.getState().take('channel:c1')).toMatchObject({ nonce, content: 'refused' });
      h.store.getState().settle(nonce);
    }
    await h.advance(60_000);
    expect(h.rows()).toEqual([]);
    expect(h.calls).toHaveLength(1);
  });

  it('sends one at a time per target, in order, while other targets go on', async () => {
    const h = harness();
    h.hold();
    h.queue('a1');
    h.queue('a2');
    h.queue('b1', 'c2');
    h.queue('a3');
    await settle();
    expect(h.calls.map((call) => call.content)).toEqual(['a1', 'b1']);
    h.script.push({ ok: false, status: null });
    await h.releaseOne(); // a1 fails: a2 and a3 wait behind it
    await h.releaseOne(); // b1 stored
    expect(h.calls.map((call) => call.content)).toEqual(['a1', 'b1']);
    await h.advance(1000);
    for (let i = 0; i < 3; i += 1) await h.releaseOne();
    expect(h.calls.map((call) => call.content)).toEqual(['a1', 'b1', 'a1', 'a2', 'a3']);
    expect(h.rows()).toEqual([]);
  });

  it('a "not sent" row does not hold back the ones after it', async () => {
    const h = harness();
    h.script.push({ ok: false, status: 400 });
    h.queue('first');
    h.queue('second');
    await settle();
    expect(h.rows()).toEqual([['first', 'failed']]);
    expect(h.calls.map((call) => call.content)).toEqual(['first', 'second']);
  });

  it('survives a reload: the rows of the gone tab are taken over and sent', async () => {
    const before = harness('old-tab');
    before.hold();
    before.queue('typed before the reload');
    await settle();
    before.sender.stop();
    expect(JSON.parse(localStorage.getItem(STORAGE_KEY) ?? '[]')).toHaveLength(1);

    const after = harness('new-tab');
    after.sender.kick();
    await settle();
    expect(after.calls.map((call) => call.content)).toEqual(['typed before the reload']);
    expect(after.rows()).toEqual([]);
    expect(localStorage.getItem(STORAGE_KEY)).toBeNull();
  });

  // A sign-out the service forces reloads the page without clearing the outbox, so nothing typed
  // is lost: the rows wait under their account for its next sign-in.
  it.each<[string, string, string[][], string[]]>([
    ['the same account signing in again sees them pending in their channel and sends them', ACCOUNT, [['typed before the forced sign-out', 'pending']], ['typed before the forced sign-out']],
    ['another account signing in on this browser neither sees nor sends them', 'someone-else', [], []],
  ])('after a forced sign-out, %s', async (_name, nextAccount, rowsAtSignIn, sends) => {
    const before = harness('old-tab');
    before.hold();
    before.queue('typed before the forced sign-out');
    await settle();
    before.sender.stop(); // the page reloads: no clear

    const after = harness('new-tab', null);
    after.hold();
    after.sender.kick();
    await settle();
    expect(after.calls).toEqual([]);
    after.store.getState().open(nextAccount);
    expect(after.rows()).toEqual(rowsAtSignIn);
    expect(after.store.getState().entries.map((entry) => entry.targetKey)).toEqual(rowsAtSignIn.map(() => 'channel:c1'));
    after.sender.kick();
    await settle();
    await after.advance(60_000);
    expect(after.calls.map((call) => call.content)).toEqual(sends);
    // The first account's rows are still waiting for it when another account signed in.
    expect(JSON.parse(localStorage.getItem(STORAGE_KEY) ?? '[]')).toHaveLength(1);
  });

  it('sign-out clears the rows and their storage', async () => {
    const h = harness();
    h.hold();
    h.queue('pending at sign-out');
    await settle();
    h.store.getState().clear();
    expect(h.store.getState()).toMatchObject({ entries: [], accountId: null });
    expect(localStorage.getItem(STORAGE_KEY)).toBeNull();
  });

  it('an answer that comes after sign-out goes into no history and tells nothing', async () => {
    const h = harness();
    h.hold();
    h.script.push({ ok: true }, { ok: false, status: 400 });
    h.queue('stored after sign-out', 'c1');
    h.queue('refused after sign-out', 'c2');
    await settle();
    expect(h.calls).toHaveLength(2);
    h.store.getState().clear();
    h.store.getState().open('someone-else');
    await h.releaseOne();
    await h.releaseOne();
    expect(h.stored).toEqual([]);
    expect(h.toasts).toEqual([]);
    expect(h.store.getState().entries).toEqual([]);
  });

  it('another tab of the account sees the same rows through the storage event', () => {
    const events = new EventTarget();
    const other = createOutboxStore(events as unknown as Window);
    other.getState().open(ACCOUNT);
    const h = harness();
    h.hold();
    h.queue('from tab one');
    const event = new Event('storage');
    Object.assign(event, { key: STORAGE_KEY, newValue: localStorage.getItem(STORAGE_KEY) });
    events.dispatchEvent(event);
    expect(other.getState().entries.map((entry) => entry.content)).toEqual(['from tab one']);
  });
});

describe('stored outbox text', () => {
  it('reads back what it wrote and leaves out what it cannot read', () => {
    const one = enqueue(EMPTY_OUTBOX, {
      nonce: 'n1',
      target: { kind: 'conversation', conversationId: 'd1' },
      content: 'hi',
      createdAt: '2027-01-02T00:00:00.000Z',
      ownerTab: TAB,
    });
    const refused = refuse(one, 'n1', 'reason');
    const text = serializeOutbox(refused);
    expect(parseOutbox(text)).toEqual(refused);
    const mixed = JSON.stringify([...JSON.parse(text), { nonce: 'x' }, 'junk', { nonce: 'y', content: 'c', target: { kind: 'space' } }]);
    expect(parseOutbox(mixed).entries.map((entry) => entry.nonce)).toEqual(['n1']);
    expect(parseOutbox('{not json')).toEqual(EMPTY_OUTBOX);
  });

  it('is bounded: the oldest "not sent" rows go before any pending one', () => {
    let state = EMPTY_OUTBOX;
    for (let i = 0; i < MAX_OUTBOX_ENTRIES; i += 1) {
      state = enqueue(state, { nonce: `n${i}`, target: { kind: 'channel', channelId: 'c1' }, content: `${i}`, createdAt: '', ownerTab: TAB });
    }
    state = refuse(state, 'n5', 'no');
    state = enqueue(state, { nonce: 'last', target: { kind: 'channel', channelId: 'c1' }, content: 'last', createdAt: '', ownerTab: TAB });
    const nonces = state.entries.map((entry: OutboxEntry) => entry.nonce);
    expect(nonces).toHaveLength(MAX_OUTBOX_ENTRIES);
    expect(nonces).not.toContain('n5');
    expect(nonces).toContain('n0');
    expect(nonces[nonces.length - 1]).toBe('last');
  });
});

