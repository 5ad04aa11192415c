// Effects that later areas add to the client root: ones that run for the whole session of the
// page (tray bridge, deep-link listeners of their own) and ones that run only while signed in
// (desktop-notification clicks, the push-to-talk shortcut). Each returns its undo.
type Cleanup = () => void;
type Effect = () => Cleanup | void;

const rootEffects = new Map<string, Effect>();
const signedInEffects = new Map<string, Effect>();

export function registerRootEffect(name: string, effect: Effect): void {
  rootEffects.set(name, effect);
}

export function registerSignedInEffect(name: string, effect: Effect): void {
  signedInEffects.set(name, effect);
}

function runAll(effects: Map<string, Effect>): Cleanup {
  const cleanups: Cleanup[] = [];
  for (const [name, effect] of effects) {
    try {
      const cleanup = effect();
      if (cleanup) cleanups.push(cleanup);
    } catch (error) {
      console.warn(`[app] ${name} failed to start`, error);
    }
  }
  return () => cleanups.reverse().forEach((cleanup) => cleanup());
}

export const runRootEffects = (): Cleanup => runAll(rootEffects);
export const runSignedInEffects = (): Cleanup => runAll(signedInEffects);
