// A channel composer wired to the session: the active server's members, roles and commands, the
// channel message store's reply targets, the outbox for messages, the account layer's commands
// and presigned upload, and the toast queue.
import { errorMessage, messageApi, presignedUpload, UploadError } from '../../account/api';
import { toast } from '../../ui/toasts/toastStore';
import { useChannelMessageStore } from '../messages/channelMessageStore';
import { mentionLabelsFrom } from '../servers/serverMentionLabels';
import { queueMessage } from '../outbox/outboxOperations';
import { useServerStore } from '../servers/serverStore';
import { createComposerStore } from './composerStore';
import type { MentionLabels } from './mentionTokens';

/** Labels of the server on screen: a member's nickname or display name, a role's name. */
export function activeServerMentionLabels(): MentionLabels {
  const state = useServerStore.getState();
  const serverId = state.activeServerId;
  return mentionLabelsFrom(serverId ? state.members[serverId] : undefined, serverId ? state.roles[serverId] : undefined);
}

export function createChannelComposer(focus: () => void) {
  return createComposerStore<File>({
    api: messageApi,
    queue: (channelId, body) => void queueMessage({ target: { kind: 'channel', channelId }, ...body }),
    uploader: {
      createAttachmentUploadSession: messageApi.createAttachmentUploadSession,
      uploadPresigned: (session, file) => presignedUpload(session, file, file.name),
    },
    replyTargetId: (channelId) => useChannelMessageStore.getState().replyTargets[channelId]?.id ?? null,
    clearReplyTarget: (channelId) => useChannelMessageStore.getState().clearReplyTarget(channelId),
    commands: () => {
      const state = useServerStore.getState();
      return state.activeServerId ? (state.commands[state.activeServerId] ?? []) : [];
    },
    mentionLabels: activeServerMentionLabels,
    describeError: (error, fallbackKey) => errorMessage(error, fallbackKey),
    uploadFailureDetail: (error) => (error instanceof UploadError ? error.message : null),
    notifyError: (text) => toast.error(text),
    newAttachmentId: () => crypto.randomUUID(),
    newNonce: () => crypto.randomUUID(),
    createPreviewUrl: (file) => URL.createObjectURL(file),
    releasePreviewUrl: (url) => URL.revokeObjectURL(url),
    focus,
  });
}
