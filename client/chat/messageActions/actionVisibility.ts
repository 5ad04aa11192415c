// Which hover actions a message offers, in the order the bar shows them. The service checks every
// action again; this only decides what is offered.
export type MessageActionId = 'reply' | 'pin' | 'unpin' | 'react' | 'report' | 'edit' | 'delete';

export interface ActionSubject {
  authorId: string;
  isDeleted: boolean;
  pinnedAt?: string | null;
}

export interface ActionAbilities {
  currentUserId: string | null;
  mayManageMessages: boolean;
  mayAddReactions: boolean;
  /** Conversations have no pins, edits or deletions; only replies, reactions and reports. */
  supportsModeration: boolean;
}

export function visibleActions(message: ActionSubject, abilities: ActionAbilities): MessageActionId[] {
  const own = abilities.currentUserId !== null && message.authorId === abilities.currentUserId;
  const actions: MessageActionId[] = ['reply'];
  if (abilities.supportsModeration && abilities.mayManageMessages) actions.push(message.pinnedAt ? 'unpin' : 'pin');
  if (abilities.mayAddReactions && !message.isDeleted) actions.push('react');
  if (!own && !message.isDeleted) actions.push('report');
  if (own && abilities.supportsModeration) actions.push('edit', 'delete');
  return actions;
}
