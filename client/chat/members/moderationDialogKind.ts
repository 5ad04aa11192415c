// The moderation dialogs the member menu opens and the member overlays show.
export type ModerationDialogKind = 'kick' | 'timeout' | 'ban';
