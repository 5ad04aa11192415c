// What the friends views ask for: request flows, blocks, search, opening and creating
// conversations, and sending in a conversation. Each reports its outcome by toast and keeps the
// lists as they were on failure.
import { conversationApi, errorMessage, friendsApi } from '../../account/api';
import type { ConversationSummary, UserSearchResult } from '../../account/records';
import { t as translate } from '../../foundation/i18n';
import { toast } from '../../ui/toasts/toastStore';
import { useWorkspaceStore, type DirectContact } from '../../foundation/app/workspaceStore';
import { useConversationStore } from '../conversations/conversationStore';
import { useFriendsStore } from './friendsStore';
import { queueMessage } from '../outbox/outboxOperations';

export const MIN_SEARCH_LENGTH = 2;
export const SEARCH_DELAY_MS = 240;

/** Reloads the overview; when reloads overlap, the last one to finish wins. */
export async function reloadOverview(): Promise<void> {
  try {
    const overview = await friendsApi.getOverview();
    useFriendsStore.getState().applyOverview(overview);
  } catch {
    // The lists stay as they were.
  }
}

let searchGeneration = 0;

/** Runs the user search for the query; a superseded answer is dropped, a failure gives nothing. */
export async function runSearch(rawQuery: string): Promise<void> {
  const query = rawQuery.trim();
  const mine = ++searchGeneration;
  const store = useFriendsStore.getState();
  if (query.length < MIN_SEARCH_LENGTH) {
    store.setSearchResults([]);
    store.setSearchLoading(false);
    return;
  }
  store.setSearchLoading(true);
  let results: UserSearchResult[] = [];
  try {
    const answer = await friendsApi.search(query);
    results = Array.isArray(answer) ? answer : [];
  } catch {
    results = [];
  }
  if (mine !== searchGeneration) return;
  useFriendsStore.getState().setSearchResults(results);
  useFriendsStore.getState().setSearchLoading(false);
}

async function refreshAfterRequest(): Promise<void> {
  await reloadOverview();
  const query = useFriendsStore.getState().searchQuery;
  if (query.trim().length >= MIN_SEARCH_LENGTH) await runSearch(query);
}

async function attempt(work: () => Promise<void>, failureKey: string): Promise<boolean> {
  try {
    await work();
    return true;
  } catch (error) {
    toast.error(errorMessage(error, failureKey));
    return false;
  }
}

export async function sendFriendRequest(userId: string): Promise<void> {
  if (await attempt(() => friendsApi.sendRequest(userId), 'social.friendRequestSendFailed')) {
    await refreshAfterRequest();
    toast.success(translate('social.toast.friendRequestSent'));
  }
}

export async function acceptFriendRequest(friendshipId: string, userId: string): Promise<void> {
  if (!(await attempt(() => friendsApi.acceptRequest(friendshipId), 'social.friendRequestAcceptFailed'))) return;
  await refreshAfterRequest();
  const friend = useFriendsStore.getState().friends.find((entry) => entry.userId === userId);
  if (friend) openDirectConversation(friend);
  toast.success(translate('social.toast.friendRequestAccepted'));
}

export async function rejectFriendRequest(friendshipId: string): Promise<void> {
  if (await attempt(() => friendsApi.rejectRequest(friendshipId), 'social.friendRequestRejectFailed')) {
    await refreshAfterRequest();
    toast.info(translate('social.toast.friendRequestRejected'));
  }
}

export async function cancelFriendRequest(friendshipId: string): Promise<void> {
  if (await attempt(() => friendsApi.cancelRequest(friendshipId), 'social.friendRequestCancelFailed')) {
    await refreshAfterRequest();
    toast.info(translate('social.toast.friendRequestCancelled'));
  }
}

export async function removeFriend(userId: string): Promise<void> {
  if (await attempt(() => friendsApi.removeFriend(userId), 'social.friendRemoveFailed')) {
    useFriendsStore.getState().removeFriend(userId);
    await reloadOverview();
    toast.info(translate('social.toast.friendRemoved'));
  }
}

export async function blockUser(userId: string, displayName: string): Promise<void> {
  if (await attempt(() => friendsApi.blockUser(userId), 'social.userBlockFailed')) {
    await reloadOverview();
    toast.success(translate('social.friendsCenter.userBlocked', { name: displayName }));
  }
}

