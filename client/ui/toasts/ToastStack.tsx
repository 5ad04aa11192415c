import { useToastStore, type Toast, type ToastType } from './toastStore';
import './toasts.css';

const MARKERS: Record<ToastType, string> = { success: 'OK', error: '!', info: 'i' };

export function ToastStack() {
  const toasts = useToastStore((state) => state.toasts);
  const dismiss = useToastStore((state) => state.dismiss);
  return (
    <div className="toast-stack" aria-live="polite">
      {toasts.map((toast) =>
        toast.actions ? (
          <ActionToast key={toast.id} toast={toast} onDone={() => dismiss(toast.id)} />
        ) : (
          <button
            key={toast.id}
            type="button"
            className={`toast toast--${toast.type}`}
            role={toast.type === 'error' ? 'alert' : 'status'}
            onClick={() => dismiss(toast.id)}
          >
            <ToastBody toast={toast} />
          </button>
        ),
      )}
    </div>
  );
}

function ToastBody({ toast }: { toast: Toast }) {
  return (
    <>
      <span className="toast__marker" aria-hidden="true">
        {MARKERS[toast.type]}
      </span>
      <span className="toast__message">{toast.message}</span>
    </>
  );
}

/** A notice with its own buttons: a button cannot hold buttons, so this one is a group. */
function ActionToast({ toast, onDone }: { toast: Toast; onDone: () => void }) {
  return (
    <div className={`toast toast--actions toast--${toast.type}`} role="group" aria-label={toast.message}>
      <ToastBody toast={toast} />
      <span className="toast__actions">
        {toast.actions?.map((action) => (
          <button
            key={action.label}
            type="button"
            className="button button--secondary toast__action"
            onClick={() => {
              onDone();
              action.run();
            }}
          >
            {action.label}
          </button>
        ))}
      </span>
    </div>
  );
}
