// Short notices for success and failure. Each removes itself after 4 seconds; a click removes it at once.
import { create } from 'zustand';

export const TOAST_LIFETIME_MS = 4000;

export type ToastType = 'success' | 'error' | 'info';

export interface Toast {
  id: string;
  message: string;
  type: ToastType;
}

export interface ToastState {
  toasts: Toast[];
  show: (message: string, type: ToastType) => string;
  dismiss: (id: string) => void;
  success: (message: string) => string;
  error: (message: string) => string;
  info: (message: string) => string;
}

function randomId(): string {
  return Math.random().toString(36).slice(2, 10) + Date.now().toString(36);
}

export const useToastStore = create<ToastState>()((set, get) => ({
  toasts: [],
  show: (message, type) => {
    const id = randomId();
    set((state) => ({ toasts: [...state.toasts, { id, message, type }] }));
    setTimeout(() => get().dismiss(id), TOAST_LIFETIME_MS);
    return id;
  },
  dismiss: (id) => set((state) => ({ toasts: state.toasts.filter((toast) => toast.id !== id) })),
  success: (message) => get().show(message, 'success'),
  error: (message) => get().show(message, 'error'),
  info: (message) => get().show(message, 'info'),
}));

/** For code outside views. */
export const toast = {
  success: (message: string) => useToastStore.getState().success(message),
  error: (message: string) => useToastStore.getState().error(message),
  info: (message: string) => useToastStore.getState().info(message),
};
