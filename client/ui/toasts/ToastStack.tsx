// The notices in the window's corner. The stack is a live region that stays reachable while a
// dialog is open; each notice is announced (errors assertively) and has a named dismiss button.
// A click anywhere on a plain notice dismisses it too.
import { useI18n } from '../../foundation/i18n';
import { OVERLAY_LIVE_ATTRIBUTE } from '../overlays/overlayLayer';
import { useToastStore, type Toast, type ToastType } from './toastStore';
import './toasts.css';

const MARKERS: Record<ToastType, string> = { success: 'OK', error: '!', info: 'i' };

export function ToastStack() {
  const toasts = useToastStore((state) => state.toasts);
  const dismiss = useToastStore((state) => state.dismiss);
  return (
    <div className="toast-stack" {...{ [OVERLAY_LIVE_ATTRIBUTE]: '' }}>
      {toasts.map((toast) => (
        <ToastNotice key={toast.id} toast={toast} onDone={() => dismiss(toast.id)} />
      ))}
    </div>
  );
}

function ToastNotice({ toast, onDone }: { toast: Toast; onDone: () => void }) {
  const { t } = useI18n();
  const plain = !toast.actions;
  const announcement = toast.type === 'error' ? 'alert' : 'status';
  return (
    <div
      className={plain ? `toast toast--${toast.type}` : `toast toast--actions toast--${toast.type}`}
      // A notice with buttons is a named group whose text alone is announced.
      role={plain ? announcement : 'group'}
      aria-label={plain ? undefined : toast.message}
      onClick={plain ? onDone : undefined}
    >
      <span className="toast__marker" aria-hidden="true">
        {MARKERS[toast.type]}
      </span>
      <span className="toast__message" role={plain ? undefined : announcement}>
        {toast.message}
      </span>
      {toast.actions && (
        <span className="toast__actions">
          {toast.actions.map((action) => (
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
      )}
      <button
        type="button"
        className="toast__dismiss"
        aria-label={t('toasts.dismiss')}
        title={t('toasts.dismiss')}
        onClick={(event) => {
          event.stopPropagation();
          onDone();
        }}
      >
        <svg viewBox="0 0 16 16" aria-hidden="true" focusable="false">
          <path d="M4 4l8 8M12 4l-8 8" stroke="currentColor" strokeWidth="1.8" strokeLinecap="round" />
        </svg>
      </button>
    </div>
  );
}
