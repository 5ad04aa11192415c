import { describe, expect, it } from 'vitest';
import { nextTab } from './tabKeys';

const tabs = ['general', 'roles', 'emojis'] as const;

describe('nextTab', () => {
  it.each([
    { key: 'ArrowRight', from: 'general', to: 'roles' },
    { key: 'ArrowRight', from: 'emojis', to: 'general' },
    { key: 'ArrowLeft', from: 'general', to: 'emojis' },
    { key: 'Home', from: 'emojis', to: 'general' },
    { key: 'End', from: 'general', to: 'emojis' },
    { key: 'ArrowDown', from: 'general', to: null },
    { key: 'ArrowDown', from: 'general', to: 'roles', orientation: 'vertical' as const },
    { key: 'ArrowUp', from: 'general', to: 'emojis', orientation: 'vertical' as const },
    { key: 'ArrowRight', from: 'general', to: null, orientation: 'vertical' as const },
  ])('$key from $from ($orientation) goes to $to', ({ key, from, to, orientation }) => {
    expect(nextTab(tabs, from, key, orientation)).toBe(to);
  });
});
