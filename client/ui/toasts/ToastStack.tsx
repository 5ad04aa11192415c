import { useToastStore, type ToastType } from './toastStore';
import './toasts.css';

const MARKERS: Record<ToastType, string> = { success: 'OK', error: '!', info: 'i' };

export function ToastStack() {
  const toasts = useToastStore((state) => state.toasts);
  const dismiss = useToastStore((state) => state.dismiss);
  return (
    <div className="toast-stack" aria-live="polite">
      {toasts.map((toast) => (
        <button
          key={toast.id}
          type="button"
          className={`toast toast--${toast.type}`}
          role={toast.type === 'error' ? 'alert' : 'status'}
          onClick={() => dismiss(toast.id)}
        >
          <span className="toast__marker" aria-hidden="true">
            {MARKERS[toast.type]}
          </span>
          <span className="toast__message">{toast.message}</span>
        </button>
      ))}
    </div>
  );
}
