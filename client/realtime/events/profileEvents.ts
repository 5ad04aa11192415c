// A user changed their name or picture: every copy the client holds takes the new values.
import { asPayload, idField, textField } from './hubPayloads';
import type { HubEventHandler } from './hubEventContext';
import type { ProfilePatch } from './hubEventTargets';

export const onUserProfileUpdated: HubEventHandler = (context, payload) => {
  const event = asPayload(payload);
  const userId = event && idField(event, 'userId');
  const displayName = event && textField(event, 'displayName');
  if (!event || !userId || displayName === null) return;
  const patch: ProfilePatch = { displayName, avatarUrl: textField(event, 'avatarUrl') };
  const username = textField(event, 'username');
  if (username !== null) patch.username = username;

  const targets = context.targets();
  if (userId === targets.auth.currentUserId()) {
    targets.auth.updateUser({ displayName, avatarUrl: patch.avatarUrl, ...(username !== null ? { username } : {}) });
  }
  targets.servers?.updateMemberProfile(userId, patch);
  targets.messages?.updateAuthorProfile(userId, patch);
  targets.friends?.updateUserProfile(userId, patch);
  targets.conversations?.updateUserProfile(userId, patch);
  targets.voice.updateUserProfile(userId, { displayName, avatarUrl: patch.avatarUrl });
};
