// The server settings' moderation views: the ban list and the moderation log of each server. A
// list is reloaded whenever its tab opens or an action changed it; only the newest load's answer
// is kept, so a slower earlier answer never puts an older list back on screen.
import { create } from 'zustand';
import type { Ban, ModerationLogEntry } from '../../account/records';

export interface ModerationLists {
  bans: Readonly<Record<string, Ban[]>>;
  logs: Readonly<Record<string, ModerationLogEntry[]>>;
  /** Servers whose list is being fetched, as "bans:<id>" or "logs:<id>". */
  loading: ReadonlySet<string>;
}

export interface ModerationApi {
  getBans(serverId: string): Promise<Ban[]>;
  getModerationLogs(serverId: string): Promise<ModerationLogEntry[]>;
  clearMemberBan(serverId: string, userId: string): Promise<void>;
}

export interface ModerationOperations {
  loadBans(serverId: string): Promise<void>;
  loadLogs(serverId: string): Promise<void>;
  /** Lifts the ban, marks it lifted at once, then reloads the list. */
  liftBan(serverId: string, ban: Ban): Promise<void>;
}

export type ModerationStore = ModerationLists & ModerationOperations;

export function createModerationStore(api: ModerationApi, now: () => Date = () => new Date()) {
  return create<ModerationStore>()((set, get) => {
    /** The newest load of each list, by its loading flag. */
    const newest = new Map<string, number>();
    let loads = 0;

    async function fetchInto<K extends 'bans' | 'logs'>(
      key: K,
      serverId: string,
      fetch: () => Promise<ModerationLists[K][string]>,
    ): Promise<void> {
      const flag = `${key}:${serverId}`;
      const mine = ++loads;
      newest.set(flag, mine);
      set((state) => ({ loading: new Set(state.loading).add(flag) }));
      const current = () => newest.get(flag) === mine;
      try {
        const list = await fetch();
        if (current()) set((state) => ({ [key]: { ...state[key], [serverId]: list } }) as Partial<ModerationStore>);
      } finally {
        if (current()) {
          newest.delete(flag);
          set((state) => {
            const loading = new Set(state.loading);
            loading.delete(flag);
            return { loading };
          });
        }
      }
    }

    return {
      bans: {},
      logs: {},
      loading: new Set<string>(),
      loadBans: (serverId) => fetchInto('bans', serverId, () => api.getBans(serverId)),
      loadLogs: (serverId) => fetchInto('logs', serverId, () => api.getModerationLogs(serverId)),
      async liftBan(serverId, ban) {
        await api.clearMemberBan(serverId, ban.userId);
        const liftedAt = now().toISOString();
        set((state) => ({
          bans: {
            ...state.bans,
            [serverId]: (state.bans[serverId] ?? []).map((entry) =>
              entry.id === ban.id ? { ...entry, isActive: false, liftedAt } : entry,
            ),
          },
        }));
        await get()
          .loadBans(serverId)
          .catch(() => undefined);
      },
    };
  });
}
