// Presence of other users: member lists everywhere, and the friend entry for friends.
import { readPresence } from '../../account/records';
import { asPayload, idField } from './hubPayloads';
import type { HubEventHandler } from './hubEventContext';

export const onPresenceChanged: HubEventHandler = (context, payload) => {
  const event = asPayload(payload);
  const userId = event && idField(event, 'userId');
  if (!event || !userId) return;
  context.targets().servers?.updateMemberStatus(userId, readPresence(event.status));
};

export const onFriendPresenceChanged: HubEventHandler = (context, payload) => {
  const event = asPayload(payload);
  const userId = event && idField(event, 'userId');
  if (!event || !userId) return;
  const status = readPresence(event.status);
  const { friends, servers } = context.targets();
  friends?.updateFriendStatus(userId, status);
  servers?.updateMemberStatus(userId, status);
};
