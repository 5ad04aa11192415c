// Short notices for success and failure. Each removes itself after 4 seconds; a click removes it at once.
// A notice may offer actions (a call invitation's join and decline); choosing one also removes it.
// A notice that stands for something still going on (a ringing call) may live until its owner
// dismisses it.
import { create } from 'zustand';

export const TOAST_LIFETIME_MS = 4000;

export type ToastType = 'success' | 'error' | 'info';

export interface ToastAction {
  label: string;
  run: () => void;
}

export interface Toast {
  id: string;
  message: string;
  type: ToastType;
  actions?: ToastAction[];
}

export interface ToastState {
  toasts: Toast[];
  /** `lifetimeMs` null: the notice stays until it is dismissed. */
  show: (message: string, type: ToastType, actions?: ToastAction[], lifetimeMs?: number | null) => string;
  dismiss: (id: string) => void;
  success: (message: string) => string;
  error: (message: string) => string;
  info: (message: string, actions?: ToastAction[], lifetimeMs?: number | null) => string;
}

function randomId(): string {
  return Math.random().toString(36).slice(2, 10) + Date.now().toString(36);
}

export const useToastStore = create<ToastState>()((set, get) => ({
  toasts: [],
  show: (message, type, actions, lifetimeMs = TOAST_LIFETIME_MS) => {
    const id = randomId();
    const toast: Toast = actions?.length ? { id, message, type, actions } : { id, message, type };
    set((state) => ({ toasts: [...state.toasts, toast] }));
    if (lifetimeMs !== null) setTimeout(() => get().dismiss(id), lifetimeMs);
    return id;
  },
  dismiss: (id) => set((state) => ({ toasts: state.toasts.filter((toast) => toast.id !== id) })),
  success: (message) => get().show(message, 'success'),
  error: (message) => get().show(message, 'error'),
  info: (message, actions, lifetimeMs) => get().show(message, 'info', actions, lifetimeMs),
}));

/** For code outside views. */
export const toast = {
  success: (message: string) => useToastStore.getState().success(message),
  error: (message: string) => useToastStore.getState().error(message),
  info: (message: string, actions?: ToastAction[]) => useToastStore.getState().info(message, actions),
};
