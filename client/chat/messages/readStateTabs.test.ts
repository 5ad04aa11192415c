import { describe, expect, it } from 'vitest';
import type { ChannelReadState } from './messageRecords';
import { createReadStateTabs } from './readStateTabs';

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

describe('read state across tabs', () => {
  it.each<[string, string | null, string[]]>([
    ['another tab of the account applies what one tab read', 'me', ['c1']],
    ['a tab of another account hears nothing', 'someone-else', []],
    ['a signed-out tab hears nothing', null, []],
  ])('%s', (_name, otherAccount, applied) => {
    const open = bus();
    const heard: string[] = [];
    const reader = createReadStateTabs(() => undefined, open);
    const other = createReadStateTabs((read) => void heard.push(read.channelId), open);
    reader.follow('me');
    other.follow('me');
    other.follow(otherAccount);
    reader.share(snapshot('c1'));
    expect(heard).toEqual(applied);
  });
});
