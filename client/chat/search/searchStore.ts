// Search within the channel on screen. Every change of the trimmed query or the author filter
// starts a new search and drops the answer of the one it replaced; "Load more results" pages with
// the cursor, one request at a time, and skips messages already listed.
import { create } from 'zustand';
import { errorMessage, messageApi, type SearchQuery } from '../../account/api';
import { appendSearchEntries, type SearchEntry, type SearchPage } from '../../account/records';
import { searchableQuery } from './searchRules';

export type SearchStatus = 'short' | 'loading' | 'ready' | 'failed';

export interface SearchState {
  channelId: string | null;
  text: string;
  authorId: string | null;
  status: SearchStatus;
  entries: SearchEntry[];
  nextCursor: string | null;
  error: string | null;
  loadingMore: boolean;
  moreError: string | null;
}

export interface SearchOperations {
  /** The channel on screen; a different one starts from an empty search. */
  showChannel(channelId: string): void;
  setText(text: string): void;
  setAuthor(authorId: string | null): void;
  clear(): void;
  loadMore(): Promise<void>;
}

export type SearchStore = SearchState & SearchOperations;

export interface SearchDeps {
  search(channelId: string, query: SearchQuery): Promise<SearchPage>;
}

const empty: Omit<SearchState, 'channelId'> = {
  text: '',
  authorId: null,
  status: 'short',
  entries: [],
  nextCursor: null,
  error: null,
  loadingMore: false,
  moreError: null,
};

export function createSearchStore(deps: SearchDeps) {
  let generation = 0;
  let sentKey: string | null = null;
  return create<SearchStore>()((set, get) => {
    const run = () => {
      const { channelId, text, authorId } = get();
      const q = searchableQuery(text);
      const key = q === null || channelId === null ? null : `${channelId}\n${q}\n${authorId ?? ''}`;
      if (key === sentKey) return;
      sentKey = key;
      const mine = ++generation;
      if (q === null || channelId === null) {
        set({ status: 'short', entries: [], nextCursor: null, error: null, loadingMore: false, moreError: null });
        return;
      }
      set({ status: 'loading', error: null, loadingMore: false, moreError: null });
      deps.search(channelId, { q, authorId }).then(
        (page) => {
          if (mine === generation) set({ status: 'ready', entries: page.entries, nextCursor: page.nextCursor });
        },
        (error: unknown) => {
          if (mine === generation)
            set({
              status: 'failed',
              entries: [],
              nextCursor: null,
              error: errorMessage(error, 'chat.searchLoadFailed'),
            });
        },
      );
    };
    return {
      channelId: null,
      ...empty,
      showChannel: (channelId) => {
        if (get().channelId === channelId) return;
        generation++;
        sentKey = null;
        set({ channelId, ...empty });
      },
      setText: (text) => {
        set({ text });
        run();
      },
      setAuthor: (authorId) => {
        set({ authorId });
        run();
      },
      clear: () => {
        generation++;
        sentKey = null;
        set({ ...empty });
      },
      loadMore: async () => {
        const { channelId, text, authorId, nextCursor, loadingMore, status } = get();
        const q = searchableQuery(text);
        if (loadingMore || nextCursor === null || q === null || channelId === null || status !== 'ready') return;
        const mine = generation;
        set({ loadingMore: true, moreError: null });
        try {
          const page = await deps.search(channelId, { q, authorId, beforeMessageId: nextCursor });
          if (mine !== generation) return;
          set((state) => ({
            entries: appendSearchEntries(state.entries, page.entries),
            nextCursor: page.nextCursor,
            loadingMore: false,
          }));
        } catch (error) {
          if (mine === generation)
            set({ loadingMore: false, moreError: errorMessage(error, 'chat.searchLoadMoreFailed') });
        }
      },
    };
  });
}

export const useSearchStore = createSearchStore({ search: (channelId, query) => messageApi.search(channelId, query) });
