import { describe, expect, it, vi } from 'vitest';
import type { SearchPage } from '../../account/records';
import { channelMessage } from '../testing/messageFactory';
import { searchableQuery, searchPanelOpen } from './searchRules';
import { createSearchStore } from './searchStore';

describe('search query rules', () => {
  it.each<[string, string | null]>([
    ['', null],
    ['ab', null],
    ['  ab  ', null],
    ['abc', 'abc'],
    ['  hello world ', 'hello world'],
  ])('%j is sent as %j', (text, sent) => {
    expect(searchableQuery(text)).toBe(sent);
  });

  it.each<[string, string | null, boolean]>([
    ['', null, false],
    ['a', null, true],
    ['', 'u1', true],
  ])('panel with text %j and author %j open: %s', (text, author, open) => {
    expect(searchPanelOpen(text, author)).toBe(open);
  });
});

function page(ids: string[], nextCursor: string | null): SearchPage {
  return { entries: ids.map((id) => ({ message: channelMessage(id), excerpt: id })), nextCursor };
}

describe('search store', () => {
  it('sends nothing for short queries and drops the answer of a superseded search', async () => {
    let resolveFirst: (page: SearchPage) => void = () => {};
    const search = vi
      .fn()
      .mockImplementationOnce(() => new Promise<SearchPage>((resolve) => (resolveFirst = resolve)))
      .mockResolvedValueOnce(page(['m2'], null));
    const store = createSearchStore({ search });
    store.getState().showChannel('c1');
    store.getState().setText('he ');
    expect(search).not.toHaveBeenCalled();
    store.getState().setText('hello');
    store.getState().setText('hello there');
    await vi.waitFor(() => expect(store.getState().status).toBe('ready'));
    resolveFirst(page(['m1'], null));
    await Promise.resolve();
    expect(store.getState().entries.map((entry) => entry.message.id)).toEqual(['m2']);
    expect(search).toHaveBeenLastCalledWith('c1', { q: 'hello there', authorId: null });
  });

  it('pages with the cursor and does not list a message twice', async () => {
    const search = vi
      .fn()
      .mockResolvedValueOnce(page(['m3', 'm2'], 'm2'))
      .mockResolvedValueOnce(page(['m2', 'm1'], null));
    const store = createSearchStore({ search });
    store.getState().showChannel('c1');
    store.getState().setText('query');
    await vi.waitFor(() => expect(store.getState().status).toBe('ready'));
    await store.getState().loadMore();
    expect(search).toHaveBeenLastCalledWith('c1', { q: 'query', authorId: null, beforeMessageId: 'm2' });
    expect(store.getState().entries.map((entry) => entry.message.id)).toEqual(['m3', 'm2', 'm1']);
    expect(store.getState().nextCursor).toBeNull();
  });

  it('a new author starts a new search; spaces around the same query do not', async () => {
    const search = vi.fn().mockResolvedValue(page([], null));
    const store = createSearchStore({ search });
    store.getState().showChannel('c1');
    store.getState().setText('query');
    store.getState().setText(' query ');
    store.getState().setAuthor('u1');
    await vi.waitFor(() => expect(search).toHaveBeenCalledTimes(2));
    expect(search).toHaveBeenLastCalledWith('c1', { q: 'query', authorId: 'u1' });
  });
});
