// What the member menu's person entries do: a direct invite to another server, opening the direct
// conversation, and blocking. From the member list a sent invite opens the conversation that
// carries it; from a message's author it is only fetched, so the reader stays where they are.
import { conversationApi, errorMessage, friendsApi, serverApi } from '../../account/api';
import { t } from '../../foundation/i18n';
import { toast } from '../../ui/toasts/toastStore';
import { useConversationStore } from '../conversations/conversationStore';
import { openDirectConversation, openOrCreateDirectConversation, reloadOverview } from '../friends/friendsOperations';
import { useFriendsStore } from '../friends/friendsStore';
import { memberLabel, type Server, type ServerMember } from '../servers/serverRecords';
import { useServerStore } from '../servers/serverStore';
import type { MenuSource } from './socialMenu';

function person(member: ServerMember) {
  return {
    userId: member.userId,
    username: member.username,
    displayName: member.displayName,
    avatarUrl: member.avatarUrl,
  };
}

/** Sends the invite; true when it went out (the menu closes then). */
export async function sendServerInvite(server: Server, member: ServerMember, source: MenuSource): Promise<boolean> {
  const name = memberLabel(member);
  const already = (useServerStore.getState().members[server.id] ?? []).some((entry) => entry.userId === member.userId);
  if (already) {
    toast.info(
      source === 'message-author'
        ? t('moderation.toast.inviteAlreadyMember', { name, server: server.name })
        : t('app.page.inviteMemberAlreadyThere', { member: name, server: server.name }),
    );
    return false;
  }
  try {
    const sent = await serverApi.sendDirectInvite(server.id, member.userId);
    if (source === 'message-author') {
      await fetchConversation(sent.conversationId);
      toast.success(t('moderation.toast.inviteSent', { server: server.name, name }));
      return true;
    }
    await reloadOverview();
    const friend = useFriendsStore.getState().friends.find((entry) => entry.userId === member.userId);
    const conversationId = friend?.directConversationId ?? sent.conversationId;
    await fetchConversation(conversationId);
    openDirectConversation({ ...person(member), directConversationId: conversationId });
    toast.success(t('app.page.serverInviteSent', { server: server.name, member: name }));
    return true;
  } catch (error) {
    toast.error(errorMessage(error, 'social.serverInviteSendFailed'));
    return false;
  }
}

async function fetchConversation(conversationId: string): Promise<void> {
  try {
    useConversationStore.getState().upsertConversationSummary(await conversationApi.getConversation(conversationId));
  } catch {
    // The list catches up with the next summary event.
  }
}

export async function setBlocked(member: ServerMember, block: boolean, source: MenuSource): Promise<void> {
  const name = memberLabel(member);
  try {
    if (block) await friendsApi.blockUser(member.userId);
    else await friendsApi.unblockUser(member.userId);
  } catch (error) {
    toast.error(errorMessage(error, block ? 'social.userBlockFailed' : 'social.userUnblockFailed'));
    return;
  }
  await reloadOverview();
  const key =
    source === 'message-author'
      ? block
        ? 'social.friendsCenter.userBlocked'
        : 'social.friendsCenter.userUnblocked'
      : block
        ? 'moderation.toast.userBlocked'
        : 'moderation.toast.userUnblocked';
  toast.success(t(key, { name }));
}

/** Opens the direct conversation with the member, creating it when none is known. */
export function openMemberConversation(member: ServerMember): Promise<boolean> {
  return openOrCreateDirectConversation(person(member));
}
