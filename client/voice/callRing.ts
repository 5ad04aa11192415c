// A call invitation stays on screen while the call rings: until the user answers or declines, is
// in that call by another way, the people who were in the call have all left (the caller hung
// up), or the ring has gone unanswered for RING_LIFETIME_MS. A new ring of the same conversation
// replaces the earlier one.
import type { StoreApi } from 'zustand';
import { useToastStore, type ToastAction, type ToastState } from '../ui/toasts/toastStore';
import { useVoiceStore, type VoiceStore } from './voiceStore';

export const RING_LIFETIME_MS = 45000;

export interface CallRingDeps {
  toasts: StoreApi<ToastState>;
  voice: StoreApi<VoiceStore>;
}

const liveDeps: CallRingDeps = { toasts: useToastStore, voice: useVoiceStore };

/** The ringing conversations and how to put each ring away. */
const ringing = new Map<string, () => void>();

function answered(state: VoiceStore, conversationId: string): boolean {
  return state.activeScope === 'conversation' && state.activeConversationId === conversationId;
}

export function ringConversationCall(
  conversationId: string,
  message: string,
  actions: readonly ToastAction[],
  deps: CallRingDeps = liveDeps,
): void {
  ringing.get(conversationId)?.();
  let someoneInCall = (deps.voice.getState().conversationParticipants[conversationId]?.length ?? 0) > 0;
  let toastId = '';
  const stop = () => {
    if (ringing.get(conversationId) !== stop) return;
    ringing.delete(conversationId);
    clearTimeout(timer);
    unsubscribe();
    deps.toasts.getState().dismiss(toastId);
  };
  const unsubscribe = deps.voice.subscribe((state) => {
    const inCall = (state.conversationParticipants[conversationId]?.length ?? 0) > 0;
    if (answered(state, conversationId) || (someoneInCall && !inCall)) stop();
    someoneInCall ||= inCall;
  });
  const timer = setTimeout(stop, RING_LIFETIME_MS);
  ringing.set(conversationId, stop);
  toastId = deps.toasts.getState().info(
    message,
    actions.map((action) => ({
      label: action.label,
      run: () => {
        stop();
        action.run();
      },
    })),
    null,
  );
}
