// The one place that touches the desktop host's script bridge. Everything host-specific in the
// client goes through the wrappers built on `shellInvoke` and `shellListen`.

export type Unlisten = () => void;

export interface MurmikaShell {
  invoke(command: string, args?: Record<string, unknown>): Promise<unknown>;
  /** The handler receives an envelope `{event, id, payload}`. */
  listen(event: string, handler: (envelope: unknown) => void): Promise<Unlisten>;
}

declare global {
  interface Window {
    __MURMIKA_SHELL__?: MurmikaShell;
    __MURMIKA_HOST__?: boolean;
  }
}

function shell(): MurmikaShell | undefined {
  if (typeof window === 'undefined') return undefined;
  const candidate = window.__MURMIKA_SHELL__;
  return candidate && typeof candidate.invoke === 'function' ? candidate : undefined;
}

/** True inside the desktop host's web view, false in a plain browser. */
export function isInsideHost(): boolean {
  if (typeof window === 'undefined') return false;
  return shell() !== undefined || window.__MURMIKA_HOST__ === true;
}

export async function shellInvoke<T = unknown>(command: string, args: Record<string, unknown> = {}): Promise<T> {
  const bridge = shell();
  if (!bridge) throw new Error('host bridge unavailable');
  return (await bridge.invoke(command, args)) as T;
}

/** The payload of an event envelope; a bare value is taken as the payload itself. */
function eventPayload(envelope: unknown): unknown {
  if (typeof envelope === 'object' && envelope !== null && 'payload' in envelope && 'event' in envelope) {
    return (envelope as { payload: unknown }).payload;
  }
  return envelope;
}

export async function shellListen(event: string, handler: (payload: unknown) => void): Promise<Unlisten> {
  const bridge = shell();
  if (!bridge) return () => {};
  return bridge.listen(event, (envelope) => handler(eventPayload(envelope)));
}

/** The text of a host failure: the host rejects with one short message string. */
export function hostErrorText(error: unknown): string {
  if (typeof error === 'string') return error;
  if (error instanceof Error) return error.message;
  if (typeof error === 'object' && error !== null && 'message' in error) {
    const message = (error as { message: unknown }).message;
    if (typeof message === 'string') return message;
  }
  return String(error);
}
