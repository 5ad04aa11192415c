// What the client knows about its window, for deciding whether a desktop notification is due and
// for bringing the window forward when one is clicked. Unknown stays unknown: a failed query never
// stops anything.
import { SHELL_EVENT, SHELL_OPERATION } from './shellOperations';
import { registerNotificationActionTypes } from './desktopNotifications';
import { isInsideHost, shellInvoke, shellListen, type Unlisten } from './shell';

interface WindowFields {
  documentFocused: boolean | null;
  documentVisible: boolean | null;
  hostFocused: boolean | null;
  hostVisible: boolean | null;
  hostMinimized: boolean | null;
}

const fields: WindowFields = {
  documentFocused: null,
  documentVisible: null,
  hostFocused: null,
  hostVisible: null,
  hostMinimized: null,
};

async function askBoolean(operation: string): Promise<boolean | null> {
  try {
    const answer = await shellInvoke(operation);
    return typeof answer === 'boolean' ? answer : null;
  } catch {
    return null;
  }
}

export async function refreshHostWindowFields(): Promise<void> {
  const [focused, visible, minimized] = await Promise.all([
    askBoolean(SHELL_OPERATION.windowIsFocused),
    askBoolean(SHELL_OPERATION.windowIsVisible),
    askBoolean(SHELL_OPERATION.windowIsMinimized),
  ]);
  fields.hostFocused = focused;
  fields.hostVisible = visible;
  fields.hostMinimized = minimized;
}

export async function isAppInBackground(): Promise<boolean> {
  const documentInFront = fields.documentFocused === true && fields.documentVisible === true;
  if (!isInsideHost()) return !documentInFront;
  await refreshHostWindowFields();
  const inFront =
    documentInFront && fields.hostFocused !== false && fields.hostVisible !== false && fields.hostMinimized !== true;
  return !inFront;
}

async function ignoringFailure(step: () => Promise<unknown>): Promise<void> {
  try {
    await step();
  } catch {
    // Each step is best effort; the next one still runs.
  }
}

export async function bringWindowToFront(): Promise<void> {
  if (!isInsideHost()) {
    window.focus();
    return;
  }
  if ((await askBoolean(SHELL_OPERATION.windowIsMinimized)) === true) {
    await ignoringFailure(() => shellInvoke(SHELL_OPERATION.windowUnminimize));
  }
  await ignoringFailure(() => shellInvoke(SHELL_OPERATION.windowShow));
  await ignoringFailure(() => shellInvoke(SHELL_OPERATION.windowSetFocus));
  await ignoringFailure(() => shellInvoke(SHELL_OPERATION.windowRequestAttention, { level: 'informational' }));
  await ignoringFailure(refreshHostWindowFields);
}

function trackDocument(): void {
  fields.documentFocused = document.hasFocus();
  fields.documentVisible = document.visibilityState === 'visible';
  window.addEventListener('focus', () => {
    fields.documentFocused = true;
  });
  window.addEventListener('blur', () => {
    fields.documentFocused = false;
  });
  document.addEventListener('visibilitychange', () => {
    fields.documentVisible = document.visibilityState === 'visible';
  });
}

async function trackHostWindow(): Promise<Unlisten> {
  await refreshHostWindowFields();
  return shellListen(SHELL_EVENT.windowFocusChanged, (payload) => {
    if (typeof payload === 'boolean') fields.hostFocused = payload;
    else if (typeof payload === 'object' && payload !== null && 'focused' in payload) {
      const focused = (payload as { focused: unknown }).focused;
      if (typeof focused === 'boolean') fields.hostFocused = focused;
    }
  });
}

/** Startup steps that later areas (desktop notifications) add to the bridge start-up. */
type HostStartupStep = () => Promise<void>;
const hostStartupSteps: HostStartupStep[] = [];

export function addBridgeStartupStep(step: HostStartupStep): void {
  hostStartupSteps.push(step);
}

let started = false;

/** Runs once at client start. Host failures leave the document listeners working. */
export async function startBridge(): Promise<void> {
  if (started) return;
  started = true;
  trackDocument();
  if (!isInsideHost()) return;
  await trackHostWindow();
  await registerNotificationActionTypes();
  for (const step of hostStartupSteps) await step();
}

export function windowFieldsForTesting(): Readonly<WindowFields> {
  return fields;
}
