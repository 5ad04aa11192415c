// Who is signed in. The tokens themselves stay in storage; the store holds the user.
import { create } from 'zustand';
import type { User } from '../records/user';
import { storedAccessToken, storedUser, storeSession, storeUser } from './tokenStorage';

export interface AuthState {
  user: User | null;
  isAuthenticated: boolean;
  setAuth: (user: User, accessToken: string, refreshToken: string) => void;
  updateUser: (partial: Partial<User>) => void;
  initFromStorage: () => void;
  clear: () => void;
}

export const useAuthStore = create<AuthState>()((set, get) => ({
  user: null,
  isAuthenticated: false,

  setAuth: (user, accessToken, refreshToken) => {
    storeSession(user, accessToken, refreshToken);
    set({ user, isAuthenticated: true });
  },

  updateUser: (partial) => {
    const current = get().user;
    if (!current) return;
    const merged = { ...current, ...partial };
    storeUser(merged);
    set({ user: merged });
  },

  initFromStorage: () => {
    if (storedAccessToken() === null) return;
    const user = storedUser();
    if (user) set({ user, isAuthenticated: true });
  },

  clear: () => set({ user: null, isAuthenticated: false }),
}));