/** Unblocks; true when it worked (the settings list shows its own toast). */
export async function unblockUser(userId: string, failureKey = 'social.userUnblockFailed'): Promise<boolean> {
  const done = await attempt(() => friendsApi.unblockUser(userId), failureKey);
  if (done) await reloadOverview();
  return done;
}

/**
 * Shows a direct conversation with the person: the friend's or the supplied conversation when one
 * is known, otherwise the person as a draft contact.
 */
export function openDirectConversation(person: DirectContact & { directConversationId?: string | null }): void {
  const workspace = useWorkspaceStore.getState();
  workspace.setActiveWorkspace('friends');
  const friend = useFriendsStore.getState().friends.find((entry) => entry.userId === person.userId);
  const known =
    friend?.directConversationId ?? person.directConversationId ?? directSummaryWith(person.userId)?.id ?? null;
  if (known) workspace.setSelectedConversationId(known);
  else workspace.setSelectedDirectContact(friend ?? person);
}

function directSummaryWith(userId: string): ConversationSummary | undefined {
  return Object.values(useConversationStore.getState().summaries).find(
    (summary) => summary.type === 'direct' && summary.members.some((member) => member.userId === userId),
  );
}

/** Opens the direct conversation, creating it first when none is known (profile dialog). */
export async function openOrCreateDirectConversation(
  person: DirectContact & { directConversationId?: string | null },
): Promise<boolean> {
  const friend = useFriendsStore.getState().friends.find((entry) => entry.userId === person.userId);
  if (friend?.directConversationId || person.directConversationId || directSummaryWith(person.userId)) {
    openDirectConversation(person);
    return true;
  }
  try {
    const summary = await conversationApi.createDirectConversation(person.userId);
    useConversationStore.getState().upsertConversationSummary(summary);
    openDirectConversation({ ...person, directConversationId: summary.id });
    return true;
  } catch (error) {
    toast.error(errorMessage(error, 'social.directMessageOpenFailed'));
    return false;
  }
}

function selectSummary(summary: ConversationSummary): void {
  useConversationStore.getState().upsertConversationSummary(summary);
  const workspace = useWorkspaceStore.getState();
  workspace.setActiveWorkspace('friends');
  workspace.setSelectedConversationId(summary.id);
}

export async function createGroup(memberUserIds: string[], name: string): Promise<boolean> {
  try {
    selectSummary(await conversationApi.createGroupConversation(memberUserIds, name.trim() || null));
    toast.success(translate('app.page.groupCreated'));
    return true;
  } catch (error) {
    toast.error(errorMessage(error, 'social.groupCreateFailed'));
    return false;
  }
}

export async function addPeople(summary: ConversationSummary, userIds: string[], name: string): Promise<boolean> {
  try {
    selectSummary(await conversationApi.addMembers(summary.id, userIds, name.trim() || null));
    toast.success(
      translate(
        summary.type === 'direct'
          ? 'social.conversationCenter.directUpgradedToGroup'
          : 'social.conversationCenter.membersAdded',
      ),
    );
    return true;
  } catch (error) {
    toast.error(errorMessage(error, 'social.addMembersFailed'));
    return false;
  }
}

export async function renameGroup(conversationId: string, name: string): Promise<boolean> {
  try {
    useConversationStore
      .getState()
      .upsertConversationSummary(await conversationApi.updateConversation(conversationId, name.trim()));
    toast.success(translate('social.conversationCenter.groupRenamed'));
    return true;
  } catch (error) {
    toast.error(errorMessage(error, 'social.groupRenameFailed'));
    return false;
  }
}

function isForbidden(error: unknown): boolean {
  return (error as { response?: { status?: number } } | null)?.response?.status === 403;
}

/**
 * Sends in the selected conversation through the outbox, or to the draft contact by creating
 * their direct conversation first. Returns false when that creation failed (the caller puts the
 * text back); once in the outbox, the message is the outbox's to deliver.
 */
export async function sendConversationMessage(
  target: { conversationId: string } | { contact: DirectContact },
  content: string,
): Promise<boolean> {
  let conversationId: string;
  if ('conversationId' in target) {
    conversationId = target.conversationId;
  } else {
    try {
      const summary = await conversationApi.createDirectConversation(target.contact.userId);
      selectSummary(summary);
      void reloadOverview();
      conversationId = summary.id;
    } catch (error) {
      if (isForbidden(error)) void reloadOverview();
      toast.error(errorMessage(error, 'chat.sendFailed'));
      return false;
    }
  }
  queueMessage({ target: { kind: 'conversation', conversationId }, content });
  return true;
}
