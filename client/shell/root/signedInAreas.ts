// Whether the signed-in areas (hub, chat, notifications, voice) are installed. The entry hands
// over how to load them; the root runs their effects, and shows the workspace, once they are in.
import { create } from 'zustand';

interface SignedInAreasState {
  ready: boolean;
}

export const useSignedInAreas = create<SignedInAreasState>()(() => ({ ready: false }));

let loader: () => Promise<void> = async () => undefined;
let loading: Promise<void> | null = null;

export function registerSignedInAreasLoader(load: () => Promise<void>): void {
  loader = load;
}

/** Loads and installs the areas once; a failed load may be tried again. */
export function loadSignedInAreas(): Promise<void> {
  loading ??= loader().then(
    () => useSignedInAreas.setState({ ready: true }),
    (error: unknown) => {
      loading = null;
      console.warn('[app] loading the signed-in areas failed', error);
      throw error;
    },
  );
  return loading;
}

export function resetSignedInAreasForTesting(): void {
  loader = async () => undefined;
  loading = null;
  useSignedInAreas.setState({ ready: false });
}
