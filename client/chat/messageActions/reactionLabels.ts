// The reaction bar's assistive labels are fixed Turkish texts of the product, not dictionary
// entries (the same in both interface languages).
import type { MessageReaction } from '../messages/messageRecords';

export const ADD_REACTION_LABEL = 'Tepki ekle';
export const DETAILS_TITLE = 'Kimler tepki verdi';

export function reactionName(reaction: MessageReaction): string {
  return reaction.customEmoji?.name ?? reaction.unicodeEmoji ?? 'emoji';
}

export function pillLabel(reaction: MessageReaction): string {
  return `${reactionName(reaction)} ile tepki verildi, ${reaction.count} kişi`;
}

export function detailsLabel(reaction: MessageReaction): string {
  return `${reactionName(reaction)} tepkisini görüntüle`;
}

export function reactionCountLabel(count: number): string {
  return `${count} tepki`;
}
