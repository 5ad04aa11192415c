// Saving a stored attachment to disk: inside the desktop host through its save dialog, in a
// browser as a download. Each outcome is told to the user the way they expect from a desktop
// app: saved, started, nothing (the user cancelled the dialog) or why it failed.
import { t } from '../../../foundation/i18n';

export interface SaveOutcome {
  saved: boolean;
  cancelled: boolean;
}

export interface AttachmentSavingDeps {
  freshUrl(): Promise<string>;
  save(url: string, fileName: string): Promise<SaveOutcome>;
  insideHost(): boolean;
  /** Text of a failed service call (the API error rule with the given fallback key). */
  describeServiceError(error: unknown, fallbackKey: string): string;
  /** Text of a failed host command: the host's own short message. */
  describeHostError(error: unknown): string;
  notify: {
    success(text: string): void;
    info(text: string): void;
    error(text: string): void;
  };
}

export const SAVE_FAILED_KEY = 'chat.fileSaveFailed';

export async function saveAttachment(fileName: string, deps: AttachmentSavingDeps): Promise<void> {
  let url: string;
  try {
    url = await deps.freshUrl();
  } catch (error) {
    deps.notify.error(deps.describeServiceError(error, SAVE_FAILED_KEY));
    return;
  }
  let outcome: SaveOutcome;
  try {
    outcome = await deps.save(url, fileName);
  } catch (error) {
    deps.notify.error(deps.describeHostError(error).trim() || t(SAVE_FAILED_KEY));
    return;
  }
  if (!deps.insideHost()) {
    deps.notify.info(t('chat.downloadStarted'));
    return;
  }
  if (outcome.saved) deps.notify.success(t('chat.fileSaved'));
  // A cancelled save dialog is the user's own choice: nothing to tell.
}
