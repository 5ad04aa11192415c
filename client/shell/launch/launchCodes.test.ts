import { expect, it } from 'vitest';
import { firstDeepLinkCodes } from './launchCodes';
import { readLaunchCodes, withoutLaunchCodes } from './launchParameters';

it.each([
  [['murmika://invite/abc123'], { handoffCode: null, inviteCode: 'abc123' }],
  [['murmika://INVITE/abc123'], { handoffCode: null, inviteCode: 'abc123' }],
  [['murmika://auth?code=h1&invite=i1'], { handoffCode: 'h1', inviteCode: 'i1' }],
  [['murmika://invite/team/alpha?x=1'], { handoffCode: null, inviteCode: 'team/alpha' }],
  [['murmika://invite///abc123'], { handoffCode: null, inviteCode: 'abc123' }],
  [['murmika://auth?code=%20&invite=%20i2%20'], { handoffCode: null, inviteCode: 'i2' }],
  [
    ['murmika://invite/', 'murmika://invite/%20', 'not a url', 'murmika://invite/last'],
    { handoffCode: null, inviteCode: 'last' },
  ],
  [
    ['https://example.org/x', 'murmika://other/1', 'murmika://invite/second'],
    { handoffCode: null, inviteCode: 'second' },
  ],
  [['murmika://auth', 'not a url'], null],
])('deep links %#', (urls, expected) => {
  expect(firstDeepLinkCodes(urls)).toEqual(expected);
});

it.each([
  ['http://h/?code=%20c%20&invite=i', { handoffCode: 'c', inviteCode: 'i' }],
  ['http://h/?code=&invite=%20', { handoffCode: null, inviteCode: null }],
  ['http://h/', { handoffCode: null, inviteCode: null }],
  ['http://h/en/invite/Ab3d', { handoffCode: null, inviteCode: 'Ab3d' }],
  ['http://h/tr/invite/Ab%203d/?x=1', { handoffCode: null, inviteCode: 'Ab 3d' }],
  ['http://h/tr/invite/Ab3d?invite=Q1&code=h1', { handoffCode: 'h1', inviteCode: 'Q1' }],
  ['http://h/en/invite/%20', { handoffCode: null, inviteCode: null }],
  ['http://h/de/invite/Ab3d', { handoffCode: null, inviteCode: null }],
  ['http://h/en/invite/Ab3d/more', { handoffCode: null, inviteCode: null }],
])('launch address %s', (href, expected) => {
  expect(readLaunchCodes(href)).toEqual(expected);
});

it.each([
  ['http://h/path?a=1&code=c&invite=i#x', 'http://h/path?a=1#x'],
  ['http://h/en/invite/Ab3d?a=1#x', 'http://h/?a=1#x'],
  ['http://h/de/invite/Ab3d', 'http://h/de/invite/Ab3d'],
])('removes the codes from %s and keeps everything else', (href, expected) => {
  expect(withoutLaunchCodes(href)).toBe(expected);
});
