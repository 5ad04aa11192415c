// The open full profile: whose (and from which server), and its summary once loaded. Any area may
// call `openProfile`; the workspace shows the dialog. A summary that cannot be loaded closes the
// dialog with a notice; an answer for a profile that is no longer open is dropped.
import { create } from 'zustand';
import { userApi } from '../../account/api';
import type { ProfileSummary } from '../../account/records';
import { t } from '../../foundation/i18n';
import { toast } from '../../ui/toasts/toastStore';

export interface ProfileRequest {
  userId: string;
  serverId: string | null;
}

export interface ProfileDialogState {
  request: ProfileRequest | null;
  summary: ProfileSummary | null;
}

export interface ProfileDialogOperations {
  open(userId: string, serverId?: string | null): Promise<void>;
  /** Loads the summary again (after a relationship change) without closing on failure. */
  refresh(): Promise<void>;
  close(): void;
}

export interface ProfileDialogDeps {
  getProfileSummary(userId: string): Promise<ProfileSummary>;
  notifyFailure(text: string): void;
}

export function createProfileDialogStore(deps: ProfileDialogDeps) {
  return create<ProfileDialogState & ProfileDialogOperations>()((set, get) => ({
    request: null,
    summary: null,
    async open(userId, serverId = null) {
      if (userId.trim() === '') return;
      const request: ProfileRequest = { userId, serverId };
      set({ request, summary: null });
      try {
        const summary = await deps.getProfileSummary(userId);
        if (get().request === request) set({ summary });
      } catch {
        if (get().request !== request) return;
        set({ request: null, summary: null });
        deps.notifyFailure(t('profile.toast.loadFailed'));
      }
    },
    async refresh() {
      const request = get().request;
      if (!request) return;
      try {
        const summary = await deps.getProfileSummary(request.userId);
        if (get().request === request) set({ summary });
      } catch {
        // The dialog keeps what it shows.
      }
    },
    close: () => set({ request: null, summary: null }),
  }));
}

/** The session's profile dialog. */
export const useProfileDialogStore = createProfileDialogStore({
  getProfileSummary: (userId) => userApi.getProfileSummary(userId),
  notifyFailure: (text) => toast.error(text),
});

/** Opens the full profile of the person, in the context of the server when one is given. */
export function openProfile(userId: string, serverId: string | null = null): void {
  void useProfileDialogStore.getState().open(userId, serverId);
}
