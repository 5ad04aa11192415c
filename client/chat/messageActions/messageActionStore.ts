// What the message actions are doing right now: the message being edited, and the pin and
// reaction requests in flight (one per message, and one per emoji per message).
import { create } from 'zustand';

export interface EditingTarget {
  scopeKey: string;
  messageId: string;
}

export type ActionDialog =
  | { kind: 'delete'; scopeKey: string; messageId: string }
  | { kind: 'report'; scopeKey: string; messageId: string }
  | { kind: 'reactionDetails'; scopeKey: string; messageId: string; reactionKey: string };

export interface MessageActionState {
  editing: EditingTarget | null;
  /** The message whose reaction picker is open. */
  picker: EditingTarget | null;
  dialog: ActionDialog | null;
  pendingPins: Readonly<Record<string, true>>;
  pendingReactions: Readonly<Record<string, true>>;
}

export interface MessageActionOperations {
  startEditing(target: EditingTarget): void;
  stopEditing(): void;
  togglePicker(target: EditingTarget): void;
  closePicker(): void;
  openDialog(dialog: ActionDialog): void;
  closeDialog(): void;
  /** False when a request with this key already runs. */
  claimPin(key: string): boolean;
  releasePin(key: string): void;
  claimReaction(key: string): boolean;
  releaseReaction(key: string): void;
  reset(): void;
}

export type MessageActionStore = MessageActionState & MessageActionOperations;

const initial: MessageActionState = {
  editing: null,
  picker: null,
  dialog: null,
  pendingPins: {},
  pendingReactions: {},
};

function without(map: Readonly<Record<string, true>>, key: string): Readonly<Record<string, true>> {
  if (!(key in map)) return map;
  const next = { ...map };
  delete next[key];
  return next;
}

export const useMessageActionStore = create<MessageActionStore>()((set, get) => ({
  ...initial,
  startEditing: (target) => set({ editing: target }),
  stopEditing: () => set((state) => (state.editing === null ? state : { editing: null })),
  togglePicker: (target) => set((state) => ({ picker: sameTarget(state.picker, target) ? null : target })),
  closePicker: () => set((state) => (state.picker === null ? state : { picker: null })),
  openDialog: (dialog) => set({ dialog, picker: null }),
  closeDialog: () => set((state) => (state.dialog === null ? state : { dialog: null })),
  claimPin: (key) => {
    if (get().pendingPins[key]) return false;
    set((state) => ({ pendingPins: { ...state.pendingPins, [key]: true } }));
    return true;
  },
  releasePin: (key) => set((state) => ({ pendingPins: without(state.pendingPins, key) })),
  claimReaction: (key) => {
    if (get().pendingReactions[key]) return false;
    set((state) => ({ pendingReactions: { ...state.pendingReactions, [key]: true } }));
    return true;
  },
  releaseReaction: (key) => set((state) => ({ pendingReactions: without(state.pendingReactions, key) })),
  reset: () => set(initial),
}));

function sameTarget(a: EditingTarget | null, b: EditingTarget): boolean {
  return a !== null && a.scopeKey === b.scopeKey && a.messageId === b.messageId;
}

export function isEditing(state: MessageActionState, scopeKey: string, messageId: string): boolean {
  return sameTarget(state.editing, { scopeKey, messageId });
}

export function pickerOpenFor(state: MessageActionState, scopeKey: string, messageId: string): boolean {
  return sameTarget(state.picker, { scopeKey, messageId });
}
