import { afterEach, describe, expect, it } from 'vitest';
import type { ClientNotification } from '../../account/records/notifications';
import { useNotificationStore } from '../notifications/notificationStore';
import type { ChannelReadState } from './messageRecords';
import { sessionReadStateHandlers } from './readStateSharing';
import { createReadStateTabs, type ReadStateHandlers } from './readStateTabs';
import { useReadStateStore } from './readStateStore';

/** Channels by name, delivering to every other member as BroadcastChannel does. */
function bus() {
  const members = new Map<string, Set<EventTarget>>();
  return (name: string) => {
    const self = new EventTarget();
    const group = members.get(name) ?? new Set();
    members.set(name, group);
    group.add(self);
    return {
      addEventListener: self.addEventListener.bind(self),
      postMessage: (data: unknown) => {
        for (const other of group) if (other !== self) other.dispatchEvent(Object.assign(new Event('message'), { data }));
      },
      close: () => void group.delete(self),
    };
  };
}

const snapshot = (channelId: string): ChannelReadState => ({ channelId, unreadCount: 0, lastReadMessageId: 'm9' }) as ChannelReadState;
const ignore: ReadStateHandlers = { channel: () => undefined, conversation: () => undefined };

afterEach(() => {
  useNotificationStore.getState().reset();
  useReadStateStore.getState().reset();
});

describe('read state across tabs', () => {
  it.each<[string, string | null, string[]]>([
    ['another tab of the account applies what one tab read', 'me', ['channel c1', 'conversation d1']],
    ['a tab of another account hears nothing', 'someone-else', []],
    ['a signed-out tab hears nothing', null, []],
  ])('%s', (_name, otherAccount, applied) => {
    const open = bus();
    const heard: string[] = [];
    const reader = createReadStateTabs(ignore, open);
    const other = createReadStateTabs(
      {
        channel: (read) => void heard.push(`channel ${read.channelId}`),
        conversation: (conversationId) => void heard.push(`conversation ${conversationId}`),
      },
      open,
    );
    reader.follow('me');
    other.follow('me');
    other.follow(otherAccount);
    reader.share(snapshot('c1'));
    reader.shareConversationRead('d1');
    expect(heard).toEqual(applied);
  });

  it('leaves out messages it cannot read', () => {
    const open = bus();
    const heard: string[] = [];
    createReadStateTabs({ channel: () => void heard.push('channel'), conversation: () => void heard.push('conversation') }, open).follow('me');
    const stranger = open('murmika.readState:me');
    for (const data of [null, 'x', { kind: 'snapshot' }, { kind: 'conversationRead', conversationId: 7 }, { kind: 'other', conversationId: 'd1' }]) {
      stranger.postMessage(data);
    }
    expect(heard).toEqual([]);
  });

  it("a conversation read in one tab is read in the other tab's notification store, its badge gone", () => {
    const note = (id: string, conversationId: string): ClientNotification =>
      ({ id, type: 'conversation', isRead: false, readAt: null, createdAt: '2027-01-02T10:00:00.000Z', channelId: null, conversationId }) as ClientNotification;
    useNotificationStore.getState().applyCenterSnapshot([note('n1', 'd1'), note('n2', 'd1'), note('n3', 'd2')], {}, 3);
    const open = bus();
    const reader = createReadStateTabs(ignore, open);
    const other = createReadStateTabs(sessionReadStateHandlers, open);
    reader.follow('me');
    other.follow('me');
    reader.shareConversationRead('d1');
    const state = useNotificationStore.getState();
    expect(state.notifications.filter((item) => !item.isRead).map((item) => item.id)).toEqual(['n3']);
    expect(state.unreadCount).toBe(1);
  });
});
