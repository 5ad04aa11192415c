import { describe, expect, it } from 'vitest';
import { channelMessage } from '../testing/messageFactory';
import { appendUnique, holdsMessage, prependPage, removeById } from './messageList';
import type { ChannelMessage } from './messageRecords';

const list = (...ids: string[]) => ids.map((id) => channelMessage(id));
const ids = (loaded: readonly ChannelMessage[]) => loaded.map((message) => message.id);

describe('a loaded list knows its ids', () => {
  it('refuses a repeated delivery anywhere in a chain of appends', () => {
    let loaded: readonly ChannelMessage[] = list('1', '2');
    for (const id of ['3', '4', '2', '4', '5', '1']) loaded = appendUnique(loaded, channelMessage(id));
    expect(ids(loaded)).toEqual(['1', '2', '3', '4', '5']);
  });

  it('answers for each list as it is, not for the lists made from it', () => {
    const before = list('1');
    const after = appendUnique(before, channelMessage('2'));
    expect([holdsMessage(before, '2'), holdsMessage(after, '2'), holdsMessage(before, '1')]).toEqual([
      false,
      true,
      true,
    ]);
    // The older list still takes the message as new.
    expect(ids(appendUnique(before, channelMessage('2')))).toEqual(['1', '2']);
  });

  it.each<[string, (loaded: readonly ChannelMessage[]) => readonly ChannelMessage[], string, boolean]>([
    ['a removed message can arrive again', (loaded) => removeById(loaded, '2'), '2', false],
    ['an older page counts', (loaded) => prependPage(loaded, list('0')), '0', true],
    ['no list holds nothing', () => [], '1', false],
  ])('%s', (_name, change, id, held) => {
    const changed = change(appendUnique(list('1'), channelMessage('2')));
    expect(holdsMessage(changed, id)).toBe(held);
    expect(ids(appendUnique(changed, channelMessage(id))).filter((each) => each === id)).toHaveLength(1);
  });

  it('holds nothing for a scope never loaded', () => {
    expect(holdsMessage(undefined, '1')).toBe(false);
  });
});
