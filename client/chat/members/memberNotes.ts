// The user's private notes about other people: loaded when a popout opens, saved when the field
// loses focus or the popout closes, one save at a time, only when the text changed.
import type { UserNote } from '../../account/records';

export const NOTE_MAX_LENGTH = 512;

export interface NoteApi {
  getNote(userId: string): Promise<UserNote>;
  saveNote(userId: string, content: string): Promise<UserNote>;
}

export function createNoteOperations(api: NoteApi) {
  let saving: Promise<unknown> = Promise.resolve();
  return {
    /** The stored note, or empty text when it cannot be loaded. */
    async load(userId: string): Promise<string> {
      try {
        return (await api.getNote(userId)).content ?? '';
      } catch {
        return '';
      }
    },
    /**
     * Saves the trimmed text when it differs from the last saved one and returns what the service
     * stored; rejects on failure (the caller restores the last saved text).
     */
    save(userId: string, text: string, lastSaved: string): Promise<string> {
      const trimmed = text.trim().slice(0, NOTE_MAX_LENGTH);
      if (trimmed === lastSaved) return Promise.resolve(lastSaved);
      const run = saving.then(async () => (await api.saveNote(userId, trimmed)).content ?? '');
      saving = run.catch(() => undefined);
      return run;
    },
  };
}
