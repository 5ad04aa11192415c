// The first Tab stops of the signed-in window: "Skip to messages" and "Skip to channels" (the
// conversation list at home), shown only while focused. Each moves focus to its column's tab
// stop. When the workspace has loaded, focus starts in the composer, or the first useful control
// when there is none, unless the user has already put it somewhere.
import { useEffect } from 'react';
import { tabbable } from 'tabbable';
import { useI18n } from '../../foundation/i18n';
import { useWorkspaceStore } from '../../foundation/app/workspaceStore';
import { overlayEnvironment } from '../../ui/overlays/overlayLayer';
import './skipLinks.css';

/** Marks the element a skip link leads to: "messages" or "channels". */
export const SKIP_TARGET_ATTRIBUTE = 'data-skip-target';
/** Marks a control where focus may start when the workspace opens (composers, the empty card). */
export const START_FOCUS_ATTRIBUTE = 'data-start-focus';

/** How long the workspace may take to show its composer before focus goes elsewhere. */
const ARRIVAL_WAIT_MS = 8000;

function firstStop(target: Element): HTMLElement | null {
  const stops = tabbable(target, { displayCheck: overlayEnvironment.displayCheck });
  if (target instanceof HTMLElement && target.tabIndex >= 0) return target;
  return (stops.find((stop) => stop.tabIndex >= 0) as HTMLElement | undefined) ?? null;
}

function skipTo(kind: 'messages' | 'channels'): void {
  const target = document.querySelector(`[${SKIP_TARGET_ATTRIBUTE}="${kind}"]`);
  if (!target) return;
  const stop = firstStop(target);
  if (stop) {
    stop.focus();
  } else if (target instanceof HTMLElement) {
    target.tabIndex = -1;
    target.focus();
  }
}

export function SkipLinks() {
  const { t } = useI18n();
  const home = useWorkspaceStore((state) => state.activeWorkspace === 'friends');
  useArrivalFocus();
  return (
    <nav className="skip-links" aria-label={t('skipLinks.aria')}>
      <button type="button" className="skip-links__link" onClick={() => skipTo('messages')}>
        {t('skipLinks.messages')}
      </button>
      <button type="button" className="skip-links__link" onClick={() => skipTo('channels')}>
        {t(home ? 'skipLinks.conversations' : 'skipLinks.channels')}
      </button>
    </nav>
  );
}

function focusIsFree(): boolean {
  const active = document.activeElement;
  return !active || active === document.body;
}

/** Puts focus on the first start control to appear, while nothing else has it. */
function useArrivalFocus(): void {
  useEffect(() => {
    const tryStart = () => {
      if (!focusIsFree()) return true;
      const start = document.querySelector<HTMLElement>(`[${START_FOCUS_ATTRIBUTE}]:not(:disabled)`);
      if (!start || start.closest('[inert]')) return false;
      start.focus();
      return document.activeElement === start;
    };
    if (tryStart()) return undefined;
    const observer = new MutationObserver(() => {
      if (tryStart()) stop();
    });
    const timer = window.setTimeout(() => {
      stop();
      // Nothing to write in: the first control of the main column.
      const stage = document.querySelector('.app__stage');
      if (focusIsFree() && stage) firstStop(stage)?.focus();
    }, ARRIVAL_WAIT_MS);
    const stop = () => {
      observer.disconnect();
      window.clearTimeout(timer);
    };
    observer.observe(document.body, { childList: true, subtree: true, attributes: true, attributeFilter: ['disabled', 'inert'] });
    return stop;
  }, []);
}
