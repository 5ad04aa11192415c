// Applying and announcing the user's presence choice: stored on the device at once, announced to
// the service, mirrored on the user's own member entries.
import type { HubStatus } from '../realtimeStore';
import type { PresenceState } from './presenceStore';
import { ownShownStatus, type PresenceValue } from './presenceValues';

export interface PresenceDependencies {
  presence(): PresenceState;
  hubStatus(): HubStatus;
  isSignedIn(): boolean;
  currentUserId(): string | null;
  /** Merges into the signed-in user and rewrites the stored user. */
  updateUser(partial: { status: PresenceValue }): void;
  /** Sets my status on my entry in every server's members and member directory. */
  updateMemberStatus(userId: string, status: PresenceValue): void;
  /** PATCH "/users/me" through the REST client; rejects on failure. */
  updateMe(body: { status: PresenceValue }): Promise<unknown>;
  /** PATCH "/users/me" through the authorised fetch; the outcome is ignored. */
  announceQuietly(body: { status: PresenceValue }): Promise<unknown>;
  notifyError(): void;
}

export interface PresenceActions {
  applyPresencePreference(value: PresenceValue): Promise<void>;
  publishPresence(): Promise<void>;
  /** Connection-driven own status: the preference while reconnecting, offline when closed. */
  showOwnMemberStatus(kind: 'preference' | 'offline'): void;
}

export function createPresenceActions(deps: PresenceDependencies): PresenceActions {
  function setOwnMemberStatus(status: PresenceValue): void {
    const me = deps.currentUserId();
    if (me) deps.updateMemberStatus(me, status);
  }

  return {
    async applyPresencePreference(value) {
      const presence = deps.presence();
      presence.setPreference(value);
      if (!deps.isSignedIn()) return;
      const announced = ownShownStatus(deps.hubStatus(), value);
      deps.updateUser({ status: announced });
      setOwnMemberStatus(announced);
      presence.setSaving(true);
      try {
        await deps.updateMe({ status: announced });
      } catch {
        deps.notifyError();
      } finally {
        deps.presence().setSaving(false);
      }
    },

    async publishPresence() {
      const preference = deps.presence().preference;
      try {
        await deps.announceQuietly({ status: preference });
      } catch {
        // The next (re)connection announces it again.
      }
      setOwnMemberStatus(preference);
    },

    showOwnMemberStatus(kind) {
      setOwnMemberStatus(kind === 'offline' ? 'offline' : deps.presence().preference);
    },
  };
}
