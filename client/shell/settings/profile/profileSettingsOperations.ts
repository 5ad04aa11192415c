// What the profile page does: save the display name, upload or remove the avatar, switch direct
// messages from non-friends, lift a block. Each stores what the service returns in the auth store
// (so every view of the user follows at once), tells the user by toast, and on failure leaves
// everything as it was.
import { errorMessage, uploadFile, UploadError, userApi } from '../../../account/api';
import type { User } from '../../../account/records';
import { useAuthStore } from '../../../account/session';
import { unblockUser } from '../../../chat/friends/friendsOperations';
import { t } from '../../../foundation/i18n';
import { toast } from '../../../ui/toasts/toastStore';
import { avatarContentType, displayNameToSave } from './profileRules';

export interface ProfileSettingsDeps {
  updateMe(update: { displayName?: string; allowDirectMessagesFromNonFriends?: boolean }): Promise<User>;
  uploadAvatar(file: File): Promise<User>;
  deleteAvatar(): Promise<User>;
  unblock(userId: string): Promise<boolean>;
  storeUser(patch: Partial<User>): void;
  currentUser(): User | null;
  notify: { success(text: string): void; info(text: string): void; error(text: string): void };
}

export function createProfileSettingsOperations(deps: ProfileSettingsDeps) {
  const keepProfile = (user: User) => deps.storeUser({ displayName: user.displayName, avatarUrl: user.avatarUrl });

  return {
    /** True when the name was saved; a blank or too long name is never sent. */
    async saveDisplayName(raw: string): Promise<boolean> {
      const name = displayNameToSave(raw);
      if (name === null) return false;
      try {
        keepProfile(await deps.updateMe({ displayName: name }));
        deps.notify.success(t('settings.toast.profileUpdated'));
        return true;
      } catch (error) {
        deps.notify.error(errorMessage(error, 'settings.toast.profileUpdateFailed'));
        return false;
      }
    },

    async uploadAvatar(file: File): Promise<boolean> {
      if (avatarContentType(file) === null) {
        deps.notify.error(t('settings.toast.avatarUpdateFailed'));
        return false;
      }
      try {
        keepProfile(await deps.uploadAvatar(file));
        deps.notify.success(t('settings.toast.avatarUpdated'));
        return true;
      } catch (error) {
        // Storage failures carry their own (fixed Turkish) text; service refusals go by code.
        deps.notify.error(
          error instanceof UploadError ? error.message : errorMessage(error, 'settings.toast.avatarUpdateFailed'),
        );
        return false;
      }
    },

    async removeAvatar(): Promise<boolean> {
      try {
        keepProfile(await deps.deleteAvatar());
        deps.notify.success(t('settings.toast.avatarRemoved'));
        return true;
      } catch (error) {
        deps.notify.error(errorMessage(error, 'settings.toast.avatarRemoveFailed'));
        return false;
      }
    },

    /** Flips the switch; the value the service returns decides the message. */
    async toggleDirectMessages(): Promise<boolean> {
      const current = deps.currentUser()?.allowDirectMessagesFromNonFriends ?? true;
      try {
        const user = await deps.updateMe({ allowDirectMessagesFromNonFriends: !current });
        deps.storeUser({ allowDirectMessagesFromNonFriends: user.allowDirectMessagesFromNonFriends });
        deps.notify.success(
          t(
            user.allowDirectMessagesFromNonFriends
              ? 'settings.toast.directMessagesEnabled'
              : 'settings.toast.directMessagesDisabled',
          ),
        );
        return true;
      } catch (error) {
        deps.notify.error(errorMessage(error, 'settings.toast.directMessagesFailed'));
        return false;
      }
    },

    async unblock(userId: string): Promise<boolean> {
      const done = await deps.unblock(userId);
      if (done) deps.notify.success(t('settings.toast.unblockSuccess'));
      return done;
    },
  };
}

export type ProfileSettingsOperations = ReturnType<typeof createProfileSettingsOperations>;

/** The session's operations, on the real service and stores. */
export const profileSettings = createProfileSettingsOperations({
  updateMe: (update) => userApi.updateMe(update),
  uploadAvatar: (file) =>
    uploadFile(file, {
      createSession: (request) =>
        userApi.createAvatarUploadSession({ ...request, contentType: avatarContentType(file) ?? request.contentType }),
      complete: (objectKey) => userApi.finalizeAvatarUpload(objectKey),
    }),
  deleteAvatar: () => userApi.deleteAvatar(),
  unblock: (userId) => unblockUser(userId, 'settings.toast.unblockFailed'),
  storeUser: (patch) => useAuthStore.getState().updateUser(patch),
  currentUser: () => useAuthStore.getState().user,
  notify: toast,
});
