// The Invites tab of server settings: the server's invite history, the link just created and the
// one deletion or creation in flight. It holds one server at a time (the open tab); answers for a
// server the tab has left are dropped.
import { create } from 'zustand';
import { serverApi } from '../../account/api';
import type { ServerInvite } from '../../account/records';

export interface InviteSettingsState {
  serverId: string | null;
  /** Null until the history has loaded (or when the user may not list invites). */
  invites: ServerInvite[] | null;
  loading: boolean;
  /** The invite created in this tab, shown on the latest-link card before the history's first. */
  created: ServerInvite | null;
  creating: boolean;
  deletingId: string | null;
}

export interface InviteSettingsOperations {
  /** Switches the tab to a server and forgets what belonged to the previous one. */
  open(serverId: string): void;
  /** Loads the history; rejects when the service refuses, leaving the previous list. */
  loadHistory(): Promise<void>;
  /** Creates a 24-hour or permanent invite; the history reloads afterwards when `reloadHistory`. */
  create(permanent: boolean, reloadHistory: boolean): Promise<ServerInvite>;
  remove(inviteId: string): Promise<void>;
  close(): void;
}

export interface InviteSettingsApi {
  createInvite(serverId: string, isUnlimited: boolean): Promise<ServerInvite>;
  getInvites(serverId: string): Promise<ServerInvite[]>;
  deleteInvite(serverId: string, inviteId: string): Promise<void>;
}

export type InviteSettingsStore = InviteSettingsState & InviteSettingsOperations;

const empty: InviteSettingsState = {
  serverId: null,
  invites: null,
  loading: false,
  created: null,
  creating: false,
  deletingId: null,
};

/** The card's invite: the one just created, else the newest listed. */
export function latestInvite(state: Pick<InviteSettingsState, 'created' | 'invites'>): ServerInvite | null {
  return state.created ?? state.invites?.[0] ?? null;
}

export function createInviteSettingsStore(api: InviteSettingsApi) {
  return create<InviteSettingsStore>()((set, get) => {
    let loadGeneration = 0;
    const requireServer = (): string => {
      const { serverId } = get();
      if (serverId === null) throw new Error('invite settings are not open');
      return serverId;
    };
    const stillOpen = (serverId: string) => get().serverId === serverId;

    return {
      ...empty,
      open(serverId) {
        if (get().serverId === serverId) return;
        loadGeneration++;
        set({ ...empty, serverId });
      },
      async loadHistory() {
        const serverId = requireServer();
        const mine = ++loadGeneration;
        set({ loading: true });
        try {
          const invites = await api.getInvites(serverId);
          if (mine === loadGeneration) set({ invites });
        } finally {
          if (mine === loadGeneration) set({ loading: false });
        }
      },
      async create(permanent, reloadHistory) {
        const serverId = requireServer();
        if (get().creating) throw new Error('an invite is already being created');
        set({ creating: true });
        try {
          const invite = await api.createInvite(serverId, permanent);
          if (stillOpen(serverId)) set({ created: invite });
          if (reloadHistory && stillOpen(serverId))
            await get()
              .loadHistory()
              .catch(() => undefined);
          return invite;
        } finally {
          if (stillOpen(serverId)) set({ creating: false });
        }
      },
      async remove(inviteId) {
        const serverId = requireServer();
        if (get().deletingId !== null) return;
        set({ deletingId: inviteId });
        try {
          await api.deleteInvite(serverId, inviteId);
          if (!stillOpen(serverId)) return;
          set((state) => ({
            invites: state.invites?.filter((invite) => invite.id !== inviteId) ?? null,
            created: state.created?.id === inviteId ? null : state.created,
          }));
        } finally {
          if (stillOpen(serverId)) set({ deletingId: null });
        }
      },
      close() {
        loadGeneration++;
        set(empty);
      },
    };
  });
}

export const useInviteSettingsStore = createInviteSettingsStore(serverApi);
