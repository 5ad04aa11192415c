// The invite dialog: it creates an invite as soon as it opens and again whenever the permanent
// switch changes; an answer that a newer request replaced is dropped.
import { create } from 'zustand';
import { errorMessage, serverApi } from '../../account/api';
import type { ServerInvite } from '../../account/records';

export interface InviteDialogState {
  serverId: string | null;
  permanent: boolean;
  preparing: boolean;
  invite: ServerInvite | null;
  error: string | null;
}

export interface InviteDialogOperations {
  /** `mayCreate` false shows the dialog without creating anything. */
  open(serverId: string, mayCreate: boolean): void;
  setPermanent(permanent: boolean): void;
  close(): void;
}

export interface InviteDialogDeps {
  createInvite(serverId: string, isUnlimited: boolean): Promise<ServerInvite>;
}

const closed: InviteDialogState = { serverId: null, permanent: false, preparing: false, invite: null, error: null };

export function createInviteDialogStore(deps: InviteDialogDeps) {
  let generation = 0;
  return create<InviteDialogState & InviteDialogOperations>()((set, get) => {
    const prepare = (serverId: string, permanent: boolean) => {
      const mine = ++generation;
      set({ preparing: true, error: null, invite: null });
      deps.createInvite(serverId, permanent).then(
        (invite) => {
          if (mine === generation) set({ preparing: false, invite });
        },
        (error: unknown) => {
          if (mine === generation) set({ preparing: false, error: errorMessage(error, 'invite.error.prepareFailed') });
        },
      );
    };
    return {
      ...closed,
      open: (serverId, mayCreate) => {
        generation++;
        set({ ...closed, serverId });
        if (mayCreate) prepare(serverId, false);
      },
      setPermanent: (permanent) => {
        const { serverId } = get();
        if (serverId === null || get().permanent === permanent) return;
        set({ permanent });
        prepare(serverId, permanent);
      },
      close: () => {
        generation++;
        set(closed);
      },
    };
  });
}

export const useInviteDialogStore = createInviteDialogStore({ createInvite: serverApi.createInvite });
