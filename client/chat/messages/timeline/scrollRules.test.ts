import { describe, expect, it } from 'vitest';
import {
  followBehavior,
  followsChange,
  isAtBottom,
  viewportAtBottom,
  wantsOlderPage,
  type TimelineChange,
} from './scrollRules';

describe('at the bottom', () => {
  // scrollHeight 1000, clientHeight 400: the end is at scrollTop 600.
  it.each([
    ['at the very end', 600, true],
    ['119 px above the end', 481, true],
    ['exactly 120 px above the end', 480, false],
    ['far up', 0, false],
  ])('%s', (_name, scrollTop, expected) => {
    expect(isAtBottom({ scrollTop, scrollHeight: 1000, clientHeight: 400 })).toBe(expected);
  });

  it.each([
    ['an empty history that is not loading counts as read to the end', 0, false, true],
    ['an empty history still loading does not', 0, true, false],
    ['a scrolled-up history does not', 3, false, false],
  ])('%s', (_name, count, loading, expected) => {
    expect(viewportAtBottom({ scrollTop: 0, scrollHeight: 1000, clientHeight: 400 }, count, loading)).toBe(expected);
  });
});

describe('older page', () => {
  const ready = { loading: false, hasMore: true, oldestId: 'm1' };
  it.each([
    ['99 px from the top with more to load', 99, ready, true],
    ['exactly 100 px from the top', 100, ready, false],
    ['while a page is loading', 0, { ...ready, loading: true }, false],
    ['when the service reported nothing older', 0, { ...ready, hasMore: false }, false],
    ['without a cursor', 0, { ...ready, oldestId: null }, false],
  ])('%s', (_name, scrollTop, state, expected) => {
    expect(wantsOlderPage(scrollTop, state)).toBe(expected);
  });
});

describe('following new messages', () => {
  const channel: TimelineChange = { kind: 'channel', wasAtBottom: true, highlightedId: null, olderPageArrived: false };
  it.each<[string, TimelineChange, boolean]>([
    ['a channel read to the end follows', channel, true],
    ['a scrolled-up channel stays where it is', { ...channel, wasAtBottom: false }, false],
    ['a highlighted message holds the channel still', { ...channel, highlightedId: 'm9' }, false],
    ['an older page never pulls a channel down', { ...channel, olderPageArrived: true }, false],
    ['a conversation follows even when scrolled up', { ...channel, kind: 'conversation', wasAtBottom: false }, true],
    [
      'a conversation keeps its place for an older page',
      { ...channel, kind: 'conversation', olderPageArrived: true },
      false,
    ],
  ])('%s', (_name, change, expected) => {
    expect(followsChange(change)).toBe(expected);
  });
});

describe('how the window follows', () => {
  it.each<[string, number, boolean, 'auto' | 'smooth']>([
    ['a new message a little below the edge glides', 80, false, 'smooth'],
    ['exactly one window height still glides', 400, false, 'smooth'],
    ['more than a window away jumps', 401, false, 'auto'],
    ['a message arriving while the last follow is still running jumps', 80, true, 'auto'],
  ])('%s', (_name, distanceToEnd, followInFlight, expected) => {
    expect(followBehavior({ distanceToEnd, viewportHeight: 400, followInFlight })).toBe(expected);
  });
});
